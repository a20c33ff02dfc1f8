/*
 * Converts one input file to text through the plug-in, and sorts what the plug-in prints into
 * messages that name the file and structure. Converter::convert opens the input, settles the
 * format, opens a handle and lets qxhost::ReadLoop pull the text through a wrapped read call. The
 * loop's events pass chunks to a Sink, which picks the output stream or file, and count successes
 * and failures in the tally. Messages and the progress line share one error stream, so the line is
 * wiped before anything else is written there.
 */
#include "qxext/convert.hpp"

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/host_loop.hpp"
#include "qxext/format_aliases.hpp"
#include "qxext/input.hpp"

namespace qxcli {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale and bytes above 127 pass
// through untouched.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Cuts the folder off first, so a dot in a folder name does not count: "runs.d/file" gives an
// empty extension, "runs.d/a.b.SDF" gives "SDF". The result is a view into path and lives no
// longer than path's characters.
std::string_view extensionOf(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    return dot == std::string_view::npos ? std::string_view{} : base.substr(dot + 1);
}

std::string_view withoutLeadingBlankAndLineEnd(std::string_view message) {
    if (!message.empty() && message.front() == ' ') message.remove_prefix(1);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.remove_suffix(1);
    return message;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isBlankLine(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

void writeLine(std::FILE* err, const std::string& prefix, std::string_view text) {
    std::string line = prefix;
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), err);
}

}  // namespace

// Tries three lookups, and 0 means that none knew the name. For "Lig.SDF" the alias table is asked
// for "sdf", then the plug-in for the name as written, and last the plug-in for "x.sdf", which
// lets a lower-case extension match where the original spelling did not. Aliases come first and so
// override the plug-in.
int formatOfFileName(const Plugin& p, std::string_view name) {
    const std::string_view plain = formatName(name);
    const std::string_view given = extensionOf(plain);
    if (given.empty()) return 0;
    std::string ext(given);
    for (char& c : ext) c = lower(c);
    if (const int aliased = qxext::aliasedFormat(ext); aliased != 0) return aliased;
    if (const int exact = p.type(std::string(plain).c_str()); exact != 0) return exact;
    return p.type(("x." + ext).c_str());
}

const char* outputExtension(int style) { return style == 2 ? "sdf" : style == 1 ? "mol2" : "txt"; }

// Prefixes each line of captured output and drops blank ones. Unless verbose, it also drops DEBUG:
// messages with their continuation lines, so inDebug has to carry over from line to line: after
// "DEBUG: 'abc", a line "')" is dropped too, while "Warning" ends the message and is written.
void writeAttributed(std::string_view captured, const std::string& prefix, bool verbose, std::FILE* err) {
    bool inDebug = false;
    while (!captured.empty()) {
        const auto end = captured.find('\n');
        std::string_view line = captured.substr(0, end);
        // A last line without a newline is taken whole, and emptying captured then ends the loop.
        captured.remove_prefix(end == std::string_view::npos ? captured.size() : end + 1);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (isBlankLine(line)) {
            inDebug = false;
            continue;
        }
        // line[0] is safe to read below because empty lines were skipped above.
        if (line.starts_with("DEBUG:")) {
            inDebug = true;
        } else if (inDebug && (isLetter(line[0]) || line[0] == ' ' || line[0] == '\t')) {
            // A new message: a DEBUG: line's quoted text goes on only on lines that begin with
            // the rest of the quote (punctuation), never with a word or an indent.
            inDebug = false;
        }
        if (inDebug && !verbose) continue;
        writeLine(err, prefix, line);
    }
}

// ---- ProgressLine

ProgressLine::ProgressLine(bool enabled, std::FILE* err, std::int64_t totalBytes)
    : enabled_(enabled), err_(err), total_(totalBytes), start_(Clock::now()), last_(start_) {}

// Draws nothing in the first second, which also keeps seconds at 1 or more for the division. After
// that it redraws at most every 250 ms, or at once if the line was wiped. With 5,000,000 of
// 20,000,000 bytes read after 2 s it shows 2.5 MB/s and 25% read.
void ProgressLine::update(long structures, std::int64_t bytesRead) {
    if (!enabled_) return;
    const auto now = Clock::now();
    if (now - start_ < std::chrono::seconds(1)) return;
    if (shownLength_ != 0 && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::array<char, 160> text{};
    int n = 0;
    const double mbPerSecond = static_cast<double>(bytesRead) / 1e6 / seconds;
    if (total_ > 0) {
        const double percent = 100.0 * static_cast<double>(bytesRead < total_ ? bytesRead : total_) / static_cast<double>(total_);
        n = std::snprintf(text.data(), text.size(), "%ld structures, %.1f MB/s, %.0f%% read", structures, mbPerSecond, percent);
    } else {
        n = std::snprintf(text.data(), text.size(), "%ld structures, %.1f MB/s", structures, mbPerSecond);
    }
    if (n <= 0) return;
    std::string line = "\r";
    line.append(text.data(), static_cast<std::size_t>(n));
    const std::size_t length = static_cast<std::size_t>(n);
    // The carriage return does not erase, so a shorter text is padded with blanks over the tail of
    // the longer one before it.
    if (length < shownLength_) line.append(shownLength_ - length, ' ');
    shownLength_ = length;
    std::fwrite(line.data(), 1, line.size(), err_);
    std::fflush(err_);
}

// Leaves the cursor at the start of an empty line, ready for a message. Clearing shownLength_
// makes a second call do nothing.
void ProgressLine::wipe() {
    if (shownLength_ == 0) return;
    std::string line = "\r";
    line.append(shownLength_, ' ');
    line.push_back('\r');
    std::fwrite(line.data(), 1, line.size(), err_);
    std::fflush(err_);
    shownLength_ = 0;
}

// ---- Converter

namespace {

// Where the text of a file goes: the stream given, the file's own output under -O, or one file
// per structure with --split.
class Sink {
public:
    // options and given are kept as references, so both must outlive the Sink.
    Sink(const ConvertOptions& options, std::FILE* out, std::string base, std::FILE* err, const std::string& given)
        : options_(options), out_(out), base_(std::move(base)), err_(err), given_(given) {}
    ~Sink() { closeFile(); }

    // With --split there is nothing to open yet, since the file names need structure numbers;
    // write() opens those files as text arrives.
    bool begin() {
        if (options_.outputDir.empty() || options_.split) return true;
        return openFile(base_ + "." + outputExtension(options_.style));
    }
    void write(int structure, std::string_view text) {
        // The first chunk of a structure opens its file: base "lig", structure 7 and style 2 give
        // "lig_0007.sdf". Once an open or a close has failed, broken_ stops further split files
        // from being opened, and their text is dropped because target() is null.
        if (options_.split && file_ == nullptr && !broken_) {
            std::array<char, 16> number{};
            std::snprintf(number.data(), number.size(), "_%04d.", structure);
            openFile(base_ + number.data() + outputExtension(options_.style));
        }
        std::FILE* to = target();
        if (to != nullptr) std::fwrite(text.data(), 1, text.size(), to);
    }
    void structureEnd() {
        // The $$$$ line ends an SDF record, so it must be written before the split file is closed.
        if (options_.style == 2) write(0, "$$$$\n");
        if (options_.split) closeFile();
    }
    // False when writing an output file failed.
    bool finish() {
        closeFile();
        return !broken_;
    }

private:
    std::FILE* target() const { return options_.outputDir.empty() ? out_ : file_; }
    bool openFile(const std::string& name) {
        const std::filesystem::path path = std::filesystem::path(options_.outputDir) / name;
        file_ = std::fopen(path.string().c_str(), "wb");
        if (file_ == nullptr) {
            std::fprintf(err_, "%s: cannot write %s\n", given_.c_str(), path.string().c_str());
            broken_ = true;
        } else {
            fileBuffer_.resize(1 << 16);
            // setvbuf has to come before the first write, and the buffer must stay in place until
            // fclose. The destructor closes the file in its body, before fileBuffer_ is destroyed.
            std::setvbuf(file_, fileBuffer_.data(), _IOFBF, fileBuffer_.size());
        }
        return file_ != nullptr;
    }
    void closeFile() {
        if (file_ == nullptr) return;
        // Buffered text may reach the disk only here, so a full disk can first show up in the
        // flush or the close; ferror also catches writes that failed earlier.
        if (std::fflush(file_) != 0 || std::ferror(file_)) broken_ = true;
        if (std::fclose(file_) != 0) broken_ = true;
        file_ = nullptr;
    }
    const ConvertOptions& options_;
    std::FILE* out_;
    std::string base_;
    std::FILE* err_;
    const std::string& given_;
    std::FILE* file_ = nullptr;
    std::vector<char> fileBuffer_;  // file_'s, until it is closed
    bool broken_ = false;
};

}  // namespace

FileTally Converter::convert(const std::string& given, std::FILE* out, std::FILE* err, ProgressLine* line,
                             const std::function<void(long, std::int64_t)>& progress) {
    FileTally tally;
    // For this function's own messages; wiping first keeps them from being appended to the
    // progress text.
    const auto say = [&](const std::string& text) {
        if (line != nullptr) line->wipe();
        std::fputs(text.c_str(), err);
    };
    // Between calls only what came through stdio; what reached the descriptors otherwise is
    // taken when the file opens and closes.
    const auto sayCaptured = [&](int structure, bool withFile = true) {
        const std::string captured = capture_.take(withFile);
        if (captured.empty()) return;
        if (line != nullptr) line->wipe();
        const std::string prefix = structure > 0 ? given + ": structure " + std::to_string(structure) + ": " : given + ": ";
        writeAttributed(captured, prefix, options_.verbose, err);
    };

    OpenedInput input;
    std::string why;
    if (!openInput(given, input, why)) {
        say(given + ": cannot open: " + why + "\n");
        tally.failed = 1;
        return tally;
    }
    tally.bytes = input.size;
    if (given == "-" && line != nullptr) line->addToTotal(input.size);
    const int format = options_.format != 0 ? options_.format : formatOfFileName(p_, given);
    if (format == 0) {
        say(given + ": cannot open: the extension names no known format (see qxext formats, or use --format)\n");
        tally.failed = 1;
        return tally;
    }

    ReadPosition position;
    if (progress) position.beforeOpen(input.path);
    // Packs three settings into decimal places: style 2, option 1 and format 12 give 2112. They
    // stay apart only while format is below 100 and option below 10.
    const int mode = options_.style * 1000 + options_.option * 100 + format;
    void* handle = p_.open2(input.path.c_str(), mode);
    // Taken before the handle is checked, so the plug-in's own explanation appears ahead of the
    // general message.
    sayCaptured(0);
    if (handle == nullptr) {
        say(given + ": cannot open the file\n");
        tally.failed = 1;
        return tally;
    }
    if (progress) position.afterOpen();

    Sink sink(options_, out, given == "-" ? std::string("stdin") : baseName(given), err, given);
    // begin() has already reported the reason; the handle is open by now and must be closed on
    // this path too.
    if (!sink.begin()) {
        p_.close(handle);
        sayCaptured(0);
        tally.failed = 1;
        return tally;
    }

    std::vector<char> buffer(static_cast<std::size_t>(options_.buffer));
    std::array<char, 256> name{};
    // The name the host hands in: the file's, none for standard input.
    if (given != "-") std::snprintf(name.data(), name.size(), "%s", baseName(given).c_str());

    // The structure each call belongs to, counted as the loop counts: a call that begins or
    // fails a structure belongs to the next one.
    int structure = 0;
    bool inStructure = false;
    const auto read = [&](void* h, char* outBuf, int outSize, char* nameBuf, int nameLen) {
        const int n = p_.read(h, outBuf, outSize, nameBuf, nameLen);
        // Return values 500, 300, 0, -1, 200 belong to structures 1, 1, 1, 2, 3: a positive value
        // keeps the structure open, and zero or a negative one ends it. The count must be brought
        // up to date before the captured messages are taken, since they are labelled with it, and
        // the chunk event names split files by it.
        if (n != 0 && !inStructure) ++structure;
        inStructure = n > 0;
        sayCaptured(structure, false);
        if (progress) {
            const std::int64_t at = position.position();
            std::int64_t bytes = 0;
            // Scales the position in the file the plug-in reads to the size of the input as given:
            // with size 10,000,000, plainSize 40,000,000 and position 20,000,000, bytes is
            // 5,000,000. An unknown position (-1) leaves it at 0, and the clamp keeps it from
            // passing input.size.
            if (at > 0 && input.plainSize > 0) {
                bytes = static_cast<std::int64_t>(static_cast<double>(input.size) *
                                                  (static_cast<double>(at < input.plainSize ? at : input.plainSize) /
                                                   static_cast<double>(input.plainSize)));
            }
            progress(tally.structures, bytes);
        }
        return n;
    };

    qxhost::Events events;
    events.chunk = [&](std::string_view chunk) { sink.write(structure, chunk); };
    events.structureEnd = [&](int, std::string_view structureName) {
        sink.structureEnd();
        if (options_.verbose) {
            if (line != nullptr) line->wipe();
            // The name is a view and need not end in a null byte, hence the explicit length.
            std::fprintf(err, "%.*s\n", static_cast<int>(structureName.size()), structureName.data());
        }
        ++tally.structures;
    };
    events.failure = [&](int number, std::string_view message) {
        const std::string_view text = withoutLeadingBlankAndLineEnd(message);
        say(given + ": structure " + std::to_string(number) + ": " + std::string(text) + "\n");
        ++tally.failed;
    };

    const qxhost::Buffers buffers{buffer.data(), options_.buffer, name.data(), static_cast<int>(name.size())};
    qxhost::ReadLoop loop(read, handle, buffers, std::move(events));
    // Giving up adds a message only; the tally keeps what the events have counted, and the closing
    // steps below still run.
    if (loop.run() == qxhost::End::GaveUp) {
        say(given + ": giving up after " + std::to_string(loop.failuresInARow()) + " failures in a row\n");
    }
    // Closing comes before the last take, so that whatever the plug-in prints while closing is
    // still reported under this file.
    p_.close(handle);
    sayCaptured(0);
    // A failed write counts as one failure for the whole file; structures already counted as
    // converted stay counted.
    if (!sink.finish()) ++tally.failed;
    return tally;
}

}  // namespace qxcli
