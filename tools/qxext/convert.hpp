#pragma once
// Converting one input file through the plug-in: the read loop, where the text goes (one
// stream, one file per input, one file per structure), and what the plug-in prints on the way,
// each line attributed to its file and structure.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/export_macros.h"
#include "qxext/cli_platform.hpp"

namespace qxcli {

struct Plugin {
    void* library = nullptr;
    int (*knownExtensions)(int, const char**, const char**) = nullptr;
    int (*type)(const char*) = nullptr;
    void* (*open)(const char*) = nullptr;
    void* (*open2)(const char*, int) = nullptr;
    int (*read)(void*, char*, int, char*, int) = nullptr;
    void (*close)(void*) = nullptr;
    int(QX_ENTRY_CALL* dllMain)(void*, unsigned long, void*) = nullptr;  // the loader's convention
};

// The format convert reads a file of this name as, 0 for none: the last extension after any
// compression extension, in any case, an alias of qxext's or an extension of the table.
int formatOfFileName(const Plugin& p, std::string_view name);

// The file name extension of each output style's files under -O.
const char* outputExtension(int style);

struct ConvertOptions {
    int style = 0;
    int option = 0;
    int format = 0;  // 0: by the file's name
    int buffer = 65536;
    bool verbose = false;
    bool quiet = false;
    bool markFiles = false;
    bool split = false;
    int jobs = 1;
    std::string output;     // -o
    std::string outputDir;  // -O
};

// What one file gave.
struct FileTally {
    long structures = 0;  // converted
    long failed = 0;      // structures that failed, or 1 for a file that could not be read
    std::int64_t bytes = 0;  // the size of the input
};

// The progress line on a terminal: shown once a run has taken a second, redrawn in place, and
// wiped at the end (and before any other message).
class ProgressLine {
public:
    ProgressLine(bool enabled, std::FILE* err, std::int64_t totalBytes);
    void update(long structures, std::int64_t bytesRead);
    void wipe();
    // Standard input's size, known once it is spooled.
    void addToTotal(std::int64_t bytes) { total_ += bytes; }

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    std::FILE* err_;
    std::int64_t total_;
    Clock::time_point start_, last_;
    std::size_t shownLength_ = 0;
};

class Converter {
public:
    Converter(const Plugin& plugin, const ConvertOptions& options, Capture& capture)
        : p_(plugin), options_(options), capture_(capture) {}

    // Converts the input named `given` into out (or the -O files); diagnostics go to err. When
    // line is given it is wiped before each message. progress, when set, is called after
    // every read with the structures converted and the bytes of the input read so far.
    FileTally convert(const std::string& given, std::FILE* out, std::FILE* err, ProgressLine* line,
                      const std::function<void(long structures, std::int64_t bytesRead)>& progress);

private:
    const Plugin& p_;
    const ConvertOptions& options_;
    Capture& capture_;
};

// Writes the plug-in's captured text as lines "PREFIX LINE" to err: blank lines are dropped and
// "DEBUG:" lines (with the lines that continue their quoted text) only kept when verbose.
void writeAttributed(std::string_view captured, const std::string& prefix, bool verbose, std::FILE* err);

}  // namespace qxcli
