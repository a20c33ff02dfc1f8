/*
 * Feeds list texts to the reader in mode 1 and compares what a host gets back: the text of each
 * structure, its name and the errors. Inputs come from a fixture or are built in memory beside the
 * values expected of them. The later tests shrink the output buffer, so that a text arrives in
 * several chunks, and check that the cuts change neither texts nor names, except where the
 * remainder of a cut line itself begins like a marker.
 */
#include "formats/list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/host_text.hpp"
#include "support/test_support.hpp"

namespace {

using qxtest::readText;

constexpr int kListMode = 1;

TEST(ListReader, PassesEmittedStructuresThroughByteForByte) {
    // The native text of two structures read from xyz, each behind a marker line.
    const std::string expected = qxtest::readFile(qxtest::dataPath("cvlist/two_molecules.expected"));
    const qxtest::ReadResult r = qxtest::readAll(qxtest::dataPath("cvlist/two_molecules.cvlist"), kListMode, 65536, 256, std::string_view(""));
    ASSERT_EQ(r.texts.size(), 2U);
    EXPECT_EQ(r.names, (std::vector<std::string>{"water one", "ammonia, pyramidal"}));
    EXPECT_EQ(r.texts[0].substr(0, 21), " SOPT MMFF\nwater one\n");
    EXPECT_EQ(qxtest::joined(r), expected);
    EXPECT_TRUE(r.errors.empty());
}

// The structures of a list, as the host receives them.
struct ListCase {
    const char* what;
    std::string text;
    std::vector<std::string> texts;
    std::vector<std::string> names;
};

// A line that begins with BEGINCOR starts a structure; the rest of that word is ignored, and the
// name is what follows it without the blanks at either end. A first non-blank line that is no
// marker gives no structures and no error.
TEST(ListReader, MarkersNamesAndBlankLines) {
    const std::string longLine = std::string(600, 'x') + "\n";
    const std::vector<ListCase> cases = {
        {"a first line that is not a marker", "header\nBEGINCORVANE x\nabc\n", {}, {}},
        {"the marker is compared in its case", "begincorvane a\nabc\n", {}, {}},
        {"no name keeps the default", "BEGINCORVANE\nabc\n", {"abc\n"}, {"Molecule 1"}},
        {"a name of several words", "BEGINCORVANE   many words  here \t\nabc\n", {"abc\n"}, {"many words  here"}},
        {"a name of one character", "BEGINCORVANE A\r\nl1\r\nl2\r\n", {"l1\r\nl2\r\n"}, {"A"}},
        {"blank lines before the first marker are skipped, later ones kept",
         "\n \t\nBEGINCORVANE a\nline\n\n\nBEGINCORVANE b\nx\n",
         {"line\n\n\n", "x\n"},
         {"a", "b"}},
        {"eight characters make a marker", "BEGINCORVANE a\nline\nBEGINCORXYZ other\nx\n", {"line\n", "x\n"},
         {"a", "other"}},
        {"a marker without text is passed over", "BEGINCORVANE a\nBEGINCORVANE b\nx\n", {"x\n"}, {"b"}},
        {"a line longer than 255 characters arrives whole", "BEGINCORVANE a\n" + longLine + "y",
         {longLine + "y"},
         {"a"}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        const qxtest::ReadResult r = readText(c.text, "cvlist", kListMode);
        EXPECT_EQ(r.texts, c.texts);
        EXPECT_EQ(r.names, c.names);
        EXPECT_TRUE(r.errors.empty());
    }
    // With a name size of 6 the 14-letter name is cut to five characters.
    const qxtest::ReadResult small = readText("BEGINCORVANE abcdefghijklmn\nx\n", "cvlist", kListMode, 65536, 6);
    EXPECT_EQ(small.names, (std::vector<std::string>{"abcde"}));
}

TEST(ListReader, ChunkedOutputEqualsOneChunkForEveryBufferSize) {
    // Three structures longer than the smallest buffer, with lines of many lengths, so that
    // some buffer size ends a chunk at every place, including just before a marker.
    std::string list;
    std::vector<std::string> texts;
    for (int s = 0; s < 3; ++s) {
        std::string text;
        for (int line = 0; text.size() < 900U + 150U * static_cast<unsigned>(s); ++line) {
            // Line lengths grow by 37: the first text has lines of 0, 37, 74 up to 259 characters
            // and, with its line ends, 1047 bytes.
            text += std::string(static_cast<std::size_t>((line * 37 + s * 11) % 300), static_cast<char>('a' + line % 26));
            text += line % 3 == 0 ? "\r\n" : "\n";
        }
        list += "BEGINCORVANE structure " + std::to_string(s + 1) + "\n" + text;
        texts.push_back(text);
    }
    const std::string path = qxtest::writeTempFile("chunks.cvlist", list);
    const qxtest::HostRead whole = qxtest::readLikeHost(path, kListMode);
    // The read with the default buffer must match the built texts first, because its names serve
    // as the reference for every size below.
    ASSERT_EQ(whole.texts, texts);
    // The sizes run from below the shortest text (1047 bytes) to above the longest (1223), so both
    // cut and uncut texts occur.
    for (int size = 768; size <= 1400; ++size) {
        const qxtest::HostRead r = qxtest::readLikeHost(path, kListMode, size);
        ASSERT_EQ(r.texts, texts) << "buffer size " << size;
        ASSERT_EQ(r.names, whole.names) << "buffer size " << size;
    }
}

TEST(ListReader, ARemainderThatBeginsLikeAMarkerStartsAStructure) {
    // The 768-byte buffer is full just before "BEGINCOR" in the middle of the fourth line.
    const std::string lines = std::string(199, 'p') + "\n" + std::string(199, 'q') + "\n" + std::string(199, 'r') + "\n";
    // Three lines of 200 bytes and these 167 make 767, one less than the buffer size, so the next
    // chunk starts at "BEGINCOR tail".
    const std::string cut = std::string(167, 's');
    const qxtest::ReadResult r =
        readText("BEGINCORVANE first\n" + lines + cut + "BEGINCOR tail\nlast\n", "cvlist", kListMode, 768);
    ASSERT_EQ(r.texts.size(), 2U);
    EXPECT_EQ(r.texts[0], lines + cut);
    EXPECT_EQ(r.texts[1], "last\n");
    EXPECT_EQ(r.names, (std::vector<std::string>{"first", "tail"}));
}

TEST(ListReader, NoInputCrashes) {
    const std::string base = qxtest::readFile(qxtest::dataPath("cvlist/two_molecules.cvlist"));
    // Nothing is compared: the test passes when each read returns. Even positions get a carriage
    // return and odd ones a B, and the prefixes start with the empty text.
    for (std::size_t cut = 0; cut < base.size(); cut += 7) {
        std::string mutated = base;
        mutated[cut] = cut % 2 == 0 ? '\r' : 'B';
        readText(base.substr(0, cut), "cvlist", kListMode, 768, 3);
        readText(mutated, "cvlist", kListMode, 768);
    }
}

}  // namespace
