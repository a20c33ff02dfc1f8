#include "text/keyword_matcher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qx::matchKeyword;
using qx::nextKeywordWord;

TEST(MatchKeyword, PatternTable) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        // Upper-case pattern letters accept either case; lower-case ones only themselves.
        {"FREQ", "FREQ", true},
        {"FREQ", "freq", true},
        {"FREQ", "FrEq", true},
        {"freq", "FREQ", false},
        {"freq", "freq", true},
        {"FREQ", "FREQS", false},
        {"FREQ", "FRE", false},
        {"FREQ", "", false},
        // "*" needs at least one character.
        {"JOBTY*", "JOBTYPE", true},
        {"JOBTY*", "jobtype", true},
        {"JOBTY*", "JOBTYP", true},
        {"JOBTY*", "JOBTY", false},
        {"SING*", "SINGLET", true},
        {"SING*", "SING", false},
        {"CHARGE=*", "CHARGE=-1", true},
        {"CHARGE=*", "CHARGE=", false},
        {"*", "", false},
        {"*", "x", true},
        {"**", "x", false},
        {"**", "xy", true},
        // "*" inside a pattern: the rest must still match the end of the text.
        {"A*B", "AXB", true},
        {"A*B", "AB", false},
        {"A*B", "AXBXB", true},
        {"A*B", "AXBX", false},
        {"*B*", "XBBX", true},
        // "?" is exactly one character.
        {"?", "", false},
        {"?", "a", true},
        {"A?C", "abc", true},
        {"A?C", "ac", false},
        // Alternatives, each from the start of the text.
        {"SP|OPT|TS", "ts", true},
        {"SP|OPT|TS", "opt", true},
        {"SP|OPT|TS", "SPOPT", false},
        {"SP|OPT|TS", "", false},
        {"SP||TS", "", true},
        {"DOUB*|TRIP*", "triplet", true},
        // Other characters are compared exactly.
        {"1SCF", "1scf", true},
        {"+", "+", true},
        {"+", "++", false},
        {"6-31G*", "6-31g**", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchKeyword(c.pattern, c.text), c.match) << "pattern '" << c.pattern << "' text '" << c.text << "'";
    }
}

struct Split {
    std::string word;
    std::string value;
    std::size_t begin;
    std::size_t end;
};

std::vector<Split> splitAll(std::string_view text, std::size_t size = qx::kKeywordWordSize) {
    std::vector<Split> out;
    std::string word;
    std::string value;
    std::size_t pos = 0;
    while (const auto span = nextKeywordWord(text, pos, word, value, size)) {
        out.push_back({word, value, span->begin, span->end});
        EXPECT_GT(span->end, pos);
        pos = span->end;
    }
    return out;
}

TEST(NextKeywordWord, WordsValuesAndQuotes) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> words;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {" \t \n", {}},
        {"am1  charge=1\tdoublet\n", {{"AM1", ""}, {"CHARGE=1", "1"}, {"DOUBLET", ""}}},
        {"a=b=c", {{"A=B=C", "B=C"}}},
        {"x=", {{"X=", ""}}},
        // A quoted value may hold white space; the quotes are not part of the value.
        {R"(title="my mol" next)", {{R"(TITLE="MY MOL")", "MY MOL"}, {"NEXT", ""}}},
        {R"(t='a b' c)", {{R"(T='A B')", "A B"}, {"C", ""}}},
        // A single quote inside a double-quoted value is an ordinary character.
        {R"(t="it's" c)", {{R"(T="IT'S")", "IT'S"}, {"C", ""}}},
        // Backslash before the quote or before a backslash takes it literally; elsewhere it stays.
        {R"(t="a\"b" c)", {{R"(T="A\"B")", R"(A"B)"}, {"C", ""}}},
        {R"(t="a\\" c)", {{R"(T="A\\")", R"(A\)"}, {"C", ""}}},
        {R"(t="a\b" c)", {{R"(T="A\B")", R"(A\B)"}, {"C", ""}}},
        // Characters after the closing quote belong to the word, not to the value.
        {R"(t="ab"cd e)", {{R"(T="AB"CD)", "AB"}, {"E", ""}}},
        // An unclosed quote runs to the end of the text.
        {R"(t="ab cd)", {{R"(T="AB CD)", "AB CD"}}},
        // A quote that does not begin the value opens nothing.
        {R"(a"b c")", {{R"(A"B)", ""}, {R"(C")", ""}}},
    };
    for (const Case& c : cases) {
        const auto got = splitAll(c.text);
        ASSERT_EQ(got.size(), c.words.size()) << c.text;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].word, c.words[i].first) << c.text;
            EXPECT_EQ(got[i].value, c.words[i].second) << c.text;
        }
    }
}

TEST(NextKeywordWord, SpanCoversTheWholeWordEvenWhenCut) {
    const std::string longWord(300, 'k');
    const std::string text = "  " + longWord + "=" + std::string(200, 'v') + " NEXT";
    const auto got = splitAll(text);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].word, std::string(127, 'K'));
    EXPECT_EQ(got[0].value, std::string(127, 'V'));
    EXPECT_EQ(got[0].begin, 2u);
    EXPECT_EQ(got[0].end, 2u + 300 + 1 + 200);
    EXPECT_EQ(got[1].word, "NEXT");

    // A small buffer cuts to size - 1 characters.
    const auto small = splitAll("abcdef=ghijkl", 4);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0].word, "ABC");
    EXPECT_EQ(small[0].value, "GHI");
}

}  // namespace
