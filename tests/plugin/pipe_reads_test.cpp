// A host may hand the plug-in a FIFO instead of a file. Whatever a reader reads ahead and goes
// back over must then come back from the stream's bookmark, since a pipe cannot seek: read
// through a FIFO, every input gives the same structures, names and errors as the file does.

#include <gtest/gtest.h>

// FIFOs are a POSIX facility (mkfifo, SIGPIPE): Windows has no named file that is a pipe, so
// these tests are built where FIFOs exist.
#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "emit/sdf_emitter.hpp"
#include "formats/concatenated/concatenated_reader.hpp"
#include "formats/concatenated/property_parser.hpp"
#include "formats/qchem.hpp"
#include "structure/log.hpp"
#include "support/test_support.hpp"
#include "text/input_stream.hpp"

namespace {

void quiet(const char*) {}

void resetModuleState() {
    qx::resetQchemMemory();
    qx::resetConcatenatedState();
    qx::resetPropertyParserState();
}

class PipeReads : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = qx::setLogCallback(&quiet);
        // A reader that stops before the end closes the pipe under its writer.
        std::signal(SIGPIPE, SIG_IGN);
        qx::setSdfClock([] { return qx::SdfTimestamp{6, 14, 2024, 15, 30}; });
        resetModuleState();
    }
    void TearDown() override {
        qx::setLogCallback(previous_);
        qx::setSdfClock(nullptr);
        resetModuleState();
    }

private:
    qx::LogCallback previous_ = nullptr;
};

// A FIFO in a fresh folder, fed content once by a writer thread.
class Fifo {
public:
    explicit Fifo(std::string content) : path_(qxtest::writeTempFile("unused", "")) {
        path_ = std::filesystem::path(path_).replace_filename("pipe").string();
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
        writer_ = std::thread([this, content = std::move(content)] {
            const int fd = ::open(path_.c_str(), O_WRONLY);
            if (fd < 0) return;
            std::size_t done = 0;
            while (done < content.size()) {
                const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
    }
    ~Fifo() {
        writer_.join();
        std::filesystem::remove(path_);
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
    std::thread writer_;
};

// Reads path, then the same bytes through a FIFO, each from the module's load-time state.
struct FileAndPipe {
    qxtest::ReadResult file;
    qxtest::ReadResult pipe;
    int fileAtomCount = 0;  // the atom count the property parser learned
    int pipeAtomCount = 0;
};

FileAndPipe readBoth(const std::string& path, int mode) {
    FileAndPipe r;
    resetModuleState();
    r.file = qxtest::readAll(path, mode);
    r.fileAtomCount = qx::knownAtomCount();
    resetModuleState();
    Fifo fifo(qxtest::readFile(path));
    r.pipe = qxtest::readAll(fifo.path(), mode);
    r.pipeAtomCount = qx::knownAtomCount();
    return r;
}

void expectSame(const FileAndPipe& r, const std::string& what) {
    EXPECT_EQ(r.pipe.opened, r.file.opened) << what;
    EXPECT_EQ(r.pipe.texts, r.file.texts) << what;
    EXPECT_EQ(r.pipe.names, r.file.names) << what;
    EXPECT_EQ(r.pipe.errors, r.file.errors) << what;
    EXPECT_EQ(r.pipeAtomCount, r.fileAtomCount) << what;
}

// ---- Generated concatenated files whose look-ahead crosses the stream's buffer ----

constexpr std::size_t kBuffer = 1 << 16;

std::string inputSection(const std::string& title, std::size_t commentLines) {
    std::string s = " SOPT MMFF\n" + title + "\n0 1\n";
    s += " 8   0.000000000   0.000000000   0.117000000\n";
    s += " 1   0.000000000   0.757000000  -0.467000000\n";
    s += " 1   0.000000000  -0.757000000  -0.467000000\n";
    s += "ENDCART\nBEGINCOMMENTS\n";
    for (std::size_t i = 0; i < commentLines; ++i) s += " a comment line\n";
    s += "ENDCOMMENTS\nENDINPUT\n";
    return s;
}

std::string originalCoordinates() {
    return "PROP VALUE ORIGINAL_COORDS BYATOM 3\n"
           "   0.000000000   0.000000000   0.120000000\n"
           "   0.000000000   0.750000000  -0.470000000\n"
           "   0.000000000  -0.750000000  -0.470000000\n"
           "END\n"
           "PROP VALUE ORIGINAL_ATOM_COUNT = 3\n";
}

// chelpValues > 0 adds a CHELP block of that many values, read ahead to count them: no entry
// before it gave the atom count.
std::string propertySection(std::size_t chelpValues) {
    std::string s = "BEGINPROPARC\n properties\n";
    if (chelpValues > 0) {
        s += "PROP STRING METHOD = \"RHF/STO-3G\"\nCHELP\n";
        for (std::size_t i = 0; i < chelpValues; ++i) s += "  -0.123456\n";
    }
    s += originalCoordinates();
    s += "ENDPROPARC\n";
    return s;
}

std::string archiveSection() {
    return "External program: converted archive file\n"
           "Generated for a test\n"
           "   3   7   5  15   0   1   7   0 RHF      STO-3G          NOOPT\n"
           "GEOMETRY\n"
           "  8     0.0000000     0.0000000     0.2225908\n"
           "  1     0.0000000     1.4275993    -0.8903653\n"
           "  1     0.0000000    -1.4275993    -0.8903653\n"
           "ENDARCH\n";
}

// Comment lines that put the end of the input section `before` bytes ahead of the buffer's end.
std::string inputEndingBefore(std::size_t before) {
    const std::size_t line = std::string(" a comment line\n").size();
    const std::size_t bare = inputSection("water", 0).size();
    std::size_t lines = (kBuffer - before - bare) / line;
    std::string s = inputSection("water", lines);
    // Pad the title line to land exactly.
    const std::size_t short_ = kBuffer - before - s.size();
    return inputSection("water" + std::string(short_, ' '), lines);
}

struct GeneratedCase {
    const char* what;
    int mode;
    std::string content;
    int countedAhead;  // the values of a CHELP block, counted ahead; -1 without one
};

std::vector<GeneratedCase> generatedCases() {
    std::vector<GeneratedCase> cases;
    // The property section's first line, read to see whether the file goes on, starts ahead of
    // the buffer's end and ends behind it.
    for (const std::size_t before : {1u, 5u, 12u}) {
        const std::string text = inputEndingBefore(before) + propertySection(0) + archiveSection() +
                                 inputSection("second", 2) + propertySection(0) + archiveSection();
        EXPECT_EQ(text.compare(kBuffer - before, 12, "BEGINPROPARC"), 0);
        for (const int mode : {9, 109}) {
            cases.push_back({"property section across the buffer", mode, text, -1});
        }
    }
    // The archive section's first line the same way.
    for (const std::size_t before : {1u, 20u}) {
        std::string text = inputSection("water", 2) + propertySection(0);
        const std::string pad = "PROP VALUE PAD = 1\n";
        while (text.size() + pad.size() + std::string("ENDPROPARC\n").size() + before <= kBuffer) {
            text.insert(text.size() - std::string("ENDPROPARC\n").size(), pad);
        }
        const std::size_t gap = kBuffer - before - text.size();
        text.insert(text.size() - std::string("ENDPROPARC\n").size(), std::string(gap - 1, ' ') + "\n");
        EXPECT_EQ(text.size(), kBuffer - before);
        text += archiveSection();
        cases.push_back({"archive section across the buffer", 109, text, -1});
    }
    // A CHELP block counted ahead over more than the buffer, and over more than a bookmark keeps
    // in memory.
    for (const std::size_t values : {std::size_t{8000}, qx::InputStream::kRetainLimit / 12 + 1000}) {
        const std::string text = inputSection("charged", 2) + propertySection(values) + archiveSection();
        for (const int mode : {9, 109}) {
            cases.push_back({"CHELP block longer than the buffer", mode, text, static_cast<int>(values)});
        }
    }
    return cases;
}

TEST_F(PipeReads, LookAheadAcrossTheBufferComesBackFromAPipe) {
    for (const GeneratedCase& c : generatedCases()) {
        const std::string what = std::string(c.what) + ", mode " + std::to_string(c.mode) + ", " + std::to_string(c.content.size()) + " bytes";
        const std::string path = qxtest::writeTempFile("generated.cvipa", c.content);
        const FileAndPipe r = readBoth(path, c.mode);
        ASSERT_TRUE(r.file.opened) << what;
        // The file itself reads every structure: with option 1 the [ORIG] one among them.
        EXPECT_GE(r.file.texts.size(), 1u) << what;
        if (c.mode == 109) {
            bool original = false;
            for (const std::string& n : r.file.names) original = original || n.find("[ORIG]") != std::string::npos;
            EXPECT_TRUE(original) << what;
        }
        if (c.countedAhead > 0) {
            EXPECT_EQ(r.fileAtomCount, c.countedAhead) << what;
        }
        expectSame(r, what);
    }
}

// ---- Every fixture as every type ----

std::vector<std::string> allFixtures() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(qxtest::dataPath(""))) {
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST_F(PipeReads, EveryFixtureAsEveryTypeReadsTheSameFromAPipe) {
    const std::vector<std::string> fixtures = allFixtures();
    ASSERT_GT(fixtures.size(), 50u);
    for (const std::string& path : fixtures) {
        for (int mode = 1; mode <= 13; ++mode) {
            expectSame(readBoth(path, mode), path + " as type " + std::to_string(mode));
        }
        expectSame(readBoth(path, 109), path + " as type 9, option 1");
    }
}

}  // namespace

#endif  // !defined(_WIN32)
