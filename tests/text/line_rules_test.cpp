// The line rules the readers depend on, one table of inputs read under each rule: where a long
// line ends up (split into pieces, or cut with its rest skipped), which bytes end a line (CR,
// CRLF, LF CR, a lone CR, FF), whether a NUL byte survives, whether trailing white space stays,
// and what the end of the input does to an empty last line or a line without its line end.
// Every rule here keeps 4 characters, so the lengths around that limit are all tried.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/field_scanner.hpp"
#include "text/input_lines.hpp"
#include "text/line_reader.hpp"
#include "text/line_scan.hpp"
#include "text/strings.hpp"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

using ReadOne = std::function<bool(qx::InputStream&, std::string&)>;

struct Rule {
    const char* name;
    ReadOne read;
    qx::LinePolicy policy;
};

// Each rule at a limit of 4 characters.
const std::vector<Rule>& rules() {
    static const std::vector<Rule> r = {
        // Pieces of 4 characters, line ends turned into one "\n" (buffer size 6: 4, "\n", NUL).
        {"input pieces", [](qx::InputStream& in, std::string& line) { return qx::readInputLine(line, 6, in); },
         qx::kInputPieces.withLimit(4)},
        // 4 characters and "\n", the rest of a long line skipped, NUL read as a blank.
        {"cut lines", [](qx::InputStream& in, std::string& line) { return qx::readLineCut(line, 6, in); },
         qx::kCutLines.withLimit(4)},
        // 4 characters without the line end, the rest of a long line skipped.
        {"whole lines", [](qx::InputStream& in, std::string& line) { return qx::readWholeLine(in, line, 4); },
         qx::kWholeLines.withLimit(4)},
        // Pieces of 4 bytes as the input holds them, line end included: only LF ends a line. The
        // MM3 first line and the archive header lines follow this rule at 255 bytes.
        {"raw pieces", [](qx::InputStream& in, std::string& line) { return qx::hostfile::readRawLine(line, 5, in); },
         qx::kRawPieces.withLimit(4)},
    };
    return r;
}

struct Case {
    const char* what;
    std::string_view input;
    // The lines under each rule, in the order of rules().
    std::vector<std::string> pieces, cut, whole, raw;
};

std::vector<std::string> readAll(const ReadOne& read, std::string_view input) {
    qx::InputStream in = qx::InputStream::fromText(input);
    std::vector<std::string> lines;
    std::string line = "stale";
    int guard = 0;
    while (read(in, line) && ++guard < 1000000) lines.push_back(line);
    EXPECT_TRUE(line.empty()) << "a failed read leaves the line empty";
    return lines;
}

std::vector<std::string> readAll(const qx::LinePolicy& policy, std::string_view input) {
    return readAll([&](qx::InputStream& in, std::string& line) { return qx::readLine(in, line, policy); }, input);
}

TEST(LineRules, EachRuleOnTheSameInputs) {
    const std::vector<Case> cases = {
        {"short line", "abc\n", {"abc\n"}, {"abc\n"}, {"abc"}, {"abc\n"}},
        // At the limit: a piece is full before its line end is seen; a cut line is not cut.
        {"exactly at the limit", "abcd\n", {"abcd", "\n"}, {"abcd\n"}, {"abcd"}, {"abcd", "\n"}},
        {"one over the limit", "abcde\n", {"abcd", "e\n"}, {"abcd\n"}, {"abcd"}, {"abcd", "e\n"}},
        {"long line", "abcdefghij\nk\n",
         {"abcd", "efgh", "ij\n", "k\n"}, {"abcd\n", "k\n"}, {"abcd", "k"}, {"abcd", "efgh", "ij\n", "k\n"}},
        {"at the limit at the end of input", "abcd", {"abcd"}, {"abcd\n"}, {"abcd"}, {"abcd"}},
        {"long line at the end of input", "abcdefg", {"abcd", "efg\n"}, {"abcd\n"}, {"abcd"}, {"abcd", "efg"}},
        {"CRLF", "a\r\nb\n", {"a\n", "b\n"}, {"a\n", "b\n"}, {"a", "b"}, {"a\r\n", "b\n"}},
        // A raw piece holds the CR, so its LF is the next piece's.
        {"CRLF at the limit", "abc\r\nd\n", {"abc\n", "d\n"}, {"abc\n", "d\n"}, {"abc", "d"}, {"abc\r", "\n", "d\n"}},
        {"CR after the limit", "abcd\r\ne\n", {"abcd", "\n", "e\n"}, {"abcd\n", "e\n"}, {"abcd", "e"},
         {"abcd", "\r\n", "e\n"}},
        {"LF CR", "a\n\rb\n", {"a\n", "\n", "b\n"}, {"a\n", "\n", "b\n"}, {"a", "", "b"}, {"a\n", "\rb\n"}},
        {"lone CR", "a\rb", {"a\n", "b\n"}, {"a\n", "b\n"}, {"a", "b"}, {"a\rb"}},
        {"CR at the end of input", "abc\r", {"abc\n"}, {"abc\n"}, {"abc"}, {"abc\r"}},
        {"form feed", "a\fb\n", {"a\n", "b\n"}, {"a\n", "b\n"}, {"a", "b"}, {"a\fb\n"}},
        {"NUL bytes", "a\0b\n\0\n"sv, {"a\0b\n"s, "\0\n"s}, {"a b\n", " \n"}, {"a\0b"s, "\0"s}, {"a\0b\n"s, "\0\n"s}},
        {"trailing white space", "a \t\n", {"a \t\n"}, {"a \t\n"}, {"a \t"}, {"a \t\n"}},
        {"empty last line", "a\n\n", {"a\n", "\n"}, {"a\n", "\n"}, {"a", ""}, {"a\n", "\n"}},
        {"no line end at the end of input", "a\nb", {"a\n", "b\n"}, {"a\n", "b\n"}, {"a", "b"}, {"a\n", "b"}},
        {"empty input", "", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string>* expected[] = {&c.pieces, &c.cut, &c.whole, &c.raw};
        for (std::size_t r = 0; r < rules().size(); ++r) {
            EXPECT_EQ(readAll(rules()[r].read, c.input), *expected[r]) << rules()[r].name << ": " << c.what;
            EXPECT_EQ(readAll(rules()[r].policy, c.input), *expected[r]) << rules()[r].name << " policy: " << c.what;
        }
    }
}

// The cut rule tells whether a read met the end of the input (a last line without its line
// end does, a last line with it does not): the Q-Chem reader ends on it.
TEST(LineRules, CutLinesTellWhetherTheyMetTheEnd) {
    struct Line {
        std::string text;
        bool metEnd;
        bool operator==(const Line&) const = default;
    };
    struct MetEndCase {
        std::string_view input;
        int size;
        std::vector<Line> lines;
    };
    const std::vector<MetEndCase> cases = {
        // A CR looks for its LF: at the very end of a long line it meets the end.
        {"abcdefghij\r", 6, {{"abcd\n", true}}},
        {"abcd\r\n", 6, {{"abcd\n", false}}},
        {"ab\r\ncd", 6, {{"ab\n", false}, {"cd\n", true}}},
    };
    for (const MetEndCase& c : cases) {
        qx::InputStream in = qx::InputStream::fromText(c.input);
        std::vector<Line> got;
        std::string line;
        bool metEnd = false;
        while (qx::readLineCut(line, c.size, in, &metEnd)) got.push_back({line, metEnd});
        EXPECT_TRUE(metEnd) << c.input << ": the failing read meets the end";
        EXPECT_TRUE(got == c.lines) << c.input;

        qx::InputStream again = qx::InputStream::fromText(c.input);
        qx::LineReader reader(again, qx::kCutLines.withLimit(static_cast<std::size_t>(c.size - 2)));
        std::vector<Line> read;
        while (reader.next(line)) read.push_back({line, reader.metEnd()});
        EXPECT_TRUE(reader.metEnd()) << c.input;
        EXPECT_TRUE(read == c.lines) << c.input << " policy";
    }
}

// Stripping trailing blanks and tabs, which no reader's rule does yet: before the line end the
// line gets or keeps, never into the line's other characters.
TEST(LineRules, TrailingBlanksStripped) {
    struct StripCase {
        qx::LinePolicy policy;
        std::string_view input;
        std::vector<std::string> lines;
    };
    constexpr auto strip = [](qx::LinePolicy p) {
        p.trailing = qx::TrailingSpace::strip;
        return p;
    };
    const std::vector<StripCase> cases = {
        {strip(qx::kInputPieces), "a b \t\n \n\t", {"a b\n", "\n", "\n"}},
        {strip(qx::kWholeLines), "a b \t\r\n x", {"a b", " x"}},
        {strip(qx::kRawPieces), "a \n b\t", {"a\n", " b"}},
        {strip(qx::kCutLines.withLimit(4)), "ab  cd\n", {"ab\n"}},
    };
    for (const StripCase& c : cases) EXPECT_EQ(readAll(c.policy, c.input), c.lines) << c.input;
}

// A line reader counts the lines it gave, for messages that name a line.
TEST(LineRules, ReaderCountsItsLines) {
    qx::InputStream in = qx::InputStream::fromText("a\r\nb\n\nlast");
    qx::LineReader reader(in, qx::kInputPieces);
    std::string line;
    std::vector<long long> numbers;
    while (reader.next(line)) numbers.push_back(reader.number());
    EXPECT_EQ(numbers, (std::vector<long long>{1, 2, 3, 4}));
    EXPECT_EQ(reader.number(), 4);
    EXPECT_TRUE(line.empty());
}

}  // namespace

namespace {

// A file is read through a 64 KiB buffer: a line end, a CR LF pair, a NUL and a long line that
// straddle its edge read as they do from one text in memory.
TEST(LineRules, BufferEdgesDoNotShowInTheLines) {
    constexpr std::size_t kBuffer = 1 << 16;
    std::vector<std::string> texts;
    for (std::size_t before : {kBuffer - 1, kBuffer - 2, kBuffer - 3}) {
        std::string text(before, 'x');
        for (std::size_t k = 300; k < before; k += 301) text[k] = '\n';  // lines of 300 characters
        text += "\r\nab\0c\r\rd"s;
        text += std::string(700, 'y') + "\n";
        texts.push_back(text);
    }
    const qx::LinePolicy policies[] = {qx::kInputPieces, qx::kCutLines, qx::kWholeLines.withLimit(500), qx::kRawPieces};
    for (const std::string& text : texts) {
        for (const qx::LinePolicy& policy : policies) {
            std::FILE* file = std::tmpfile();
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
            std::rewind(file);
            qx::InputStream in(file);
            std::vector<std::string> fromFile;
            std::string line;
            while (qx::readLine(in, line, policy)) fromFile.push_back(line);
            std::fclose(file);
            EXPECT_EQ(fromFile, readAll(policy, text)) << "limit " << policy.limit << ", " << text.size() << " bytes";
        }
    }
}

}  // namespace
