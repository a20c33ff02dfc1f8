#include "platform/platform.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace qx::platform {

#if defined(_WIN32)

void* openLibrary(const std::string& path, std::string& error) {
    // LOAD_WITH_ALTERED_SEARCH_PATH with a full path: the library's own folder, not the current
    // directory, supplies what it depends on.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) error = "error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* findSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) {
    if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

namespace {
std::string folderOf(HMODULE module) {
    char path[MAX_PATH * 2] = {};
    const DWORD n = GetModuleFileNameA(module, path, static_cast<DWORD>(sizeof(path)));
    if (n == 0 || n >= sizeof(path)) return {};
    std::string p(path, n);
    const auto slash = p.find_last_of("\\/");
    return slash == std::string::npos ? std::string{} : p.substr(0, slash + 1);
}
}  // namespace

std::string executableDirectory() { return folderOf(nullptr); }

std::string moduleDirectory() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&moduleDirectory), &module)) {
        return {};
    }
    return folderOf(module);
}

std::string sharedLibraryName(const std::string& name) { return name + ".dll"; }

OwnedFile openTemporaryFile() {
    errno = 0;
    // tmpfile() writes into the root of the system drive, which needs rights there; the user's
    // temporary folder does not. The file is deleted when its last handle closes.
    char folder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(static_cast<DWORD>(sizeof(folder)), folder);
    if (n == 0 || n > MAX_PATH) return nullptr;
    char name[MAX_PATH + 1] = {};
    if (GetTempFileNameA(folder, "qxe", 0, name) == 0) return nullptr;
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileA(name);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "w+b");
    if (stream == nullptr) _close(fd);
    return OwnedFile(stream);
}

bool seekFile(std::FILE* stream, std::int64_t offset) { return _fseeki64(stream, offset, SEEK_SET) == 0; }

std::int64_t tellFile(std::FILE* stream) { return _ftelli64(stream); }

namespace {
bool seekEnd(std::FILE* stream) { return _fseeki64(stream, 0, SEEK_END) == 0; }
}  // namespace

void setBinaryMode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

bool isTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

std::int64_t secondsSinceEpoch() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // 100-nanosecond intervals since 1601-01-01; 11,644,473,600 seconds before 1970.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10'000'000ULL) - 11'644'473'600LL;
}

std::FILE* divertStandardOutput() {
    std::fflush(stdout);
    const int kept = _dup(_fileno(stdout));
    if (kept < 0) return nullptr;
    std::FILE* out = _fdopen(kept, "wb");
    _dup2(_fileno(stderr), _fileno(stdout));
    // Fully buffered: the plug-in flushes standard output before it writes to standard error,
    // so diagnostics from both streams stay in the order made, and a file of many messages costs
    // a system call per 64 kB rather than one per message.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    return out;
}

#else

void* openLibrary(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "cannot load";
    }
    return library;
}

void* findSymbol(void* library, const char* name) { return library != nullptr ? dlsym(library, name) : nullptr; }

void closeLibrary(void* library) {
    if (library != nullptr) dlclose(library);
}

std::string executableDirectory() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return {};
    std::string p(path, static_cast<std::size_t>(n));
    const auto slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string{} : p.substr(0, slash + 1);
}

std::string moduleDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleDirectory), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string p(info.dli_fname);
    const auto slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string{} : p.substr(0, slash + 1);
}

std::string sharedLibraryName(const std::string& name) { return "lib" + name + ".so"; }

OwnedFile openTemporaryFile() {
    errno = 0;
    return OwnedFile(std::tmpfile());
}

bool seekFile(std::FILE* stream, std::int64_t offset) {
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::int64_t tellFile(std::FILE* stream) { return static_cast<std::int64_t>(ftello(stream)); }

namespace {
bool seekEnd(std::FILE* stream) { return fseeko(stream, 0, SEEK_END) == 0; }
}  // namespace

void setBinaryMode(std::FILE* /*stream*/) {}

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

std::int64_t secondsSinceEpoch() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::FILE* divertStandardOutput() {
    std::fflush(stdout);
    const int kept = dup(fileno(stdout));
    if (kept < 0) return nullptr;
    std::FILE* out = fdopen(kept, "wb");
    dup2(fileno(stderr), fileno(stdout));
    // Fully buffered: the plug-in flushes standard output before it writes to standard error,
    // so diagnostics from both streams stay in the order made, and a file of many messages costs
    // a system call per 64 kB rather than one per message.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    return out;
}

#endif

void adviseLargePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21;
    const auto from = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (from + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t end = (from + bytes) & ~(kLarge - 1);
    if (bytes >= kLarge && end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

void writeStandardError(const char* text) {
    std::fflush(stdout);
    std::fputs(text, stderr);
}

std::FILE* anonymousTempFile() { return openTemporaryFile().release(); }

std::int64_t fileSize(std::FILE* stream) {
    if (stream == nullptr) return -1;
    const std::int64_t here = tellFile(stream);
    if (here < 0 || !seekEnd(stream)) return -1;
    const std::int64_t end = tellFile(stream);
    if (!seekFile(stream, here)) return -1;
    return end;
}

}  // namespace qx::platform
