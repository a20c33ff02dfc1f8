/*
 * Gives the tests their files, child processes and a checked way to run the reader. Files written
 * here go under one folder per process, which a static object removes at exit. The central path
 * opens a file, drives the host's read loop over guarded buffers and gathers the loop's events
 * into one result, so a test compares plain strings. Reader state outlives a single read, so a
 * test that needs a fresh start calls the reset helper before it reads.
 */
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "formats/concatenated/concatenated_reader.hpp"
#include "formats/concatenated/property_parser.hpp"
#include "formats/qchem.hpp"
#include "host/host_loop.hpp"
#include "plugin/protocol.hpp"

namespace qxtest {

std::string dataPath(std::string_view relative) { return std::string(QX_TEST_DATA_DIR) + "/" + std::string(relative); }

std::string readFile(const std::string& path) {
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
    // string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {
// The folder of a test process's files, made when the process starts and removed when it ends
// (not by a child it forks, which may leave through the same destructors).
class ProcessFolder {
public:
    ProcessFolder()
        : owner_(::getpid()),
          path_(std::filesystem::temp_directory_path() / ("qx_test_" + std::to_string(owner_))) {}
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;
    ~ProcessFolder() {
        if (::getpid() != owner_) return;
        // With an error code the removal reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

private:
    // Must stay declared before path_: members are initialised in this order, and the path is
    // built from owner_.
    decltype(::getpid()) owner_;
    std::filesystem::path path_;
};
const ProcessFolder gFolder;
}  // namespace

std::string writeTempFile(std::string_view name, std::string_view content) {
    static std::atomic<int> counter{0};
    // A numbered subfolder per call keeps the file name exactly as asked and lets names repeat:
    // two calls with "a.cif" give 0/a.cif and 1/a.cif. The process folder itself first appears on
    // disk with the first call.
    const auto dir = gFolder.path() / std::to_string(counter++);
    std::filesystem::create_directories(dir);
    const auto path = dir / std::string(name);
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return path.string();
}

std::string shellWord(std::string_view word) {
#if defined(_WIN32)
    return std::string(1, '"').append(word).append(1, '"');
#else
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

const char* nullDevice() {
#if defined(_WIN32)
    return "NUL";
#else
    return "/dev/null";
#endif
}

CommandRun runCommand(const std::string& command) {
    CommandRun run;
    // Flushes every output stream first, so text still buffered here comes out before the child's.
    std::fflush(nullptr);
#if defined(_WIN32)
    // cmd.exe /c takes away the first and the last quote of a line that begins with one, so the
    // line goes in quotes of its own; the exit status comes back as it is.
    std::FILE* pipe = ::_popen(("\"" + command + "\"").c_str(), "rb");
#else
    std::FILE* pipe = ::popen(command.c_str(), "r");
#endif
    if (pipe == nullptr) return run;
    char buffer[4096];
    // Reads to the end before closing, so a child with much output is not left blocked on a full
    // pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
#if defined(_WIN32)
    run.status = ::_pclose(pipe);
#else
    const int status = ::pclose(pipe);
    // Exit code 3 gives 3; a child ended by a signal has no exit code and gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return run;
}

std::string consoleText(std::string text) {
#if defined(_WIN32)
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lines += text[i];
    }
    return lines;
#else
    return text;
#endif
}

void freshReaders() {
    qx::resetQchemMemory();
    qx::resetConcatenatedState();
    qx::resetPropertyParserState();
}

namespace {

// Guard bytes after the buffers catch any write past outSize or nameLen.
constexpr char kGuard = '\x7f';
constexpr std::size_t kGuardBytes = 64;

void expectGuardsKept(const std::vector<char>& buffer, int size, std::string_view what, const std::string& path) {
    // A size below 0 counts as 0, so the whole buffer must then be untouched.
    for (std::size_t i = static_cast<std::size_t>(std::max(size, 0)); i < buffer.size(); ++i) {
        if (buffer[i] != kGuard) {
            ADD_FAILURE() << "write past " << what << " " << size << " in " << path;
            return;
        }
    }
}

}  // namespace

ReadResult readAll(const std::string& path, int mode, int outSize, int nameLen, std::string_view initialName) {
    ReadResult r;
    qx::ImportHandle* h = qx::genericOpen2(path.c_str(), mode);
    if (h == nullptr) return r;
    r.opened = true;
    std::vector<char> out(static_cast<std::size_t>(outSize) + kGuardBytes, kGuard);
    std::vector<char> name(static_cast<std::size_t>(nameLen) + kGuardBytes, kGuard);
    if (nameLen > 0) {
        // Leaves room for the NUL: with nameLen 8, "Molecule 1" is cut to "Molecul".
        const std::size_t n = std::min(initialName.size(), static_cast<std::size_t>(nameLen - 1));
        if (n != 0) std::memcpy(name.data(), initialName.data(), n);
        name[n] = '\0';
    }
    // Every call is checked: nothing written past a buffer, and a chunk is a C string shorter
    // than its buffer.
    const auto checkedRead = [&](qx::ImportHandle* handle, char* outBuf, int size, char* nameBuf, int length) {
        const int n = qx::genericRead(handle, outBuf, size, nameBuf, length);
        expectGuardsKept(out, outSize, "outSize", path);
        expectGuardsKept(name, nameLen, "nameLen", path);
        // Zero and negative results carry no chunk to check and go to the loop as they are.
        if (n > 0) {
            EXPECT_LT(n, outSize);
            EXPECT_EQ(std::strlen(out.data()), static_cast<std::size_t>(n));
        }
        return n;
    };
    std::string current;
    std::size_t chunks = 0;
    qxhost::Events events;
    events.chunk = [&](std::string_view chunk) {
        current.append(chunk);
        ++chunks;
    };
    events.structureEnd = [&](int, std::string_view structureName) {
        // Chunks gather in current until the structure ends, so texts, names and chunkCounts share
        // one index. Text with no structure end after it is not kept.
        r.texts.push_back(current);
        r.names.emplace_back(structureName);
        r.chunkCounts.push_back(chunks);
        current.clear();
        chunks = 0;
    };
    events.failure = [&](int, std::string_view message) { r.errors.emplace_back(message); };
    const qxhost::Buffers buffers{out.data(), outSize, name.data(), nameLen};
    qxhost::ReadLoop loop(checkedRead, h, buffers, std::move(events), 10000000);
    loop.run();
    qx::genericClose(h);
    return r;
}

std::string joined(const ReadResult& r) {
    std::string s;
    for (const auto& t : r.texts) s += t;
    return s;
}

}  // namespace qxtest
