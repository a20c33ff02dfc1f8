#pragma once
// Shared helpers of the tests: fixture paths, temporary files, running a program through the
// platform's shell, reading a whole file through the read protocol the way the host does, and
// capturing what the log sink receives.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "structure/log.hpp"

namespace qxtest {

// xorshift64: the tests' repeatable stream of pseudo-random numbers (state must not be 0).
inline std::uint64_t nextRandom(std::uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

std::string dataPath(std::string_view relative);
std::string readFile(const std::string& path);
// Writes content into a fresh temporary folder under the given file name; returns the path.
std::string writeTempFile(std::string_view name, std::string_view content);

// A command line for the platform's shell (sh; cmd.exe on Windows): one word quoted as that
// shell reads it, and the device that drops what is written to it ("2>" + nullDevice()).
std::string shellWord(std::string_view word);
const char* nullDevice();

struct CommandRun {
    std::string output;  // standard output
    int status = -1;     // exit status; -1 when the program did not run to its end
};

// Runs a command line through the platform's shell and collects its standard output.
CommandRun runCommand(const std::string& command);
// What a program wrote to standard error, line by line: the Windows console's CR LF line ends
// read as LF (the converted text on standard output is binary and never has them changed).
std::string consoleText(std::string text);

// Puts back what the readers keep from one file for the next (the q-chem READ memory, the
// concatenated reader's and property parser's state), so that a read starts as the first read
// of the process does, whatever was read before.
void freshReaders();

struct ReadResult {
    std::vector<std::string> texts;   // the text of every structure, chunks concatenated
    std::vector<std::string> names;   // the name buffer after each structure
    std::vector<std::string> errors;  // every -1 message, in order
    std::vector<std::size_t> chunkCounts;
    bool opened = false;
};

// Opens path with GenericOpen2(mode) and reads it through the host's read loop (until the end
// of the file, or until it gives up after its failures in a row), with an output buffer of
// outSize bytes. Checks on the way that no call writes past a buffer and that no chunk ever
// exceeds its buffer.
ReadResult readAll(const std::string& path, int mode, int outSize = 65536, int nameLen = 256,
                   std::string_view initialName = {});

// The whole output of readAll, structures joined.
std::string joined(const ReadResult& r);

// Collects what the log sink receives while it lives.
class LogCapture {
public:
    LogCapture() : old_(qx::setLogCallback(&capture)) { active() = &lines; }
    ~LogCapture() {
        qx::setLogCallback(old_);
        active() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines;
    [[nodiscard]] std::string all() const {
        std::string s;
        for (const auto& l : lines) s += l;
        return s;
    }

private:
    static std::vector<std::string>*& active() {
        static std::vector<std::string>* target = nullptr;
        return target;
    }
    static void capture(const char* text) {
        if (active() != nullptr) active()->emplace_back(text);
    }
    qx::LogCallback old_;
};

}  // namespace qxtest
