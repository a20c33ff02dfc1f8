#include "text/input_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Line {
    std::string text;
    bool metEnd;
};

std::vector<Line> readLines(std::string_view input, int size) {
    qx::InputStream in = qx::InputStream::fromText(input);
    std::vector<Line> lines;
    std::string line;
    bool metEnd = false;
    while (qx::readLineCut(line, size, in, &metEnd)) lines.push_back({line, metEnd});
    EXPECT_TRUE(metEnd);  // the failing read met the end
    return lines;
}

TEST(ReadLineCut, LineEndsCutsAndTheEndOfInput) {
    struct Case {
        std::string_view input;
        int size;
        std::vector<Line> lines;
    };
    const std::vector<Case> cases = {
        {"", 10, {}},
        {"a\nb\n", 10, {{"a\n", false}, {"b\n", false}}},
        // CR, CRLF and FF end lines too; a CR at the very end looks for its LF and meets the end.
        {"a\rb\r\nc\fd\r", 10, {{"a\n", false}, {"b\n", false}, {"c\n", false}, {"d\n", true}}},
        // A last line without its line end meets the end.
        {"a\nlast", 10, {{"a\n", false}, {"last\n", true}}},
        // A line over size - 2 characters is cut, and its rest never becomes a line of its own.
        {"abcdefghij\nk\n", 6, {{"abcd\n", false}, {"k\n", false}}},
        {"abcdefghij", 6, {{"abcd\n", true}}},
        {"\n\n", 6, {{"\n", false}, {"\n", false}}},
        {std::string_view("a\0b\n", 4), 6, {{"a b\n", false}}},
    };
    for (const Case& c : cases) {
        const auto got = readLines(c.input, c.size);
        ASSERT_EQ(got.size(), c.lines.size()) << c.input;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.lines[i].text) << c.input << " line " << i;
            EXPECT_EQ(got[i].metEnd, c.lines[i].metEnd) << c.input << " line " << i;
        }
    }
}

}  // namespace
