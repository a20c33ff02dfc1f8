#pragma once
// Everything that differs between Linux and Windows lives behind these few functions: run-time
// loading of a library, the anonymous temporary file, binary standard streams, terminals and
// the redirection of standard output.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/owned_file.hpp"

namespace qx::platform {

// Loads the library at path (a full path: nothing is looked up on a search path or in the
// current directory). Null on failure, with the system's reason in error.
void* openLibrary(const std::string& path, std::string& error);
void* findSymbol(void* library, const char* name);
void closeLibrary(void* library);

// The folder of the running executable, or of the library holding this code, with a trailing
// separator; empty when unknown.
std::string executableDirectory();
std::string moduleDirectory();
// The platform's file name of a shared library: libName.so, Name.dll.
std::string sharedLibraryName(const std::string& name);

// An anonymous temporary file opened for update, removed when closed (and when the process
// ends). Empty when none can be made; errno then holds the C library's reason, or 0 when the
// system gave none that errno can tell.
OwnedFile openTemporaryFile();
// The same, for a caller that closes it itself; null when none can be made.
std::FILE* anonymousTempFile();

// Moves to a byte offset from the start of the file, beyond 2 GB as well (a long, the offset
// type of fseek, has 32 bits on Windows). False when the stream cannot seek there.
bool seekFile(std::FILE* stream, std::int64_t offset);
// The current offset, or -1 when the stream cannot tell (a pipe).
std::int64_t tellFile(std::FILE* stream);
// The size of the file behind the stream, keeping its position; -1 when it cannot be told.
std::int64_t fileSize(std::FILE* stream);

// No line-end translation on a standard stream.
void setBinaryMode(std::FILE* stream);
bool isTerminal(std::FILE* stream);

// Seconds since 1970-01-01 00:00 UTC, as std::time gives them. On Windows read from the system
// clock itself: the C runtime's time() under Wine costs microseconds a call (it sets up the time
// zone each time), and the SDF emitter asks for the time once per record.
std::int64_t secondsSinceEpoch();

// Writes text to standard error after whatever standard output holds in its buffer, so that
// where both streams meet (a console, a file both are diverted to) messages keep their order.
void writeStandardError(const char* text);

// Tells the system that the block [data, data + bytes), about to be filled, is best backed by
// large pages where it has them (Linux: the 2 MB pages of the block's aligned stretches), so
// that filling it takes a fault per 2 MB rather than per 4 kB. Nothing else changes.
void adviseLargePages(void* data, std::size_t bytes) noexcept;

// Room for at least n values; past 1 MB with 2 MB more (only address space until filled), the
// block advised for large pages, so that the 2 MB-aligned stretches they need cover nearly all
// of what is filled. Throws std::bad_alloc as reserve does.
template <class T>
void reserveLarge(std::vector<T>& values, std::size_t n) {
    if (n <= values.capacity()) return;
    constexpr std::size_t kLarge = std::size_t{1} << 21;
    if (n >= kLarge / 2 / sizeof(T) && n <= values.max_size() / 2) n += kLarge / sizeof(T);
    values.reserve(n);
    adviseLargePages(values.data(), values.capacity() * sizeof(T));
}

// Keeps a stream for the original standard output and points standard output at standard
// error, so that diagnostics printed on stdout never mix into converted text.
std::FILE* divertStandardOutput();

}  // namespace qx::platform
