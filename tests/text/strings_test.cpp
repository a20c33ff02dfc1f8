#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "structure/log.hpp"
#include "text/numbers.hpp"
#include "text/strings.hpp"
#include "support/test_support.hpp"

namespace qx {
namespace {

TEST(Elements, LookupAndSymbols) {
    const std::pair<std::string_view, int> cases[] = {
        {"C", 6},  {"Co", 27}, {"CO", 27}, {"c", 6},  {"cL", 17}, {"Xe", 54}, {"Cn", 112},
        {"Uuq", 0}, {"12", 0},  {"", 0},    {"Du", 0}, {"X", 0},   {"Q", 0},   {"\xc3\xa9", 0},
        {"H", 1},  {"h", 1},   {"Og", 0},  {"C1", 0}, {"[a", 0},
    };
    for (const auto& [symbol, z] : cases) EXPECT_EQ(elementNumber(symbol), z) << symbol;
    for (int z = 1; z <= kMaxElement; ++z) EXPECT_EQ(elementNumber(elementSymbol(z)), z) << z;
    EXPECT_EQ(elementSymbol(0), "Du");
    EXPECT_EQ(elementSymbol(112), "Cn");
    EXPECT_EQ(elementSymbol(113), "");
    EXPECT_EQ(elementSymbol(-1), "");
}

TEST(FitText, TrimsAndCutsAroundTilde) {
    EXPECT_EQ(fitText("Water   ", 15), "Water");
    EXPECT_EQ(fitText("a ", 15), "a ");  // the first two characters always stay
    EXPECT_EQ(fitText("abcdefghijklmnop", 15), "abcdefg~jklmnop");
    const std::string hundred = std::string(45, 'h') + std::string(10, 'm') + std::string(45, 't');
    EXPECT_EQ(fitText(hundred, 90), std::string(45, 'h') + "~" + std::string(44, 't'));
    EXPECT_EQ(fitText("", 15), "");
}

TEST(CompareNoCase, FoldsAsciiOnly) {
    EXPECT_EQ(compareNoCase("Standard", "STANDARD"), 0);
    EXPECT_LT(compareNoCase("abc", "abd"), 0);
    EXPECT_GT(compareNoCase("abcd", "abc"), 0);
    EXPECT_EQ(compareNoCaseN("$molecule", "$MOLECULES", 9), 0);
    EXPECT_NE(compareNoCase("\xc4", "\xe4"), 0);
}

TEST(Numbers, PrefixParsingLikeTheCLibrary) {
    const std::pair<std::string_view, double> doubles[] = {
        {"  1.5xyz", 1.5}, {"+2", 2.0}, {"-0.25e1", -2.5}, {"1e", 1.0}, {".5", 0.5}, {"abc", 0.0},
        {"", 0.0},         {"-", 0.0},  {"+-1", 0.0},       {"0x10", 16.0}, {"1e999", HUGE_VAL}, {"1e-999", 0.0},
        {"1,5", 1.0},      {"1.0D-3", 1.0},
    };
    for (const auto& [text, value] : doubles) EXPECT_EQ(parseDouble(text), value) << text;
    EXPECT_EQ(parseInt(" 42abc"), 42);
    EXPECT_EQ(parseInt("-7"), -7);
    EXPECT_EQ(parseInt("x"), 0);
    EXPECT_EQ(parseInt("99999999999999999999"), 2147483647);
    EXPECT_TRUE(isNumber(" -1.5e3 "));
    EXPECT_FALSE(isNumber("1.5a"));
}

TEST(Numbers, FormattingMatchesPrintfWhateverTheLocale) {
    // A decimal-comma locale must not change a digit (it changes printf's).
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    const struct {
        double v;
        int width, precision;
        const char* expected;
    } cases[] = {
        {0.117, 13, 9, "  0.117000000"}, {-0.467, 13, 9, " -0.467000000"}, {0.0, 12, 5, "     0.00000"},
        {1.0, 3, 0, "  1"},               {-0.0, 13, 9, " -0.000000000"}, {2.5, 3, 0, "  2"},
        {123456789.125, 13, 9, "123456789.125000000"},
    };
    for (const auto& c : cases) {
        std::string s;
        putFixed(s, c.v, c.width, c.precision);
        EXPECT_EQ(s, c.expected);
    }
    std::string e;
    putExp(e, 1234.5, 19, 10);
    EXPECT_EQ(e, "   1.2345000000e+03");
    // Non-finite values have one spelling whatever the sign bit of a NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::string nonFinite;
    for (const double v : {nan, -nan, std::copysign(nan, -1.0), inf, -inf}) {
        putFixed(nonFinite, v, 6, 3);
        putExp(nonFinite, v, 0, 3);
        nonFinite += cat(" ", v, "|");
    }
    EXPECT_EQ(nonFinite, "   nannan nan|   nannan nan|   nannan nan|   infinf inf|  -inf-inf -inf|");
    std::string i;
    putInt(i, std::numeric_limits<long long>::min());
    EXPECT_EQ(i, "-9223372036854775808");
    i.clear();
    putInt(i, -2, 4);
    putInt(i, 7, -1);
    putText(i, "ab", 4, true);
    EXPECT_EQ(i, "  -27ab  ");
    if (set != nullptr) std::setlocale(LC_ALL, "C");
}

std::vector<std::string>* gCaptured = nullptr;
void capture(const char* text) { gCaptured->push_back(text); }

TEST(LogMessage, CutsLongMessagesAndReportsIt) {
    std::vector<std::string> captured;
    gCaptured = &captured;
    const LogCallback old = setLogCallback(&capture);
    EXPECT_EQ(logMessage("line 17: bond to atom 40 of 12 skipped\n"), 39);
    EXPECT_EQ(logMessage(std::string(3000, 'x')), -2046);
    setLogCallback(old);
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[1].size(), 2046u);
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// The fast paths of the number layer agree with the C library in the C locale, digit for
// digit, over values of every magnitude and over the short decimals files are made of.
TEST(Numbers, FastPathsAgreeWithTheCLibrary) {
    std::uint64_t state = 88172645463325252ULL;
    const auto next = [&] {
        return qxtest::nextRandom(state);
    };
    char expected[512];
    for (int i = 0; i < 60000; ++i) {
        double v;
        const std::uint64_t bits = next();
        switch (i % 4) {
            case 0: std::memcpy(&v, &bits, sizeof v); break;                              // any double
            case 1: v = static_cast<double>(static_cast<std::int64_t>(bits % 2000000001) - 1000000000) / 1e6; break;
            case 2: v = static_cast<double>(static_cast<std::int64_t>(bits % 20001) - 10000) / 1000.0; break;
            default: v = std::ldexp(static_cast<double>(bits >> 11), -static_cast<int>(bits % 80)); break;
        }
        if (std::isnan(v)) continue;
        for (const int precision : {0, 4, 5, 9}) {
            std::snprintf(expected, sizeof expected, "%.*f", precision, v);
            std::string got;
            putFixed(got, v, 0, precision);
            ASSERT_EQ(got, expected) << "value bits " << bits << " precision " << precision;
        }
        // The widths the emitters use, and widths beyond the fast path's own buffer.
        for (const auto& [width, precision] : {std::pair{13, 9}, {12, 5}, {10, 4}, {16, 9}, {3, 0}, {8, 3}, {45, 6}, {70, 2}}) {
            std::snprintf(expected, sizeof expected, "%*.*f", width, precision, v);
            std::string got = "x";
            putFixed(got, v, width, precision);
            ASSERT_EQ(got, std::string("x") + expected) << "value bits " << bits << " width " << width;
        }
        // Integers of every size, right and left in a field.
        const auto n = static_cast<long long>(bits) >> (bits % 64);
        for (const int width : {0, 2, 4, 25}) {
            std::snprintf(expected, sizeof expected, "%*lld|%-*lld", width, n, width, n);
            std::string got;
            putInt(got, n, width);
            got += '|';
            putInt(got, n, width, true);
            ASSERT_EQ(got, expected) << n << " width " << width;
        }
        std::snprintf(expected, sizeof expected, "%.9f", v);
        ASSERT_EQ(parseDouble(expected), std::strtod(expected, nullptr)) << expected;
        std::snprintf(expected, sizeof expected, "%.17g", v);
        ASSERT_EQ(parseDouble(expected), std::strtod(expected, nullptr)) << expected;
    }
}

// Fixed notation of values that no short decimal reads back as (coordinates made from a
// fractional position and the cell, halves of the last decimal a few ulps either side, exact
// ties, tiny and subnormal values) at every precision of the fast path: the same characters as
// std::to_chars, the general road. Most of these go the exact 128-bit way, which is counted.
TEST(Numbers, FixedNotationOfComputedValuesMatchesToChars) {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    const auto next = [&] {
        return qxtest::nextRandom(state);
    };
    const auto unit = [&] { return static_cast<double>(next() >> 11) * 0x1p-53; };
    int exactRoad = 0;
    int compared = 0;
    char expected[400];
    for (int i = 0; i < 2000000; ++i) {
        const int precision = static_cast<int>(next() % 20);
        double v = 0;
        switch (i % 6) {
            case 0: v = std::round(unit() * 1e5) / 1e5 * (41.2 + unit() * 30) + std::round(unit() * 1e5) / 1e5 * -12.6; break;
            case 1: {  // within a few ulps of a half of the last decimal
                const double half = (std::floor(unit() * 1e6) + 0.5) / static_cast<double>(detail::kIntegerPowersOfTen[precision]);
                v = half;
                for (int k = static_cast<int>(next() % 7) - 3; k != 0; k += k > 0 ? -1 : 1) {
                    v = std::nextafter(v, k > 0 ? INFINITY : -INFINITY);
                }
                break;
            }
            case 2: v = std::ldexp(static_cast<double>(next() % 4096) + 0.5, -static_cast<int>(next() % 12)); break;  // ties
            case 3: v = std::ldexp(unit(), -static_cast<int>(next() % 1100)); break;  // tiny, subnormal, zero
            case 4: v = (unit() - 0.5) * std::pow(10.0, static_cast<double>(next() % 34) - 17); break;
            default: {
                const std::uint64_t bits = next();
                std::memcpy(&v, &bits, sizeof v);
                break;
            }
        }
        if (!std::isfinite(v)) continue;
        if (next() % 2 == 0) v = -v;
        const auto r = std::to_chars(expected, expected + sizeof expected, v, std::chars_format::fixed, precision);
        ASSERT_TRUE(r.ec == std::errc());
        std::string got;
        putFixed(got, v, 0, precision);
        ASSERT_EQ(got, std::string(expected, r.ptr)) << "value " << std::hexfloat << v << " precision " << precision;
        ++compared;
        const double a = std::fabs(v);
        const auto k = static_cast<unsigned long long>(a * detail::kPowersOfTen[precision] + 0.5);
        if (a * detail::kPowersOfTen[precision] < 4.0e15 && static_cast<double>(k) / detail::kPowersOfTen[precision] != a) {
            ++exactRoad;
            // the rounded product's road, where it decides, and the exact road agree
            const detail::ScaledInteger quick = detail::scaledInteger(a, precision);
            const detail::ScaledInteger exact = detail::scaledIntegerExactly(a, precision);
            ASSERT_EQ(quick.ok, exact.ok) << std::hexfloat << a << " precision " << precision;
            ASSERT_EQ(quick.magnitude, exact.magnitude) << std::hexfloat << a << " precision " << precision;
        }
    }
    EXPECT_GT(exactRoad, compared / 3);
}

TEST(Numbers, DigitRunsOfEveryLengthParseLikeStrtod) {
    // Runs of 1 to 24 digits, the point anywhere (or nowhere), leading zeros, a sign, an
    // exponent and what follows the number: the value and the length used match strtod's.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    const auto next = [&] {
        return qxtest::nextRandom(state);
    };
    const char* const tails[] = {"", " ", "x", "e", "e+", "e-3", "E12", ".", "5", "(3)", "\n", "d0"};
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const std::uint64_t r = next();
        if (r % 5 == 0) text += (r & 8) != 0 ? '-' : '+';
        const int zeros = static_cast<int>((r >> 4) % 4 == 0 ? (r >> 8) % 12 : 0);
        text.append(static_cast<std::size_t>(zeros), '0');
        const int digits = 1 + static_cast<int>((r >> 12) % 24);
        const int point = static_cast<int>((r >> 20) % static_cast<std::uint64_t>(digits + 2)) - 1;  // -1: none
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + next() % 10);
        }
        text += tails[(r >> 28) % (sizeof tails / sizeof tails[0])];
        char* end = nullptr;
        const double expected = std::strtod(text.c_str(), &end);
        // The short form: the same value when it takes the text, and it takes every text of
        // that form.
        double shortValue = 0.0;
        const std::size_t unsignedSize = text.size() - (text[0] == '-' || text[0] == '+' ? 1 : 0);
        const auto allDigits = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
        const bool shortForm = text[0] != '+' && allDigits <= 15 && end == text.c_str() + text.size() &&
                               text.find_first_not_of("-.0123456789") == std::string::npos && unsignedSize >= 1;
        ASSERT_EQ(parseShortDecimal(text, shortValue), shortForm) << text;
        if (shortForm) {
            ASSERT_EQ(shortValue, expected) << text;
            ASSERT_EQ(std::signbit(shortValue), std::signbit(expected)) << text;
        }
        const Parsed<double> got = parseDoublePrefix(text);
        ASSERT_EQ(got.value, expected) << text;
        ASSERT_EQ(got.used, static_cast<std::size_t>(end - text.c_str())) << text;
    }
}

}  // namespace
}  // namespace qx
