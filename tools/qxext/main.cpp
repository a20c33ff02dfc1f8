// qxext: a command-line host for the QxExt plug-in. It loads the plug-in library at run time and
// drives its seven exports exactly as the host program does: list the formats, recognise files,
// and convert every structure of a file into native input text, mol2 or SDF.

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_loop.hpp"
#include "platform/export_macros.h"
#include "platform/platform.hpp"
#include "qxext/format_aliases.hpp"

namespace {

constexpr const char* kUsage =
    "usage: qxext [--plugin PATH] COMMAND ...\n"
    "\n"
    "Commands:\n"
    "  formats                 list the format table: index, extension, type, description\n"
    "  type FILE...            the format type of each file name (0: not recognised)\n"
    "  convert [options] FILE...\n"
    "                          convert every structure of each file and write its text\n"
    "\n"
    "Options of convert:\n"
    "  --to native|mol2|sdf    output text (default native input text)\n"
    "  --format NAME|TYPE      read as this format: a type number 1..13, an extension of the\n"
    "                          table, or mol2, sdf, mol; without it the file's extension\n"
    "                          decides (*.mol2, *.sdf and *.mol are read as mol2 and SDF)\n"
    "  --option N              open option 0..9 (1: concatenated files give one structure\n"
    "                          per section)\n"
    "  --buffer BYTES          output buffer size handed to the plug-in (default 65536,\n"
    "                          at least 768)\n"
    "  -o OUT                  write to OUT instead of standard output\n"
    "  -v                      print each structure's name on standard error\n"
    "  --mark-files            begin each file's output with a line \"==> FILE <==\" (also\n"
    "                          on standard error), to compare the output of many files\n"
    "\n"
    "Options of every command:\n"
    "  --plugin PATH           the plug-in library (default: the one next to qxext)\n"
    "  -h, --help              this text\n"
    "\n"
    "SDF output separates its records with \"$$$$\" lines. Failures are printed on standard\n"
    "error as FILE: structure N: MESSAGE, and conversion goes on with the next structure.\n"
    "Exit status: 0 everything converted, 1 a structure or file failed, 2 usage error.\n";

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

template <class F>
bool resolve(Plugin& p, F& slot, const char* name) {
    slot = reinterpret_cast<F>(qx::platform::findSymbol(p.library, name));
    if (slot == nullptr) std::fprintf(stderr, "qxext: the plug-in does not export %s\n", name);
    return slot != nullptr;
}

bool loadPlugin(Plugin& p, std::string path) {
    if (path.empty()) path = qx::platform::executableDirectory() + qx::platform::sharedLibraryName("QxExt");
    std::string error;
    p.library = qx::platform::openLibrary(path, error);
    if (p.library == nullptr) {
        std::fprintf(stderr, "qxext: cannot load the plug-in %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return resolve(p, p.knownExtensions, "GenericKnownExtensions") && resolve(p, p.type, "GenericType") &&
           resolve(p, p.open, "GenericOpen") && resolve(p, p.open2, "GenericOpen2") &&
           resolve(p, p.read, "GenericRead") && resolve(p, p.close, "GenericClose") &&
           resolve(p, p.dllMain, "DllMain");
}

bool parseNumber(std::string_view text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const std::string copy(text);
    value = std::strtol(copy.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

// The FormatType a --format value names: a number, an extension of the table, or an alias.
int formatOfName(const Plugin& p, std::string_view name) {
    long number = 0;
    if (parseNumber(name, number)) return (number >= 1 && number <= 13) ? static_cast<int>(number) : -1;
    if (const int aliased = qxext::aliasedFormat(name); aliased != 0) return aliased;
    const char* extension = nullptr;
    const char* description = nullptr;
    for (int i = 0; p.knownExtensions(i, &extension, &description) == 1; ++i) {
        if (extension != nullptr && name == extension) {
            // The type of a row is what GenericType answers for a name with that extension.
            return p.type((std::string("x.") + extension).c_str());
        }
    }
    return -1;
}

std::string_view extensionOf(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    return dot == std::string_view::npos ? std::string_view{} : base.substr(dot + 1);
}

std::string baseNameWithoutExtension(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    return std::string(base);
}

std::string_view withoutLeadingBlankAndLineEnd(std::string_view message) {
    if (!message.empty() && message.front() == ' ') message.remove_prefix(1);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.remove_suffix(1);
    return message;
}

struct ConvertOptions {
    int style = 0;
    int option = 0;
    int format = 0;  // 0: by the file's name
    int buffer = 65536;
    bool verbose = false;
    bool markFiles = false;
    std::string output;
};

class Progress {
public:
    explicit Progress(bool enabled) : enabled_(enabled), start_(Clock::now()), last_(start_) {}
    void structureDone() {
        ++count_;
        if (!enabled_) return;
        const auto now = Clock::now();
        if (now - last_ < std::chrono::milliseconds(500)) return;
        last_ = now;
        show(now);
    }
    void finish() {
        if (!enabled_ || !shown_) return;
        show(Clock::now());
        std::fputc('\n', stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    void show(Clock::time_point now) {
        const double seconds = std::chrono::duration<double>(now - start_).count();
        std::fprintf(stderr, "\r%ld structures, %.0f structures/s", count_, seconds > 0 ? count_ / seconds : 0.0);
        std::fflush(stderr);
        shown_ = true;
    }
    bool enabled_;
    bool shown_ = false;
    long count_ = 0;
    Clock::time_point start_, last_;
};

// What a conversion does with each answer of the plug-in; ok turns false at a failure.
qxhost::Events conversionEvents(const std::string& path, const ConvertOptions& options, std::FILE* out,
                                Progress& progress, bool& ok) {
    qxhost::Events events;
    events.chunk = [out](std::string_view chunk) { std::fwrite(chunk.data(), 1, chunk.size(), out); };
    events.structureEnd = [&options, out, &progress](int, std::string_view name) {
        if (options.style == 2) std::fputs("$$$$\n", out);
        if (options.verbose) std::fprintf(stderr, "%.*s\n", static_cast<int>(name.size()), name.data());
        progress.structureDone();
    };
    events.failure = [&path, &ok](int structure, std::string_view message) {
        const std::string_view text = withoutLeadingBlankAndLineEnd(message);
        std::fprintf(stderr, "%s: structure %d: %.*s\n", path.c_str(), structure, static_cast<int>(text.size()),
                     text.data());
        ok = false;
    };
    return events;
}

// Converts one file; true when every structure converted.
bool convertFile(const Plugin& p, const std::string& path, const ConvertOptions& options, std::FILE* out,
                 Progress& progress) {
    const int format = options.format != 0 ? options.format : qxext::aliasedFormat(extensionOf(path));
    const int mode = options.style * 1000 + options.option * 100 + format;
    void* handle = p.open2(path.c_str(), mode);
    if (handle == nullptr) {
        if (format == 0 && p.type(path.c_str()) == 0) {
            std::fprintf(stderr, "%s: cannot open: the extension names no known format (see qxext formats, or use --format)\n",
                         path.c_str());
        } else {
            std::fprintf(stderr, "%s: cannot open the file\n", path.c_str());
        }
        return false;
    }

    std::vector<char> buffer(static_cast<std::size_t>(options.buffer));
    std::array<char, 256> name{};
    const std::string base = baseNameWithoutExtension(path);
    std::snprintf(name.data(), name.size(), "%s", base.c_str());

    const qxhost::Buffers buffers{buffer.data(), options.buffer, name.data(), static_cast<int>(name.size())};
    bool ok = true;
    qxhost::ReadLoop loop(p.read, handle, buffers, conversionEvents(path, options, out, progress, ok));
    if (loop.run() == qxhost::End::GaveUp) {
        std::fprintf(stderr, "%s: giving up after %d failures in a row\n", path.c_str(), loop.failuresInARow());
    }
    p.close(handle);
    return ok;
}

int usageError(const char* text) {
    std::fprintf(stderr, "qxext: %s\n(qxext --help for usage)\n", text);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Every command writes exactly the bytes it means: no line-end translation on Windows.
    qx::platform::setBinaryMode(stdout);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string pluginPath;
    std::string command;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-h" || args[i] == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args[i] == "--plugin") {
            if (i + 1 >= args.size()) return usageError("--plugin needs a path");
            pluginPath = args[++i];
        } else if (command.empty() && args[i][0] != '-') {
            command = args[i];
        } else {
            rest.push_back(args[i]);
        }
    }
    if (command.empty()) return usageError("no command given");
    if (command != "formats" && command != "type" && command != "convert") {
        return usageError(("unknown command " + command).c_str());
    }

    ConvertOptions options;
    std::string formatName;
    std::vector<std::string> files;
    if (command == "convert") {
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const std::string& a = rest[i];
            const auto value = [&](const char* what) -> const std::string* {
                if (i + 1 >= rest.size()) {
                    usageError((a + " needs " + what).c_str());
                    return nullptr;
                }
                return &rest[++i];
            };
            if (a == "--to") {
                const std::string* v = value("native, mol2 or sdf");
                if (v == nullptr) return 2;
                if (*v == "native") options.style = 0;
                else if (*v == "mol2") options.style = 1;
                else if (*v == "sdf") options.style = 2;
                else return usageError(("--to takes native, mol2 or sdf, not " + *v).c_str());
            } else if (a == "--format") {
                const std::string* v = value("a format name or type");
                if (v == nullptr) return 2;
                formatName = *v;
            } else if (a == "--option") {
                const std::string* v = value("a number 0..9");
                long n = 0;
                if (v == nullptr) return 2;
                if (!parseNumber(*v, n) || n < 0 || n > 9) return usageError("--option takes a number 0..9");
                options.option = static_cast<int>(n);
            } else if (a == "--buffer") {
                const std::string* v = value("a size in bytes");
                long n = 0;
                if (v == nullptr) return 2;
                if (!parseNumber(*v, n) || n < 768 || n > (1L << 30)) return usageError("--buffer takes a size of at least 768 bytes");
                options.buffer = static_cast<int>(n);
            } else if (a == "-o") {
                const std::string* v = value("a file name");
                if (v == nullptr) return 2;
                options.output = *v;
            } else if (a == "-v") {
                options.verbose = true;
            } else if (a == "--mark-files") {
                options.markFiles = true;
            } else if (!a.empty() && a[0] == '-' && a != "-") {
                return usageError(("unknown option " + a).c_str());
            } else {
                files.push_back(a);
            }
        }
        if (files.empty()) return usageError("convert needs at least one file");
    } else {
        for (const std::string& a : rest) {
            if (!a.empty() && a[0] == '-') return usageError(("unknown option " + a).c_str());
            files.push_back(a);
        }
        if (command == "type" && files.empty()) return usageError("type needs at least one file name");
    }

    Plugin plugin;
    if (!loadPlugin(plugin, pluginPath)) return 1;

    if (command == "formats") {
        const char* extension = nullptr;
        const char* description = nullptr;
        for (int i = 0; plugin.knownExtensions(i, &extension, &description) == 1; ++i) {
            const int type = plugin.type((std::string("x.") + extension).c_str());
            std::printf("%2d  %-11s %2d  %s\n", i, extension, type, description);
        }
        return 0;
    }
    if (command == "type") {
        for (const std::string& f : files) std::printf("%s: %d\n", f.c_str(), plugin.type(f.c_str()));
        return 0;
    }

    if (!formatName.empty()) {
        options.format = formatOfName(plugin, formatName);
        if (options.format < 0) return usageError(("--format: no format named " + formatName).c_str());
    }

    // The plug-in prints some diagnostics on standard output; the converted text goes to a copy
    // of the original standard output, and standard output points at standard error meanwhile.
    std::FILE* out = nullptr;
    std::FILE* kept = qx::platform::divertStandardOutput();
    if (options.output.empty()) {
        out = kept;
        if (out != nullptr) qx::platform::setBinaryMode(out);
    } else {
        out = std::fopen(options.output.c_str(), "wb");
        if (out == nullptr) {
            std::fprintf(stderr, "qxext: cannot write %s\n", options.output.c_str());
            return 1;
        }
    }
    if (out == nullptr) {
        std::fprintf(stderr, "qxext: cannot keep standard output\n");
        return 1;
    }

    Progress progress(qx::platform::isTerminal(stderr));
    bool ok = true;
    for (const std::string& f : files) {
        if (options.markFiles) {
            std::fprintf(out, "==> %s <==\n", f.c_str());
            std::fprintf(stderr, "==> %s <==\n", f.c_str());
        }
        ok = convertFile(plugin, f, options, out, progress) && ok;
    }
    progress.finish();
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(stderr, "qxext: writing the output failed\n");
        ok = false;
    }
    if (out != kept && std::fclose(out) != 0) ok = false;
    return ok ? 0 : 1;
}
