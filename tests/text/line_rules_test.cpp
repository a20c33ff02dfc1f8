// The line rules the readers depend on, one table of inputs read under each rule: where a long
// line ends up (split into pieces, or cut with its rest skipped), which bytes end a line (CR,
// CRLF, LF CR, a lone CR, FF), whether a NUL byte survives, whether trailing white space stays,
// and what the end of the input does to an empty last line or a line without its line end.
// Every rule here keeps 4 characters, so the lengths around that limit are all tried.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/field_scanner.hpp"
#include "text/input_lines.hpp"
#include "text/line_scan.hpp"
#include "text/strings.hpp"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

using ReadOne = std::function<bool(qx::InputStream&, std::string&)>;

struct Rule {
    const char* name;
    ReadOne read;
};

// Each rule at a limit of 4 characters.
const std::vector<Rule>& rules() {
    static const std::vector<Rule> r = {
        // Pieces of 4 characters, line ends turned into one "\n" (buffer size 6: 4, "\n", NUL).
        {"input pieces", [](qx::InputStream& in, std::string& line) { return qx::readInputLine(line, 6, in); }},
        // 4 characters and "\n", the rest of a long line skipped, NUL read as a blank.
        {"cut lines", [](qx::InputStream& in, std::string& line) { return qx::readLineCut(line, 6, in); }},
        // 4 characters without the line end, the rest of a long line skipped.
        {"whole lines", [](qx::InputStream& in, std::string& line) { return qx::readWholeLine(in, line, 4); }},
        // Pieces of 4 bytes as the input holds them, line end included: only LF ends a line. The
        // MM3 first line and the archive header lines follow this rule at 255 bytes.
        {"raw pieces", [](qx::InputStream& in, std::string& line) { return qx::hostfile::readRawLine(line, 5, in); }},
    };
    return r;
}

struct Case {
    const char* what;
    std::string_view input;
    // The lines under each rule, in the order of rules().
    std::vector<std::string> pieces, cut, whole, raw;
};

std::vector<std::string> readAll(const Rule& rule, std::string_view input) {
    qx::InputStream in = qx::InputStream::fromText(input);
    std::vector<std::string> lines;
    std::string line = "stale";
    int guard = 0;
    while (rule.read(in, line) && ++guard < 100) lines.push_back(line);
    EXPECT_TRUE(line.empty()) << rule.name << ": a failed read leaves the line empty";
    return lines;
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
            EXPECT_EQ(readAll(rules()[r], c.input), *expected[r]) << rules()[r].name << ": " << c.what;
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
    }
}

}  // namespace
