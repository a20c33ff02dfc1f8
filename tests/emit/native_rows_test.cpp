/*
 * Compares the fast row writers of native_rows with slower text built by putInt and putFixed, by
 * snprintf or by hand. The row writers fill a caller's buffer and return the byte count, where 0
 * means the row was refused; the signed field writer returns a bool instead. Atom rows may be
 * refused, so their test compares only what was taken and then demands that enough was taken.
 * Random inputs start from constant states, and hand-picked edge values are mixed in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "emit/native_rows.hpp"
#include "support/test_support.hpp"

namespace qx {
namespace {

// The general road of the two rows: field by field with putInt and putFixed.
std::string generalAtomRow(int z, const Vec3& xyz) {
    std::string s;
    // Values that fit give 45 bytes: 2 for z, three times a blank plus 13 columns, and the
    // newline.
    putInt(s, z, 2);
    for (const double x : xyz) {
        s += ' ';
        putFixed(s, x, 13, 9);
    }
    s += '\n';
    return s;
}

std::string generalBondRow(long long a, long long b, long long c) {
    std::string s;
    for (const long long v : {a, b, c}) {
        s += ' ';
        putInt(s, v, 4);
    }
    s += '\n';
    return s;
}

using qxtest::nextRandom;

// A coordinate of one of the shapes files hold, or any double at all.
double randomCoordinate(std::uint64_t& state) {
    // One draw supplies everything: its remainder by 6 picks the shape, the same bits give the
    // value, and bit 6 the sign.
    const std::uint64_t bits = nextRandom(state);
    double v = 0;
    switch (bits % 6) {
        // Raw bits can reach infinities, NaNs and denormals, which the scaled shapes below do not
        // yield.
        case 0: std::memcpy(&v, &bits, sizeof v); break;
        case 1: v = static_cast<double>(static_cast<std::int64_t>(bits % 2000000001) - 1000000000) / 1e6; break;
        case 2: v = static_cast<double>(static_cast<std::int64_t>(bits % 200001) - 100000) / 1e4; break;
        // At most 53 bits remain after the shift, so the cast is exact; scaling down by up to 79
        // powers of two can then leave fractions far longer than nine decimals.
        case 3: v = std::ldexp(static_cast<double>(bits >> 11), -static_cast<int>(bits % 80)); break;
        case 4: v = static_cast<double>(static_cast<std::int64_t>(bits % 20000000001) - 10000000000) / 1e3; break;
        default: v = static_cast<double>(static_cast<std::int64_t>(bits % 2000001) - 1000000) / 1e9; break;
    }
    return (bits & 64) != 0 ? -v : v;
}

// Whatever the row, the writer gives the general road's bytes or declines it (the emitter then
// takes the general road); it takes rows of short coordinates and small numbers.
TEST(NativeRows, AtomRowsEqualTheGeneralRoad) {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    const double edges[] = {0.0, -0.0, 1e-9, -1e-9, 5e-10, 4e6, -4e6, 3999999.999999999, 1e15, 0.1, 2.5e-10,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min(),
                            999.9999999995, -99.99999999949999};
    int taken = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = nextRandom(state);
        const int z = static_cast<int>(bits % 130) - 10;
        Vec3 xyz{randomCoordinate(state), randomCoordinate(state), randomCoordinate(state)};
        // The first 51 rows place each of the 17 edges on each axis in turn: i = 7 puts edges[2],
        // 1e-9, in y. The other two coordinates stay random.
        if (i < 3 * static_cast<int>(std::size(edges))) xyz[static_cast<std::size_t>(i % 3)] = edges[i / 3];
        std::array<char, native_rows::kRowLimit> row;
        if (const std::size_t n = native_rows::writeAtomRow(row.data(), z, xyz); n != 0) {
            ++taken;
            ASSERT_EQ(std::string(row.data(), n), generalAtomRow(z, xyz)) << z << ' ' << xyz[0] << ' ' << xyz[1] << ' ' << xyz[2];
        }
    }
    // Without this floor a writer that refused every row would pass the loop above.
    EXPECT_GT(taken, 1000);
    const Vec3 plain{-18.05155, 45.134258, 0.5};
    for (const int z : {0, 1, 9, 10, 99}) {
        std::array<char, native_rows::kRowLimit> row;
        const std::size_t n = native_rows::writeAtomRow(row.data(), z, plain);
        ASSERT_NE(n, 0u) << z;
        char expected[128];
        // The C library's format is a second reference beside putFixed; these plain rows must be
        // taken, for z of one digit and of two.
        std::snprintf(expected, sizeof expected, "%2d %13.9f %13.9f %13.9f\n", z, plain[0], plain[1], plain[2]);
        EXPECT_EQ(std::string(row.data(), n), expected);
    }
}

TEST(NativeRows, EightDigitsAtOnce) {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    std::vector<std::uint32_t> values = {0, 1, 9, 10, 99, 100, 9999, 10000, 10001, 99999999, 12345678, 90000009};
    for (int i = 0; i < 100000; ++i) values.push_back(static_cast<std::uint32_t>(nextRandom(state) % 100000000));
    for (const std::uint32_t v : values) {
        char got[9] = {};
        native_rows::putEightDigits(got, v);
        char expected[16];
        std::snprintf(expected, sizeof expected, "%08u", static_cast<unsigned>(v));
        ASSERT_EQ(std::string(got, 8), expected);
    }
}

TEST(NativeRows, LabelRows) {
    for (const std::string_view label : {std::string_view{}, std::string_view("C"), std::string_view("abcdefg~jklmnop")}) {
        std::array<char, native_rows::kRowLimit> row;
        const std::size_t n = native_rows::writeLabelRow(row.data(), label);
        EXPECT_EQ(std::string(row.data(), n), std::string(1, '"').append(label).append("\"\n"));
    }
    // The quotes and newline add 3 bytes, so a label of kRowLimit characters cannot fit. The null
    // destination holds the writer to checking the length before its first write.
    EXPECT_EQ(native_rows::writeLabelRow(nullptr, std::string(native_rows::kRowLimit, 'x')), 0u);
}

TEST(NativeRows, BondRowsEqualTheGeneralRoad) {
    const long long values[] = {-10000, -1, 0, 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 123456, 2147483648LL};
    for (const long long a : values) {
        for (const long long b : values) {
            for (const long long c : {-1LL, 0LL, 1LL, 5LL, 9999LL, 10000LL}) {
                std::array<char, native_rows::kRowLimit> row;
                const std::size_t n = native_rows::writeBondRow(row.data(), a, b, c);
                // Unlike atom rows, acceptance is pinned on both sides: 9999 in every field is
                // taken, while a single 10000 or -1 refuses the row.
                EXPECT_EQ(n != 0, a >= 0 && a <= 9999 && b >= 0 && b <= 9999 && c >= 0 && c <= 9999);
                if (n != 0) {
                    EXPECT_EQ(std::string(row.data(), n), generalBondRow(a, b, c)) << a << ' ' << b << ' ' << c;
                }
            }
        }
    }
}

// The signed " %4d" field of the connectivity counts: every value it takes is the general
// road's, and it takes -999 to 9999.
TEST(NativeRows, SignedFieldsEqualTheGeneralRoad) {
    std::vector<long long> values;
    for (long long v = -12000; v <= 12000; ++v) values.push_back(v);
    for (const long long v : {-2147483648LL, -123456LL, 123456LL, 2147483647LL}) values.push_back(v);
    for (const long long v : values) {
        // A byte the writer skips stays 'x' and fails the comparison below.
        std::array<char, 5> field{'x', 'x', 'x', 'x', 'x'};
        const bool taken = native_rows::putBlankAndSignedField4(field.data(), v);
        ASSERT_EQ(taken, v >= -999 && v <= 9999) << v;
        if (!taken) continue;
        std::string general = " ";
        putInt(general, v, 4);
        ASSERT_EQ(std::string(field.data(), field.size()), general) << v;
    }
}

}  // namespace
}  // namespace qx
