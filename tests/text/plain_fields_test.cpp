#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/numbers.hpp"
#include "text/plain_fields.hpp"
#include "text/strings.hpp"
#include "support/test_support.hpp"

namespace qx {
namespace {

using qxtest::nextRandom;

// Texts of the shapes numeric fields take: a sign or none, leading zeros, runs of 0 to 20
// digits with a point anywhere (or none, or two), and what may follow a number.
std::string randomField(std::uint64_t& state) {
    const std::uint64_t r = nextRandom(state);
    std::string text;
    if (r % 4 == 0) text += (r & 8) != 0 ? '-' : '+';
    if (r % 5 == 1) text += '-';
    if ((r >> 4) % 4 == 0) text.append(static_cast<std::size_t>((r >> 8) % 6), '0');
    const int digits = static_cast<int>((r >> 12) % 21);
    const int point = static_cast<int>((r >> 20) % static_cast<std::uint64_t>(digits + 2)) - 1;
    for (int d = 0; d < digits; ++d) {
        if (d == point) text += '.';
        text += static_cast<char>('0' + (nextRandom(state) % 10));
    }
    if (point == digits) text += '.';
    if ((r >> 28) % 9 == 0) text += '.';
    const char* const tails[] = {"", "", " ", "  x", "\t", "\n", "e5", "E-2", "x", ".", ",", "5", " 7"};
    text += tails[(r >> 32) % std::size(tails)];
    return text;
}

// Where a plain reader takes a field, its value is the general parser's, bit for bit, and it
// stops where the general parser's number ends; it takes the plain decimals and integers.
TEST(PlainFields, DecimalsAndIntegersAsTheGeneralParsersReadThem) {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    const auto endsField = [](char c) { return c == ' ' || c == '\n'; };
    int decimals = 0;
    int integers = 0;
    for (int i = 0; i < 300000; ++i) {
        const std::string text = randomField(state);
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const char* p = begin;
        double v = 0;
        if (plain::decimal(p, end, v, endsField)) {
            ++decimals;
            const Parsed<double> general = parseDoublePrefix(text);
            ASSERT_TRUE(general.ok()) << text;
            ASSERT_EQ(std::memcmp(&v, &general.value, sizeof v), 0) << text;
            ASSERT_EQ(static_cast<std::size_t>(p - begin), general.used) << text;
        } else {
            ASSERT_EQ(p, begin);
        }
        p = begin;
        long long n = 0;
        if (plain::integer(p, end, n, endsField)) {
            ++integers;
            const Parsed<long long> general = parseIntegerPrefix(text);
            ASSERT_TRUE(general.ok()) << text;
            ASSERT_EQ(n, general.value) << text;
            ASSERT_EQ(static_cast<std::size_t>(p - begin), general.used) << text;
        } else {
            ASSERT_EQ(p, begin);
        }
    }
    EXPECT_GT(decimals, 20000);
    EXPECT_GT(integers, 5000);
}

// The digit runs read eight bytes at a time: every run length from 0 to 40, after every offset
// within a word, followed by each byte next to the digits in value ('/', ':'), bytes above 0x7F
// that carry or borrow in the word arithmetic, or the end of the text, give the run's end and
// (as a wrapping 64-bit mantissa) its value digit by digit.
TEST(PlainFields, DigitRunsAsADigitByDigitReadingGivesThem) {
    const char afters[] = {'/', ':', '\0', ' ', '.', '\x80', '\xb0', '\xba', '\xc0', '\xff', '0' - 1, '9' + 1};
    for (std::size_t lead = 0; lead < 8; ++lead) {
        for (std::size_t run = 0; run <= 40; ++run) {
            for (std::size_t a = 0; a <= std::size(afters); ++a) {
                std::string text(lead, 'x');
                for (std::size_t k = 0; k < run; ++k) text += static_cast<char>('0' + (k * 7 + run + lead) % 10);
                if (a < std::size(afters)) text += afters[a] + std::string(9, '5');
                const char* const begin = text.data() + lead;
                const char* const end = text.data() + (a < std::size(afters) ? text.size() : lead + run);
                unsigned long long expected = 12;
                for (std::size_t k = 0; k < run; ++k) expected = expected * 10 + static_cast<unsigned>(begin[k] - '0');
                unsigned long long mantissa = 12;
                const char* const stop = plain::detail::appendDigits(begin, end, mantissa);
                ASSERT_EQ(stop, begin + run) << lead << " " << run << " " << a;
                ASSERT_EQ(mantissa, expected) << lead << " " << run << " " << a;
            }
        }
    }
}

// A column the plain readers take is one the SDF columns' general test takes (isNumber, or a
// trimmed integer read whole), with the same value.
TEST(PlainFields, ColumnsAsTheGeneralRoadReadsThem) {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    int taken = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t r = nextRandom(state);
        std::string column(static_cast<std::size_t>(r % 4), ' ');
        column += randomField(state);
        column.append(static_cast<std::size_t>((r >> 8) % 3), ' ');
        double v = 0;
        if (plain::columnDecimal(column, v)) {
            ++taken;
            ASSERT_TRUE(isNumber(column)) << column;
            const double general = parseDouble(column);
            ASSERT_EQ(std::memcmp(&v, &general, sizeof v), 0) << column;
        }
        long long n = 0;
        if (plain::columnInteger(column, n)) {
            const std::string_view t = trim(column);
            const Parsed<long long> general = parseIntegerPrefix(t);
            ASSERT_TRUE(general.ok() && general.used == t.size()) << column;
            ASSERT_EQ(n, general.value) << column;
        }
    }
    EXPECT_GT(taken, 10000);
    double v = 0;
    EXPECT_TRUE(plain::columnDecimal("   -3.6134", v));
    EXPECT_EQ(v, -3.6134);
    long long n = 0;
    EXPECT_TRUE(plain::columnInteger("  0", n));
    EXPECT_FALSE(plain::columnInteger("   ", n));
    EXPECT_FALSE(plain::columnDecimal("", v));
}

TEST(PlainFields, SkipBlanks) {
    for (std::size_t blanks = 0; blanks < 20; ++blanks) {
        for (const char* tail : {"", "x", "\t", " y"}) {
            const std::string text = std::string(blanks, ' ') + tail;
            const char* p = plain::skipBlanks(text.data(), text.data() + text.size());
            EXPECT_EQ(static_cast<std::size_t>(p - text.data()), text.find_first_not_of(' ') == std::string::npos
                                                                      ? text.size()
                                                                      : text.find_first_not_of(' '));
        }
    }
}

}  // namespace
}  // namespace qx
