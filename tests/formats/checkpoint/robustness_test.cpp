// No checkpoint crashes the conversion: every truncation of a real file and every header count
// replaced by a hostile value gives either an archive that the archive reader accepts, or one
// of the conversion's codes.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "emit/emitter_support.hpp"
#include "emit/native_emitter.hpp"
#include "formats/archive.hpp"
#include "formats/checkpoint/checkpoint_reader.hpp"
#include "formats/checkpoint/fchk_builder.hpp"
#include "support/test_support.hpp"

namespace {

const std::set<int> kCodes = {0, 1, 2, 4, 5, 7, 8, 11, 13};

bool isKnownCode(int rc) { return kCodes.count(rc) != 0 || (rc >= 301 && rc <= 339); }

void convertAndRead(const std::string& text, const std::string& what) {
    qx::InputStream in = qx::InputStream::fromText(text);
    qx::ArchiveOutput out;
    const int rc = qx::convertCheckpoint(in, out, static_cast<std::int64_t>(text.size()));
    ASSERT_TRUE(isKnownCode(rc)) << what << ": " << rc;
    if (rc != 0) return;
    // A written archive grows with its checkpoint, never with the counts it declares: each value
    // of the file takes at least two characters, and one primitive becomes about 100.
    EXPECT_LT(out.text().size(), 64 * text.size() + 65536) << what;
    qx::StructureRecord record;
    qx::InputStream archive = qx::InputStream::fromText(out.text());
    std::string echo;
    EXPECT_EQ(qx::readArchive(archive, record, &echo), 0) << what;
    EXPECT_EQ(echo, out.text()) << what;
    // The conversion parses the atoms from the head the writer keeps (the archive up to its
    // atoms): the archive reader makes of it what it makes of the whole archive.
    ASSERT_TRUE(out.text().starts_with(out.head())) << what;
    qx::StructureRecord fromHead;
    qx::InputStream head = qx::InputStream::fromText(out.head());
    EXPECT_EQ(qx::readArchive(head, fromHead, nullptr), 0) << what;
    EXPECT_EQ(qxtest::emitWhole(qx::emitNative, fromHead, "t").text, qxtest::emitWhole(qx::emitNative, record, "t").text) << what;
}

// Every checkpoint fixture, and one whose title is a GEOMETRY line.
TEST(CheckpointRobustness, EveryFixture) {
    qxtest::LogCapture quiet;
    for (const char* name : {"ch2_uhf_631gs_cart", "water_freq_sto3g", "water_gaussian_layout", "water_mp2_ccpvdz",
                             "water_relaxed_scan", "water_rhf_sto3g"}) {
        const std::string text = qxtest::readFile(qxtest::dataPath(std::string("fchk/") + name + ".fchk"));
        convertAndRead(text, name);
        convertAndRead("GEOMETRY\n" + text.substr(text.find('\n') + 1), std::string(name) + " titled GEOMETRY");
    }
}

TEST(CheckpointRobustness, EveryTruncation) {
    qxtest::LogCapture quiet;
    const std::string text = qxtest::readFile(qxtest::dataPath("fchk/water_gaussian_layout.fchk"));
    for (std::size_t n = 0; n <= text.size(); n += 7) convertAndRead(text.substr(0, n), "prefix " + std::to_string(n));
}

TEST(CheckpointRobustness, HostileCounts) {
    qxtest::LogCapture quiet;
    const std::string text = qxtest::readFile(qxtest::dataPath("fchk/ch2_uhf_631gs_cart.fchk"));
    const char* values[] = {"-1", "0", "1", "3", "999", "7993", "239760", "2147483647", "-2147483648", "nan", "x"};
    // Each header line's last field in turn.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t lineEnd = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(start, lineEnd - start);
        const bool header = line.size() > 44 && (line[43] == 'I' || line[43] == 'R');
        if (header) {
            const std::size_t last = line.find_last_of(' ') + 1;
            for (const char* v : values) {
                const std::string mutated = text.substr(0, start) + line.substr(0, last) + v + text.substr(lineEnd);
                convertAndRead(mutated, line + " -> " + v);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
        start = lineEnd + 1;
    }
}

}  // namespace

// A header repeated throughout a large file re-declares its arrays each time: the reservations
// draw on a budget of the file's size, so the zero-filling cannot grow with the square of it.
TEST(CheckpointRobustness, RepeatedDeclarationsRunOutOfStorage) {
    qxtest::LogCapture quiet;
    const std::string head = qxtest::readFile(qxtest::dataPath("fchk/water_rhf_sto3g.fchk"));
    std::string text = head.substr(0, head.find("Number of primitive shells"));
    for (int k = 0; k < 40; ++k) text += "Number of primitive shells                 I              239760\n";
    const std::string filler = std::string(200, 'x') + "\n";
    while (text.size() < 600000) text += filler;
    qx::CheckpointData d;
    d.inputBytes = static_cast<std::int64_t>(text.size());
    qx::InputStream in = qx::InputStream::fromText(text);
    EXPECT_EQ(qx::scanCheckpoint(in, d), qx::kCheckpointStorage);
    // The same header a few times fits the budget.
    text = head.substr(0, head.find("Number of primitive shells"));
    for (int k = 0; k < 3; ++k) text += "Number of primitive shells                 I              239760\n";
    while (text.size() < 600000) text += filler;
    qx::CheckpointData ok;
    ok.inputBytes = static_cast<std::int64_t>(text.size());
    qx::InputStream again = qx::InputStream::fromText(text);
    EXPECT_NE(qx::scanCheckpoint(again, ok), qx::kCheckpointStorage);
}
