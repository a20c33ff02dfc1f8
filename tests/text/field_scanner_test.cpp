// The field scanner: fields and runs of numbers with the C library's scanning rules, on one line
// and off a stream; and the one int saturation rule with its two floors.

#include "text/field_scanner.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(FieldScanner, RunsStopAtTheFirstTextThatIsNotANumber) {
    struct Case {
        std::string_view text;
        int max;
        std::vector<double> numbers;
        std::string_view rest;
    };
    const Case cases[] = {
        // A sign ends the number before it: no word split needed.
        {"0 0-0.734683", 5, {0, 0, -0.734683}, ""},
        {"1.5 2e3 x 4", 5, {1.5, 2000}, " x 4"},
        {"1 2 3 4", 2, {1, 2}, " 3 4"},
        {"  7.25 label", 3, {7.25}, " label"},
        {"label 1", 3, {}, "label 1"},
        {"", 3, {}, ""},
    };
    for (const Case& c : cases) {
        qx::FieldScanner s(c.text);
        std::vector<double> got;
        EXPECT_EQ(s.numbers(c.max, [&](double v) { got.push_back(v); }), static_cast<int>(c.numbers.size())) << c.text;
        EXPECT_EQ(got, c.numbers) << c.text;
        EXPECT_EQ(s.rest(), c.rest) << c.text;
        EXPECT_EQ(s.position(), c.text.size() - c.rest.size()) << c.text;
        EXPECT_EQ(qx::FieldScanner(c.text).numbers(c.max), static_cast<int>(c.numbers.size())) << c.text;
    }
}

// A run of integers saturates to the full range of int; a single integer field to the symmetric
// one; both take a number's integer part and leave the rest.
TEST(FieldScanner, IntegersSaturateToTheirRange) {
    std::vector<int> run;
    qx::FieldScanner s("3 -2147483648 -99999999999 99999999999 4.5");
    EXPECT_EQ(s.integers(9, [&](int v) { run.push_back(v); }), 5);
    EXPECT_EQ(run, (std::vector<int>{3, -2147483647 - 1, -2147483647 - 1, 2147483647, 4}));
    EXPECT_EQ(s.rest(), ".5");
    double fraction = 0;
    EXPECT_TRUE(s.number(fraction));
    EXPECT_EQ(fraction, 0.5);

    qx::FieldScanner f("-2147483648 -99999999999 99999999999 C.3 x");
    int v = 0;
    std::vector<int> single;
    while (f.integer(v)) single.push_back(v);
    EXPECT_EQ(single, (std::vector<int>{-2147483647, -2147483647, 2147483647}));
    std::string_view word;
    EXPECT_TRUE(f.word(word));
    EXPECT_EQ(word, "C.3");
    EXPECT_EQ(qx::FieldScanner("12 34").integers(1), 1);
}

TEST(FieldScanner, StreamValuesRunAcrossLinesAndStopAtTheOffendingCharacter) {
    qx::InputStream in = qx::InputStream::fromText("  12\n-3 99999999999\n 1.5E+02 -.25\n nan 7x");
    qx::StreamFieldScanner s(in);
    std::vector<int> ints(3);
    for (int& i : ints) ASSERT_TRUE(s.integer(i));
    EXPECT_EQ(ints, (std::vector<int>{12, -3, 2147483647}));
    std::vector<double> reals(2);
    for (double& r : reals) ASSERT_TRUE(s.number(r));
    EXPECT_EQ(reals, (std::vector<double>{150.0, -0.25}));
    double r = 0;
    EXPECT_TRUE(s.number(r));
    EXPECT_TRUE(std::isnan(r));
    int i = 0;
    EXPECT_TRUE(s.integer(i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(s.integer(i));
    EXPECT_EQ(in.get(), 'x');  // left where the value could not be read
}

TEST(SaturateToInt, OneRuleWithItsFloors) {
    struct Case {
        long long value;
        int full, symmetric, counted, orZero;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {-5, -5, -5, 0, -5},
        {2147483647, 2147483647, 2147483647, 2147483647, 2147483647},
        {2147483648LL, 2147483647, 2147483647, 2147483647, 0},
        {-2147483647, -2147483647, -2147483647, 0, -2147483647},
        {-2147483648LL, -2147483647 - 1, -2147483647, 0, 0},
        {-9223372036854775807LL - 1, -2147483647 - 1, -2147483647, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qx::saturateToInt(c.value), c.full) << c.value;
        EXPECT_EQ(qx::saturateToSymmetricInt(c.value), c.symmetric) << c.value;
        EXPECT_EQ(qx::saturateToInt(c.value, 0), c.counted) << c.value;
        EXPECT_EQ(qx::symmetricIntOrZero(c.value), c.orZero) << c.value;
    }
    static_assert(qx::saturateToInt(1LL << 40) == 2147483647);
}

}  // namespace
