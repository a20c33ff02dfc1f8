// The exports driven the way a careless host could drive them, for every format type and every
// output style: reading on after the end, no handle, no buffers, buffers of exactly 768 bytes,
// name buffers of 0 to 12 bytes, buffer sizes that change from call to call, the same file open
// twice at once, a file truncated or grown while it is read, and a pipe or an endless stream as
// the input. Nothing may crash or write past a buffer, and wherever the host's carelessness
// leaves the input the same, the structures must come out the same.
//
// Endless streams. Every format is read line by line, and a structure is complete only at a
// line that ends it, so an endless stream that never completes one keeps a reader inside its
// call. Where the format lets a reader stop, it stops:
//   - host lists (1) at the first line that is no structure marker (endless blank lines are
//     passed over, as blank lines before a marker are);
//   - MM3/MM4 input (8) after its fixed-width first line, each call (no atoms: an error);
//   - AMSOL/AMPAC input (11) after its one structure, at the first line that is no geometry
//     line (an endless line, as /dev/zero gives, has no end to reach);
//   - MacroModel (3) and Q-Chem input (5) hand out one structure per header line or per
//     "@@@", so a host that stops calling stops the reading.
// The other formats cannot stop on a stream that never completes a structure: mol2 and SDF
// records, CIF blocks, xyz and Z-matrix rows, archives and checkpoints (read to their end)
// and concatenated files end only where the format says. Those are read here from pipes that
// end, with a bound on the calls.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "formats/concatenated/concatenated_reader.hpp"
#include "formats/concatenated/property_parser.hpp"
#include "emit/sdf_emitter.hpp"
#include "host/host_loop.hpp"
#include "plugin/protocol.hpp"
#include "formats/qchem.hpp"
#include "structure/log.hpp"
#include "support/test_support.hpp"

namespace {

using qx::ImportHandle;

struct Fixture {
    int type;
    const char* path;
};

// One or two files of every format type.
constexpr Fixture kFixtures[] = {
    {1, "cvlist/two_molecules.cvlist"},  {2, "mol2/peers.mol2"},
    {3, "mmd/peers.mmd"},                {4, "cif/ase_two_blocks.cif"},
    {4, "cif/ccd_components.cif"},       {5, "qchem/opt_then_freq.in"},
    {5, "qchem/zmatrix_variables.in"},   {6, "xyz/three_frames.xyz"},
    {6, "xyz/line_ends.xyz"},            {7, "zmt/ethane_dummy.zmt"},
    {8, "mm3/two_jobs.mm3"},             {9, "cvipa/water_ammonia.cvipa"},
    {10, "sdf/peers_v2000.sdf"},         {10, "sdf/peers_v3000.sdf"},
    {11, "amsol/acetate.amsol"},         {12, "archive/water_rhf_sto3g.cvarc"},
    {13, "fchk/water_rhf_sto3g.fchk"},   {13, "fchk/ch2_uhf_631gs_cart.fchk"},
};

void quiet(const char*) {}

// Puts back the module-wide state of the readers that keep some between calls, so that every
// read of a file starts as the first read of the process does.
void resetModuleState() {
    qx::resetQchemMemory();
    qx::resetConcatenatedState();
    qx::resetPropertyParserState();
}

class CarelessHost : public ::testing::Test {
protected:
    // The SDF program line carries the time, and a minute may turn between two readings that
    // are compared: the clock is fixed.
    void SetUp() override {
        previous_ = qx::setLogCallback(&quiet);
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

constexpr char kGuard = '\x7f';
constexpr std::size_t kGuardBytes = 64;

// The host's side of the calls: buffers with guard bytes behind them, checked after every call.
class Host {
public:
    Host(int outSize, int nameLen) { resize(outSize, nameLen); }

    void resize(int outSize, int nameLen) {
        outSize_ = outSize;
        nameLen_ = nameLen;
        out_.assign(static_cast<std::size_t>(std::max(outSize, 0)) + kGuardBytes, kGuard);
        // The name buffer keeps its text when it changes size, as a host's would.
        std::string kept = name();
        name_.assign(static_cast<std::size_t>(std::max(nameLen, 0)) + kGuardBytes, kGuard);
        if (nameLen > 0) {
            kept.resize(std::min(kept.size(), static_cast<std::size_t>(nameLen - 1)));
            std::memcpy(name_.data(), kept.c_str(), kept.size() + 1);
        }
    }

    // A host that passes no name buffer at all, with this length.
    void dropNameBuffer(int nameLen) {
        nullName_ = true;
        nameLen_ = nameLen;
    }

    // The buffers of the next call.
    [[nodiscard]] qxhost::Buffers buffers() {
        return {out_.data(), outSize_, nullName_ ? nullptr : name_.data(), nameLen_};
    }

    // One call with these buffers, checked.
    int read(ImportHandle* h, const std::string& what) {
        const qxhost::Buffers b = buffers();
        return checkedRead(h, b.out, b.outSize, b.name, b.nameLen, what);
    }

    // A call with buffers handed out by buffers(), checked.
    int checkedRead(ImportHandle* h, char* out, int outSize, char* name, int nameLen, const std::string& what) {
        const int n = qx::genericRead(h, out, outSize, name, nameLen);
        check(n, what);
        return n;
    }

    // The text of the last call (a chunk or a message).
    [[nodiscard]] std::string text() const {
        return std::string(out_.data(), ::strnlen(out_.data(), static_cast<std::size_t>(std::max(outSize_, 0))));
    }
    // True once a call wrote past a buffer or answered against the protocol.
    [[nodiscard]] bool faulted() const noexcept { return faulted_; }

    [[nodiscard]] std::string name() const {
        if (nullName_ || nameLen_ <= 0 || name_.empty()) return {};
        return std::string(name_.data(), ::strnlen(name_.data(), static_cast<std::size_t>(nameLen_)));
    }

private:
    void check(int n, const std::string& what) {
        const auto fault = [&](const std::string& problem) {
            ADD_FAILURE() << what << ": " << problem;
            faulted_ = true;
        };
        for (std::size_t i = static_cast<std::size_t>(std::max(outSize_, 0)); i < out_.size(); ++i) {
            if (out_[i] != kGuard) {
                fault("write past outSize " + std::to_string(outSize_));
                out_[i] = kGuard;
            }
        }
        for (std::size_t i = nullName_ ? 0 : static_cast<std::size_t>(std::max(nameLen_, 0)); i < name_.size(); ++i) {
            if (name_[i] != kGuard) {
                fault("write past nameLen " + std::to_string(nameLen_));
                name_[i] = kGuard;
            }
        }
        const std::size_t length = outSize_ > 0 ? ::strnlen(out_.data(), static_cast<std::size_t>(outSize_)) : 0;
        if (n > 0 && (n >= outSize_ || length != static_cast<std::size_t>(n))) {
            fault("a chunk of " + std::to_string(n) + " bytes holds a C string of " + std::to_string(length));
        }
        if (n == -1 && outSize_ > 0 && length >= static_cast<std::size_t>(outSize_)) fault("a message without its NUL");
    }

    int outSize_ = 0;
    int nameLen_ = 0;
    bool nullName_ = false;
    bool faulted_ = false;
    std::vector<char> out_;
    std::vector<char> name_;
};

struct Transcript {
    std::vector<std::string> texts;   // every structure's text
    std::vector<std::string> errors;  // every message
    bool ended = false;               // the end of the file, or the host gave up
    long calls = 0;
};

// The host's read loop over one handle, one call per step, with the host's buffers of each
// call; a failed structure's text is dropped.
class Loop {
public:
    Loop(ImportHandle* h, Host& host, const std::string& what)
        : loop_(
              [&host, what](ImportHandle* handle, char* out, int outSize, char* name, int nameLen) {
                  return host.checkedRead(handle, out, outSize, name, nameLen, what);
              },
              h, [&host] { return host.buffers(); }, events()) {}
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // One call; false once the end is reached.
    bool step() {
        const bool more = loop_.step();
        t.calls = loop_.calls();
        t.ended = loop_.end() == qxhost::End::EndOfFile || loop_.end() == qxhost::End::GaveUp;
        return more;
    }

    Transcript t;

private:
    qxhost::Events events() {
        qxhost::Events e;
        e.chunk = [this](std::string_view chunk) { current_ += chunk; };
        e.structureEnd = [this](int, std::string_view) {
            t.texts.push_back(current_);
            current_.clear();
        };
        e.failure = [this](int, std::string_view message) {
            t.errors.emplace_back(message);
            current_.clear();
        };
        return e;
    }

    using Read = std::function<int(ImportHandle*, char*, int, char*, int)>;
    std::string current_;
    qxhost::ReadLoop<Read, ImportHandle*> loop_;
};

// Calls until the end or maxCalls; before each call, between(call) may change the buffers or
// the file.
Transcript drive(ImportHandle* h, Host& host, const std::string& what, long maxCalls = 400000,
                 const std::function<void(long)>& between = {}) {
    Loop loop(h, host, what);
    for (long call = 0; call < maxCalls; ++call) {
        if (between) between(call);
        if (!loop.step()) break;
    }
    return loop.t;
}

Transcript readFile(const std::string& path, int mode, int outSize, int nameLen, const std::string& what) {
    resetModuleState();
    ImportHandle* h = qx::genericOpen2(path.c_str(), mode);
    EXPECT_NE(h, nullptr) << what;
    if (h == nullptr) return {};
    Host host(outSize, nameLen);
    Transcript t = drive(h, host, what);
    qx::genericClose(h);
    EXPECT_TRUE(t.ended) << what;
    return t;
}

std::string label(const Fixture& f, int style) { return std::string(f.path) + " style " + std::to_string(style); }

int modeOf(const Fixture& f, int style) { return style * 1000 + f.type; }

TEST_F(CarelessHost, NoHandleNoBuffersAndNegativeSizes) {
    std::vector<char> out(1024, 'x');
    std::vector<char> name(64, 'y');
    EXPECT_EQ(qx::genericRead(nullptr, out.data(), 1024, name.data(), 64), 0);
    EXPECT_EQ(qx::genericRead(nullptr, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(out, std::vector<char>(1024, 'x'));
    EXPECT_EQ(name, std::vector<char>(64, 'y'));
    qx::genericClose(nullptr);
    EXPECT_EQ(qx::genericOpen(nullptr), nullptr);
    EXPECT_EQ(qx::genericOpen2(nullptr, 6), nullptr);
    EXPECT_EQ(qx::genericType(nullptr), 0);

    for (const Fixture& f : kFixtures) {
        const std::string path = qxtest::dataPath(f.path);
        for (const int style : {0, 1, 2}) {
            const std::string what = label(f, style);
            resetModuleState();
            ImportHandle* h = qx::genericOpen2(path.c_str(), modeOf(f, style));
            ASSERT_NE(h, nullptr) << what;
            // Refused calls change nothing: no output buffer, or one below 768 bytes (and
            // nothing at all is written into a buffer of no bytes).
            EXPECT_EQ(qx::genericRead(h, nullptr, 65536, name.data(), 64), -1) << what;
            for (const int size : {-1, 0, 1, 767}) {
                Host small(size, 64);
                EXPECT_EQ(small.read(h, what), -1) << what;
                if (size == 767) {
                    EXPECT_EQ(small.text(), "Internal Errror: buffer size (767) must be larger than 768") << what;
                }
            }
            EXPECT_EQ(h->input.structureCount, 0) << what;
            // No name buffer (null, or one of a negative length) reads as a buffer of no bytes.
            Host noName(1024, 0);
            noName.dropNameBuffer(64);
            const Transcript withoutName = drive(h, noName, what);
            qx::genericClose(h);
            const Transcript negative = readFile(path, modeOf(f, style), 1024, -7, what);
            const Transcript expected = readFile(path, modeOf(f, style), 1024, 0, what);
            EXPECT_EQ(withoutName.texts, expected.texts) << what;
            EXPECT_EQ(negative.texts, expected.texts) << what;
        }
    }
}

// The host reads every chunk and the name as C strings: a NUL byte in the input reaches it as a
// blank, in the text a list passes through as in the keywords and titles the emitters write.
TEST_F(CarelessHost, NulBytesReachTheHostAsBlanks) {
    using namespace std::string_literals;
    // (Not named nul.*: NUL is a device name on Windows, whatever the extension.)
    const std::string list = qxtest::writeTempFile("zero_bytes.cvlist", "BEGINCORVANE a\n x\0y\nENDCART\n"s);
    EXPECT_EQ(readFile(list, 1, 4096, 64, "list").texts, std::vector<std::string>{" x y\nENDCART\n"});
    const std::string input = qxtest::writeTempFile("zero_bytes.cvipa", " SOPT\0B3LYP\nti\0tle\n0 1\n 6 0 0 0\nENDCART\nENDINPUT\n"s);
    const Transcript t = readFile(input, 9, 4096, 64, "concatenated input");
    ASSERT_FALSE(t.texts.empty());
    EXPECT_EQ(t.texts[0].substr(0, 21), "  SOPT B3LYP \nti tle\n");
}

// Exactly 768 bytes and every name buffer of 0 to 12 bytes give the text of a large buffer of
// the same name length, and the calls after the end keep answering 0 without writing.
TEST_F(CarelessHost, SmallestBuffersShortNamesAndCallsAfterTheEnd) {
    for (const Fixture& f : kFixtures) {
        const std::string path = qxtest::dataPath(f.path);
        for (const int style : {0, 1, 2}) {
            for (int nameLen = 0; nameLen <= 12; ++nameLen) {
                const std::string what = label(f, style) + " nameLen " + std::to_string(nameLen);
                const Transcript whole = readFile(path, modeOf(f, style), 1 << 20, nameLen, what);
                EXPECT_FALSE(whole.texts.empty()) << what;
                resetModuleState();
                ImportHandle* h = qx::genericOpen2(path.c_str(), modeOf(f, style));
                ASSERT_NE(h, nullptr) << what;
                Host host(768, nameLen);
                const Transcript small = drive(h, host, what);
                EXPECT_TRUE(small.ended) << what;
                EXPECT_EQ(small.texts, whole.texts) << what;
                EXPECT_EQ(small.errors, whole.errors) << what;
                EXPECT_LT(host.name().size(), static_cast<std::size_t>(std::max(nameLen, 1))) << what;
                for (int k = 0; k < 25; ++k) EXPECT_EQ(host.read(h, what + " after the end"), 0);
                qx::genericClose(h);
            }
        }
    }
}

// A host that hands a different buffer size at every call gets the same structures.
TEST_F(CarelessHost, BufferSizesThatChangeFromCallToCall) {
    const int sizes[] = {768, 5000, 769, 65536, 1023, 768, 2048};
    for (const Fixture& f : kFixtures) {
        const std::string path = qxtest::dataPath(f.path);
        for (const int style : {0, 1, 2}) {
            const std::string what = label(f, style);
            const Transcript whole = readFile(path, modeOf(f, style), 1 << 20, 64, what);
            resetModuleState();
            ImportHandle* h = qx::genericOpen2(path.c_str(), modeOf(f, style));
            ASSERT_NE(h, nullptr) << what;
            Host host(768, 64);
            const Transcript changing =
                drive(h, host, what, 200000, [&](long call) { host.resize(sizes[static_cast<std::size_t>(call) % std::size(sizes)], 64); });
            qx::genericClose(h);
            EXPECT_TRUE(changing.ended) << what;
            EXPECT_EQ(changing.texts, whole.texts) << what;
        }
    }
}

// Two handles on one file, read call by call in turn, each give the file's structures. The
// concatenated reader keeps its place in module-wide state (the host reads one such file at a
// time), so two of its handles at once must only not fail.
TEST_F(CarelessHost, SameFileOpenTwiceAtOnce) {
    for (const Fixture& f : kFixtures) {
        const std::string path = qxtest::dataPath(f.path);
        for (const int style : {0, 1, 2}) {
            const std::string what = label(f, style);
            const Transcript whole = readFile(path, modeOf(f, style), 4096, 64, what);
            resetModuleState();
            ImportHandle* a = qx::genericOpen2(path.c_str(), modeOf(f, style));
            ImportHandle* b = qx::genericOpen2(path.c_str(), modeOf(f, style));
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            Host hostA(4096, 64);
            Host hostB(4096, 64);
            Loop first(a, hostA, what + " first handle");
            Loop second(b, hostB, what + " second handle");
            for (long call = 0; call < 400000; ++call) {
                const bool more = first.step();
                if (!second.step() && !more) break;
            }
            qx::genericClose(a);
            qx::genericClose(b);
            EXPECT_TRUE(first.t.ended && second.t.ended) << what;
            if (f.type == 9) continue;
            EXPECT_EQ(first.t.texts, whole.texts) << what;
            EXPECT_EQ(second.t.texts, whole.texts) << what;
        }
    }
}

// A file that shrinks, vanishes or grows under an open handle ends the reading, however far
// the reader had got; the calls stay bounded.
TEST_F(CarelessHost, FileTruncatedOrGrownWhileOpen) {
    for (const Fixture& f : kFixtures) {
        const std::string original = qxtest::readFile(qxtest::dataPath(f.path));
        // Large enough that the reader refills its buffer several times.
        std::string big;
        while (big.size() < 300000) big += original;
        for (const int style : {0, 1, 2}) {
            for (const int change : {0, 1, 2}) {
                const std::string what = label(f, style) + (change == 0 ? " truncated" : change == 1 ? " emptied" : " grown");
                const std::string path = qxtest::writeTempFile("changing", big);
                resetModuleState();
                ImportHandle* h = qx::genericOpen2(path.c_str(), modeOf(f, style));
                ASSERT_NE(h, nullptr) << what;
                Host host(768, 64);
                const Transcript t = drive(h, host, what, 400000, [&](long call) {
                    if (call != 3) return;
                    if (change == 0) std::filesystem::resize_file(path, big.size() / 3);
                    if (change == 1) std::filesystem::resize_file(path, 0);
                    if (change == 2) {
                        std::FILE* more = std::fopen(path.c_str(), "ab");
                        ASSERT_NE(more, nullptr);
                        std::fwrite(big.data(), 1, big.size(), more);
                        std::fclose(more);
                    }
                });
                qx::genericClose(h);
                EXPECT_TRUE(t.ended) << what << " after " << t.calls << " calls";
            }
        }
    }
}

// The rest reads FIFOs and runs calls in a child process with a time limit (mkfifo, fork,
// alarm): POSIX facilities that Windows lacks, so it is built where they exist.
#if !defined(_WIN32)

// A FIFO in a fresh folder, and a writer that feeds it from a thread.
class Fifo {
public:
    Fifo() : path_(qxtest::writeTempFile("unused", "")) {
        path_ = std::filesystem::path(path_).replace_filename("pipe").string();
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    }
    ~Fifo() {
        if (writer_.joinable()) writer_.join();
        std::filesystem::remove(path_);
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    // Writes content once, or again and again until the reading end is closed.
    void feed(std::string content, bool endless) {
        writer_ = std::thread([this, content = std::move(content), endless] {
            const int fd = ::open(path_.c_str(), O_WRONLY);
            if (fd < 0) return;
            do {
                std::size_t done = 0;
                while (done < content.size()) {
                    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
                    if (n <= 0) {
                        ::close(fd);
                        return;
                    }
                    done += static_cast<std::size_t>(n);
                }
            } while (endless);
            ::close(fd);
        });
    }

    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
    std::thread writer_;
};

// A pipe gives the same structures as the file it carries: no reader depends on seeking back
// further than its own buffer, and a checkpoint is copied aside to know its size.
TEST_F(CarelessHost, PipeGivesTheSameStructuresAsTheFile) {
    for (const Fixture& f : kFixtures) {
        const std::string path = qxtest::dataPath(f.path);
        for (const int style : {0, 1, 2}) {
            const std::string what = label(f, style) + " through a pipe";
            const Transcript file = readFile(path, modeOf(f, style), 4096, 64, what);
            Fifo fifo;
            fifo.feed(qxtest::readFile(path), false);
            const Transcript piped = readFile(fifo.path(), modeOf(f, style), 4096, 64, what);
            EXPECT_EQ(piped.texts, file.texts) << what;
            EXPECT_EQ(piped.errors, file.errors) << what;
        }
    }
    // A checkpoint that declares 90000 orbital entries and supplies 49: from the file, the
    // orbitals are not written (the file could not hold them); from a pipe neither, since the
    // pipe's contents are measured before the conversion.
    std::string hostile = qxtest::readFile(qxtest::dataPath("fchk/water_rhf_sto3g.fchk"));
    for (const char* header : {"Number of basis functions ", "Alpha Orbital Energies "}) {
        const std::size_t at = hostile.find(header);
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = hostile.find('\n', at);
        const std::size_t last = hostile.rfind(' ', end) + 1;
        hostile.replace(last, end - last, "300");
    }
    const std::string path = qxtest::writeTempFile("declared.fchk", hostile);
    const Transcript file = readFile(path, 13, 65536, 64, "declared orbitals");
    ASSERT_EQ(file.texts.size(), 1u);
    EXPECT_EQ(file.texts[0].find("WAVEFUNC"), std::string::npos);
    Fifo fifo;
    fifo.feed(hostile, false);
    const Transcript piped = readFile(fifo.path(), 13, 65536, 64, "declared orbitals through a pipe");
    EXPECT_EQ(piped.texts, file.texts);
}

// Runs body in a child process that must finish within the time limit: a reader that never
// returns from a call fails the test instead of hanging it.
void inChild(const std::string& what, const std::function<bool()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_IGN);
        ::alarm(120);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << what << ": " << (WTERMSIG(status) == SIGALRM ? "a call never returned" : "killed by a signal");
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 0) << what << ": writes past a buffer or no answer";
    }
}

// The calls of a child: guard bytes checked, no gtest assertions (they would not reach the
// parent). True when every call answered and nothing was written past a buffer.
bool boundedCalls(const std::string& path, int mode, long calls) {
    ImportHandle* h = qx::genericOpen2(path.c_str(), mode);
    if (h == nullptr) return false;
    std::vector<char> out(768 + kGuardBytes, kGuard);
    std::vector<char> name(12 + kGuardBytes, kGuard);
    name[0] = '\0';
    bool clean = true;
    for (long k = 0; k < calls; ++k) {
        const int n = qx::genericRead(h, out.data(), 768, name.data(), 12);
        if (n >= 768) clean = false;
        for (std::size_t i = 768; i < out.size(); ++i) clean = clean && out[i] == kGuard;
        for (std::size_t i = 12; i < name.size(); ++i) clean = clean && name[i] == kGuard;
    }
    qx::genericClose(h);
    return clean;
}

// Where the format lets a reader stop, every call on an endless stream returns.
TEST_F(CarelessHost, EndlessStreamsWhereTheFormatLetsAReaderStop) {
    struct Endless {
        int type;
        const char* pattern;  // repeated for ever; empty: /dev/zero
    };
    const Endless cases[] = {
        {1, ""},        {8, ""},        {1, "a b c\n"}, {8, "\n"},     {8, "a b c\n"},
        {11, "\n"},     {11, "a b c\n"}, {3, "a b c\n"}, {5, "@@@\n"},
    };
    for (const Endless& c : cases) {
        for (const int style : {0, 1, 2}) {
            const std::string what = "type " + std::to_string(c.type) + " style " + std::to_string(style) + " on " +
                                     (c.pattern[0] == '\0' ? std::string("/dev/zero") : std::string("'").append(c.pattern).append("' for ever"));
            const int mode = style * 1000 + c.type;
            inChild(what, [&] {
                if (c.pattern[0] == '\0') return boundedCalls("/dev/zero", mode, 200);
                Fifo fifo;
                fifo.feed(c.pattern, true);
                return boundedCalls(fifo.path(), mode, 200);
            });
        }
    }
}

// Every format on such streams cut off after half a megabyte: the reading ends when
// the stream does, within a bounded number of calls.
TEST_F(CarelessHost, StreamsThatEndAfterMegabytesOfNothing) {
    const std::string patterns[] = {std::string(1, '\0'), "\n", "a b c\n", "@<TRIPOS>MOLECULE\n"};
    for (int type = 1; type <= 13; ++type) {
        for (const std::string& pattern : patterns) {
            std::string content;
            while (content.size() < (512u << 10)) content += pattern;
            const std::string what = "type " + std::to_string(type) + " on 512 KB of '" + (pattern[0] == '\0' ? "\\0" : pattern) + "'";
            inChild(what, [&] {
                Fifo fifo;
                fifo.feed(content, false);
                ImportHandle* h = qx::genericOpen2(fifo.path().c_str(), type);
                if (h == nullptr) return false;
                Host host(768, 12);
                const Transcript t = drive(h, host, what, 1000000);
                qx::genericClose(h);
                return t.ended && !host.faulted();
            });
        }
    }
}

#endif  // !defined(_WIN32)

}  // namespace
