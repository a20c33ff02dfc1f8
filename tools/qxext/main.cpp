// qxext: a command-line host for the QxExt plug-in. It loads the plug-in library at run time and
// drives its seven exports exactly as the host program does: list the formats, recognise files,
// and convert every structure of a file into native input text, mol2 or SDF.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/platform.hpp"
#include "qxext/cli_platform.hpp"
#include "qxext/convert.hpp"
#include "qxext/format_aliases.hpp"
#include "qxext/input.hpp"

#ifndef QX_VERSION
// Used when the build defines no version. It must be a string literal, because --version joins it
// to its neighbours at compile time.
#define QX_VERSION "unknown"
#endif

namespace {

using qxcli::ConvertOptions;
using qxcli::Plugin;

// The limits and defaults named here are repeated by hand from ConvertOptions, formatOfName and
// the option checks in main, such as 65536, 768, 0..9 and 1..13. Change them together.
constexpr const char* kUsage =
    "usage: qxext [--plugin PATH] COMMAND ...\n"
    "\n"
    "Commands:\n"
    "  formats                 list the format table: index, extension, type, description\n"
    "  type FILE...            the format type convert reads each file name as (0: none)\n"
    "  convert [options] FILE...\n"
    "                          convert every structure of each file and write its text\n"
    "\n"
    "Input: FILE - is standard input (with --format). FILE.gz, FILE.bz2 and FILE.xz are\n"
    "decompressed, and the extension before decides the format (x.sdf.gz is SDF). Extensions\n"
    "are matched in any case; besides the table's, mol2, sdf, sd, mol (mol2 and SDF), mmcif,\n"
    "mcif (CIF) and fch (checkpoint) are known.\n"
    "\n"
    "Options of convert:\n"
    "  --to native|mol2|sdf    output text (default native input text)\n"
    "  --format NAME|TYPE      read as this format: a type number 1..13, an extension of the\n"
    "                          table, or one of the names above; without it the file's\n"
    "                          extension decides\n"
    "  --option N              open option 0..9 (1: concatenated files give one structure\n"
    "                          per section; 2: bonds for files without them)\n"
    "  --bonds                 perceive bonds, bond orders and formal charges for xyz,\n"
    "                          Z-matrix, q-chem, AMSOL, archive and checkpoint files\n"
    "                          (adds 2 to the open option)\n"
    "  --buffer BYTES          output buffer size handed to the plug-in (default 65536,\n"
    "                          at least 768)\n"
    "  -o OUT                  write to OUT instead of standard output\n"
    "  -O DIR                  one output file per input in DIR (made if missing): NAME.txt\n"
    "                          for native input text, NAME.mol2, NAME.sdf\n"
    "  --split                 with -O: one output file per structure, NAME_0001.sdf, ...\n"
    "                          (numbered as the structures are, failed ones included)\n"
    "  -j N                    convert the files in N worker processes, each file as if it\n"
    "                          were converted alone (what the plug-in keeps from one file\n"
    "                          for the next, as a q-chem READ, does not carry over); output\n"
    "                          in the order of the files. Windows: one process, no workers\n"
    "  -q                      no summary line at the end\n"
    "  -v                      each structure's name, and the plug-in's DEBUG: lines, on\n"
    "                          standard error\n"
    "  --mark-files            begin each file's output with a line \"==> FILE <==\" (also\n"
    "                          on standard error), to compare the output of many files\n"
    "\n"
    "Options of every command:\n"
    "  --plugin PATH           the plug-in library (default: the one next to qxext)\n"
    "  --version               print the version\n"
    "  -h, --help              this text\n"
    "\n"
    "SDF output separates its records with \"$$$$\" lines. Failures, and whatever the plug-in\n"
    "prints, are shown on standard error as FILE: structure N: MESSAGE; conversion goes on\n"
    "with the next structure. At the end one line on standard error sums up the run (\"12\n"
    "structures converted from 3 files, 1 failed\"); on a terminal a progress line is shown\n"
    "while a run takes more than a second.\n"
    "Exit status: 0 everything converted, 1 a structure or file failed, 2 usage error.\n";

// Fills one function pointer of the plug-in; F is deduced from the slot, so the cast always
// matches the field's type.
template <class F>
bool resolve(Plugin& p, F& slot, const char* name) {
    slot = reinterpret_cast<F>(qx::platform::findSymbol(p.library, name));
    if (slot == nullptr) std::fprintf(stderr, "qxext: the plug-in does not export %s\n", name);
    return slot != nullptr;
}

bool loadPlugin(Plugin& p, std::string path) {
    // The two parts are joined as they are, so executableDirectory has to supply the separator.
    if (path.empty()) path = qx::platform::executableDirectory() + qx::platform::sharedLibraryName("QxExt");
    std::string error;
    p.library = qx::platform::openLibrary(path, error);
    if (p.library == nullptr) {
        std::fprintf(stderr, "qxext: cannot load the plug-in %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    // Stops at the first missing export, so one message is printed and the later slots stay null.
    // The caller must not use the plug-in after a false.
    return resolve(p, p.knownExtensions, "GenericKnownExtensions") && resolve(p, p.type, "GenericType") &&
           resolve(p, p.open, "GenericOpen") && resolve(p, p.open2, "GenericOpen2") &&
           resolve(p, p.read, "GenericRead") && resolve(p, p.close, "GenericClose") &&
           resolve(p, p.dllMain, "DllMain");
}

// Takes a whole decimal number only: "12" passes, "12x" and "" do not. A number too large for long
// comes back as the nearest limit, which the callers' range checks then refuse.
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
    // A number is taken as a type and never tried as an extension, so "0" and "14" are refused
    // here. The result is -1 rather than 0 for a bad name, since 0 in ConvertOptions means to go
    // by the file's name.
    if (parseNumber(name, number)) return (number >= 1 && number <= 13) ? static_cast<int>(number) : -1;
    // Puts the name behind a made-up base, so that "sdf" is looked up as "x.sdf" and follows the
    // same rules as a real file.
    const int byName = qxcli::formatOfFileName(p, "x." + std::string(name));
    return byName != 0 ? byName : -1;
}

// Returns the exit status as well, so that callers can write return usageError(...).
int usageError(const std::string& text) {
    std::fprintf(stderr, "qxext: %s\n(qxext --help for usage)\n", text.c_str());
    return 2;
}

std::string plural(long n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// The file names -O writes for each input: two inputs must not share one, and no output may
// be an input. Empty when all is well, else the message.
std::string checkOutputNames(const ConvertOptions& options, const std::vector<std::string>& files) {
    // Maps each output name to the input that claimed it first.
    std::map<std::string, std::string> owner;
    for (const std::string& f : files) {
        const std::string base = f == "-" ? std::string("stdin") : qxcli::baseName(f);
        const std::string name = options.split ? base + "_NNNN" : base;
        const auto [at, fresh] = owner.emplace(name, f);
        // The folder and extensions are already gone, so a/x.sdf and b/x.mol2.gz both claim "x"
        // and are refused.
        if (!fresh && at->second != f) {
            return "-O: " + at->second + " and " + f + " would write the same files (" + base + "." +
                   qxcli::outputExtension(options.style) + ")";
        }
        if (!options.split && f != "-") {
            std::error_code ec;
            const auto out = std::filesystem::path(options.outputDir) / (base + "." + qxcli::outputExtension(options.style));
            // Compares the files themselves, not the spelling of their paths: with -O . and --to
            // sdf, x.sdf would be written to ./x.sdf. An output that does not exist yet cannot be
            // the input, so an error counts as no match.
            if (std::filesystem::equivalent(out, f, ec) && !ec) return "-O: " + out.string() + " would overwrite its input";
        }
    }
    return {};
}

// The sums over all files of the run, in the same units as FileTally.
struct RunTally {
    long structures = 0;
    long failed = 0;
    std::int64_t bytes = 0;
};

// Converts the files one after another in this process.
void convertHere(qxcli::Converter& converter, const ConvertOptions& options, const std::vector<std::string>& files,
                 std::FILE* out, std::FILE* err, qxcli::ProgressLine& line, bool showProgress, RunTally& run) {
    for (const std::string& f : files) {
        if (options.markFiles) {
            line.wipe();
            std::fprintf(out, "==> %s <==\n", f.c_str());
            std::fprintf(err, "==> %s <==\n", f.c_str());
        }
        // convert counts from zero for each file, so the totals of the finished files are added.
        // They grow only after convert returns; otherwise the current file would be counted twice.
        const auto progress = [&](long structures, std::int64_t bytes) {
            line.update(run.structures + structures, run.bytes + bytes);
        };
        // Left empty on purpose: convert makes no progress calls when the function is not set.
        std::function<void(long, std::int64_t)> noProgress;
        const qxcli::FileTally t = converter.convert(f, out, err, &line, showProgress ? progress : noProgress);
        run.structures += t.structures;
        run.failed += t.failed;
        run.bytes += t.bytes;
    }
}

// Converts the files in worker processes; false when none could be started.
bool convertInWorkers(const qxcli::Plugin& plugin, qxcli::Converter& converter, qxcli::Capture& capture,
                      const ConvertOptions& options,
                      const std::vector<std::string>& files, std::FILE* out, std::FILE* err, qxcli::ProgressLine& line,
                      bool showProgress, RunTally& run) {
    using Clock = std::chrono::steady_clock;
    // run hands its results back as JobNumbers and writes to the context's streams. done and tick
    // work on this run's totals, the real output and the progress line. The slots of JobNumbers
    // must mean the same in all of them: structures, failed, bytes, and one unused.
    qxcli::JobsCallbacks callbacks;
    callbacks.workerStart = [&capture] { capture.restart(); };
    // Only the Q-Chem reader (the geometry a READ reuses) and the concatenated files' reader
    // (their section state) keep state from one file to the next: their files each get a process
    // of their own, so that each converts as if alone. Every other file gives the same text
    // whatever the worker converted before, and runs in the worker itself.
    callbacks.ownProcess = [&](int job) {
        const int type = options.format > 0 ? options.format : qxcli::formatOfFileName(plugin, files[static_cast<std::size_t>(job)]);
        // A file whose format is not known (0) also gets its own process.
        return type == 0 || type == 5 || type == 9;
    };
    // Small files go to the workers several at a time.
    callbacks.size = [&](int job) -> std::int64_t {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(files[static_cast<std::size_t>(job)], error);
        // A size that cannot be read, as for standard input, counts as very large, so the file is
        // not taken for a small one.
        return error ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int64_t>(bytes);
    };
    callbacks.run = [&](int job, qxcli::JobContext& context) {
        Clock::time_point last{};
        const auto progress = [&](long structures, std::int64_t bytes) {
            const auto now = Clock::now();
            // Reports at most once in 100 ms, so a file of many small structures does not flood
            // the channel to the parent.
            if (now - last < std::chrono::milliseconds(100)) return;
            last = now;
            context.progress({structures, 0, bytes, 0});
        };
        std::function<void(long, std::int64_t)> noProgress;
        // No progress line is passed: it belongs to the parent, which wipes it in done.
        const qxcli::FileTally t = converter.convert(files[static_cast<std::size_t>(job)], context.out, context.err, nullptr,
                                                     showProgress ? progress : noProgress);
        return qxcli::JobNumbers{t.structures, t.failed, t.bytes, 0};
    };
    // Writes a finished file's output straight away, without sorting, so the order of the files in
    // the output is the order in which runJobs calls this.
    callbacks.done = [&](int job, const qxcli::JobNumbers& numbers, const std::function<bool(std::FILE*)>& copyOut,
                         const std::function<bool(std::FILE*)>& copyErr, const std::string& stopped) {
        const std::string& f = files[static_cast<std::size_t>(job)];
        line.wipe();
        if (options.markFiles) {
            std::fprintf(out, "==> %s <==\n", f.c_str());
            std::fprintf(err, "==> %s <==\n", f.c_str());
        }
        // Under -O there is no common output, because convert has written the files itself.
        if (out != nullptr && !copyOut(out)) {
            std::fprintf(err, "%s: the converted text could not be copied\n", f.c_str());
            ++run.failed;
        }
        copyErr(err);
        // A job that was stopped adds one failure to whatever its numbers report.
        if (!stopped.empty()) {
            std::fprintf(err, "%s: %s\n", f.c_str(), stopped.c_str());
            ++run.failed;
        }
        run.structures += numbers[0];
        run.failed += numbers[1];
        run.bytes += numbers[2];
    };
    // The running jobs' numbers are added to the finished ones for display only; run itself
    // changes in done.
    callbacks.tick = [&](const qxcli::JobNumbers& running) {
        if (showProgress) line.update(run.structures + running[0], run.bytes + running[2]);
    };
    return qxcli::runJobs(options.jobs, static_cast<int>(files.size()), callbacks);
}

// Sets up the output, then the capture, then converts, and at the end checks that the text really
// got written. Returns the exit status: 1 if a structure, a file or the output failed.
int convertCommand(const Plugin& plugin, const ConvertOptions& options, const std::vector<std::string>& files) {
    // The plug-in prints some diagnostics on standard output; the converted text goes to a copy
    // of the original standard output, and standard output points at standard error meanwhile.
    std::FILE* out = nullptr;
    std::FILE* kept = qx::platform::divertStandardOutput();
    if (!options.outputDir.empty()) {
        // With -O convert opens its own files. Every later use of out tests for null except the
        // --mark-files lines, and main refuses that option together with -O.
        out = nullptr;
    } else if (options.output.empty()) {
        out = kept;
        if (out != nullptr) qx::platform::setBinaryMode(out);
        if (out == nullptr) {
            std::fprintf(stderr, "qxext: cannot keep standard output\n");
            return 1;
        }
    } else {
        out = std::fopen(options.output.c_str(), "wb");
        if (out == nullptr) {
            std::fprintf(stderr, "qxext: cannot write %s\n", options.output.c_str());
            return 1;
        }
    }
    // Converted text goes out 64 kB at a time (the C library's own choice is 4 kB), except to a
    // terminal, which shows it as it comes. (Given no buffer, the GNU C library keeps its size.)
    static char outBuffer[1 << 16];
    // The buffer is static because the copy of standard output is never closed here: it is flushed
    // again at exit, when a local buffer would be gone. setvbuf has to come before the first
    // write.
    if (out != nullptr && !qx::platform::isTerminal(out)) std::setvbuf(out, outBuffer, _IOFBF, sizeof outBuffer);

    // What the plug-in prints is captured call by call and shown with its file and structure.
    qxcli::Capture capture;
    if (!capture.start()) {
        std::fprintf(stderr, "qxext: cannot capture the plug-in's messages\n");
        return 1;
    }
    std::FILE* err = capture.error();

    // A progress line redrawn in place makes sense on a terminal only; in a log file it would pile
    // up.
    const bool showProgress = !options.quiet && qx::platform::isTerminal(err);
    std::int64_t total = 0;
    if (showProgress) {
        for (const std::string& f : files) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(f, ec);
            // These are sizes on disk, compressed where the file is, to match the bytes that
            // convert reports. Standard input has none yet and adds nothing here.
            if (!ec) total += static_cast<std::int64_t>(size);
        }
    }
    qxcli::ProgressLine line(showProgress, err, total);
    qxcli::Converter converter(plugin, options, capture);
    RunTally run;
    const bool parallel = options.jobs > 1 && files.size() > 1 && qxcli::canRunWorkers();
    // One file gains nothing from workers. If none can be started the whole list is converted here
    // instead, which relies on the failed attempt leaving run untouched.
    if (!parallel || !convertInWorkers(plugin, converter, capture, options, files, out, err, line, showProgress, run)) {
        convertHere(converter, options, files, out, err, line, showProgress, run);
    }
    // Wiped before the summary, so that its text does not land on top of the progress line.
    line.wipe();
    capture.stop();

    bool ok = run.failed == 0;
    // The flush shows a failure of the last block and ferror one of an earlier block, such as a
    // full disk halfway through. Either makes the exit status 1 even if every structure was
    // converted.
    if (out != nullptr && (std::fflush(out) != 0 || std::ferror(out))) {
        std::fprintf(err, "qxext: writing the output failed\n");
        ok = false;
    }
    // Only a file opened for -o is closed. Some systems report a failed write only at this point,
    // so the result counts.
    if (out != nullptr && out != kept && std::fclose(out) != 0) ok = false;
    if (!options.quiet) {
        std::string summary = plural(run.structures, "structure") + " converted from " +
                              plural(static_cast<long>(files.size()), "file");
        if (run.failed > 0) summary += ", " + std::to_string(run.failed) + " failed";
        std::fprintf(err, "%s\n", summary.c_str());
    }
    std::fflush(err);
    return ok ? 0 : 1;
}

}  // namespace

// Reads the arguments in two passes: the first finds the command and the options every command
// takes, the second reads the command's own. The plug-in is loaded after that, so most usage
// errors show up without it; the format's name and the output names under -O are checked later,
// the first because it needs the format table.
int main(int argc, char** argv) {
    // Every command writes exactly the bytes it means: no line-end translation on Windows.
    qx::platform::setBinaryMode(stdout);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string pluginPath;
    std::string command;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Seen anywhere on the line, these end the program at once, even without a command or a
        // plug-in.
        if (args[i] == "-h" || args[i] == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args[i] == "--version") {
            std::fputs("qxext " QX_VERSION "\n", stdout);
            return 0;
        }
        if (args[i] == "--plugin") {
            if (i + 1 >= args.size()) return usageError("--plugin needs a path");
            pluginPath = args[++i];
        } else if (command.empty() && !args[i].empty() && args[i][0] != '-') {
            // The first word without a dash is the command, so an option that takes a value has to
            // follow it: in "-o out convert x.sdf" the command would be "out". A lone "-" is never
            // the command.
            command = args[i];
        } else {
            rest.push_back(args[i]);
        }
    }
    if (command.empty()) return usageError("no command given");
    if (command != "formats" && command != "type" && command != "convert") {
        return usageError("unknown command " + command);
    }

    ConvertOptions options;
    std::string formatName;
    std::vector<std::string> files;
    bool bonds = false;
    if (command == "convert") {
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const std::string& a = rest[i];
            // Takes the next argument whatever it looks like, and moves the loop's own index so
            // that it is not read again as an option or file. On null the message is already
            // printed and the caller just returns 2.
            const auto value = [&](const char* what) -> const std::string* {
                if (i + 1 >= rest.size()) {
                    usageError(a + " needs " + what);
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
                else return usageError("--to takes native, mol2 or sdf, not " + *v);
            } else if (a == "--format") {
                const std::string* v = value("a format name or type");
                if (v == nullptr) return 2;
                // Only kept for now: turning the name into a type needs the plug-in's table.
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
                // The upper limit keeps the size within an int, which is what GenericRead takes.
                if (!parseNumber(*v, n) || n < 768 || n > (1L << 30)) return usageError("--buffer takes a size of at least 768 bytes");
                options.buffer = static_cast<int>(n);
            } else if (a == "-j") {
                const std::string* v = value("a number of worker processes");
                long n = 0;
                if (v == nullptr) return 2;
                if (!parseNumber(*v, n) || n < 1 || n > 256) return usageError("-j takes a number of processes 1..256");
                options.jobs = static_cast<int>(n);
            } else if (a == "-o") {
                const std::string* v = value("a file name");
                if (v == nullptr) return 2;
                options.output = *v;
            } else if (a == "-O") {
                const std::string* v = value("a folder");
                if (v == nullptr) return 2;
                options.outputDir = *v;
            } else if (a == "--bonds") {
                bonds = true;
            } else if (a == "--split") {
                options.split = true;
            } else if (a == "-v") {
                options.verbose = true;
            } else if (a == "-q") {
                options.quiet = true;
            } else if (a == "--mark-files") {
                options.markFiles = true;
            } else if (!a.empty() && a[0] == '-' && a != "-") {
                // A lone "-" is let through as a file, meaning standard input.
                return usageError("unknown option " + a);
            } else {
                files.push_back(a);
            }
        }
        // Done after the loop, so the order of --bonds and --option does not matter: --option 1
        // with --bonds gives 3, and --option 2 stays 2.
        if (bonds) options.option |= 2;
        if (files.empty()) return usageError("convert needs at least one file");
        long standardInputs = 0;
        for (const std::string& f : files) standardInputs += f == "-" ? 1 : 0;
        if (standardInputs > 1) return usageError("standard input (-) can be read once");
        // Standard input has no extension to judge the format by.
        if (standardInputs == 1 && formatName.empty()) return usageError("reading standard input (-) needs --format");
        if (!options.output.empty() && !options.outputDir.empty()) return usageError("-o and -O do not go together");
        if (options.split && options.outputDir.empty()) return usageError("--split needs -O DIR");
        if (options.markFiles && !options.outputDir.empty()) return usageError("--mark-files and -O do not go together");
    } else {
        // The other commands take no options of their own, so anything with a dash is refused, a
        // lone "-" included.
        for (const std::string& a : rest) {
            if (!a.empty() && a[0] == '-') return usageError("unknown option " + a);
            files.push_back(a);
        }
        if (command == "type" && files.empty()) return usageError("type needs at least one file name");
    }

    Plugin plugin;
    if (!loadPlugin(plugin, pluginPath)) return 1;

    if (command == "formats") {
        const char* extension = nullptr;
        const char* description = nullptr;
        // The plug-in ends the list by returning something other than 1. The type is asked for
        // with a made-up file name, "x." and the extension.
        for (int i = 0; plugin.knownExtensions(i, &extension, &description) == 1; ++i) {
            const int type = plugin.type((std::string("x.") + extension).c_str());
            std::printf("%2d  %-11s %2d  %s\n", i, extension, type, description);
        }
        return 0;
    }
    if (command == "type") {
        // Goes through the same lookup as convert, so compression extensions and aliases count
        // here too.
        for (const std::string& f : files) std::printf("%s: %d\n", f.c_str(), qxcli::formatOfFileName(plugin, f));
        return 0;
    }

    if (!formatName.empty()) {
        options.format = formatOfName(plugin, formatName);
        if (options.format < 0) return usageError("--format: no format named " + formatName);
    }
    if (!options.outputDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.outputDir, ec);
        // The folder is tested rather than the result of create_directories, which is also false
        // when the folder was there already.
        if (!std::filesystem::is_directory(options.outputDir, ec)) {
            std::fprintf(stderr, "qxext: cannot make the folder %s\n", options.outputDir.c_str());
            return 1;
        }
        // Comes after the folder is made and before anything is converted, so a clash stops the
        // run with no output file touched.
        if (const std::string clash = checkOutputNames(options, files); !clash.empty()) return usageError(clash);
    }
    return convertCommand(plugin, options, files);
}
