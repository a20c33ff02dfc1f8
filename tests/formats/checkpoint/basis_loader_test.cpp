/*
 * Exercises the steps that turn a checkpoint's basis into archive form, then the printing of
 * archive numbers. The steps share one CheckpointData: reservations size and clear its arrays,
 * first primitives are computed from the counts, shells are converted one by one, coefficients are
 * scaled, and a switching map gives the archive's function order. The tests call these steps
 * directly on data they fill by hand. Printed numbers are compared with printf over fixed values,
 * random ones and values next to a rounding boundary.
 */
#include "formats/checkpoint/basis_loader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formats/checkpoint/archive_output.hpp"
#include "formats/checkpoint/archive_writer.hpp"
#include "geometry/portable_math.hpp"
#include "structure/log.hpp"
#include "support/test_support.hpp"

namespace {

using qxtest::LogCapture;

// Shells of the given checkpoint types, each with the given primitive count.
qx::CheckpointData shells(const std::vector<int>& types, const std::vector<int>& primitives) {
    // The reservation comes before the loop because it gives the per-shell arrays the length that
    // the loop indexes. Both vectors must be equally long, and the shells are put on atom 1.
    qx::CheckpointData d;
    d.nShells = static_cast<int>(types.size());
    EXPECT_EQ(qx::reserveShells(d, d.nShells), 0);
    int total = 0;
    for (std::size_t i = 0; i < types.size(); ++i) {
        d.shellTypes[i] = types[i];
        d.primitivesPerShell[i] = primitives[i];
        d.shellAtoms[i] = 1;
        total += primitives[i];
    }
    d.nPrimitives = total;
    EXPECT_EQ(qx::reservePrimitives(d, total), 0);
    return d;
}

TEST(BasisLoader, ReservationLimits) {
    LogCapture log;
    qx::CheckpointData d;
    // The cases mostly sit on either side of a limit: 999 atoms, 7992 shells and 239760 basis
    // functions pass, and one more is refused with that array's own code and one log line.
    struct Case {
        int (*reserve)(qx::CheckpointData&, int);
        int n;
        int code;
        const char* message;
    } cases[] = {
        {&qx::reserveAtoms, 0, 2, "Invalid number of atoms\n"},
        {&qx::reserveAtoms, 1000, 2, "Invalid number of atoms\n"},
        {&qx::reserveAtoms, 999, 0, nullptr},
        {&qx::reserveShells, 7993, 5, "Invalid number of basis functions\n"},
        {&qx::reserveShells, 7992, 0, nullptr},
        {&qx::reserveBasisFunctions, 0, 5, "Invalid number of basis functions\n"},
        {&qx::reserveBasisFunctions, 239761, 5, "Invalid number of basis functions\n"},
        {&qx::reserveBasisFunctions, 239760, 0, nullptr},  // the matrices wait for their sections
        {&qx::reservePrimitives, 0, 7, "Invalid number of primitives\n"},
        {&qx::reservePrimitives, 239761, 7, "Invalid number of primitives\n"},
    };
    for (const Case& c : cases) {
        // One capture serves the whole table, so messages of the case before must go first.
        log.lines.clear();
        EXPECT_EQ(c.reserve(d, c.n), c.code) << c.n;
        if (c.message != nullptr) {
            EXPECT_EQ(log.lines, std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(log.lines.empty());
        }
    }
    EXPECT_EQ(d.atomNumbers[0], qx::kNoAtomicNumbers);
    EXPECT_TRUE(d.alphaCoefficients.empty());
}

TEST(BasisLoader, ReservationsClearWhatTheySay) {
    qx::CheckpointData d;
    ASSERT_EQ(qx::reservePrimitives(d, 3), 0);
    d.exponents = {1, 2, 3};
    d.coefS = {1, 1, 1};
    d.coefD = {2, 2, 2};
    // A smaller reservation clears coefficients for the new count but does not shrink the arrays,
    // so the third entry survives, and exponents keep their values.
    ASSERT_EQ(qx::reservePrimitives(d, 2), 0);
    EXPECT_EQ(d.exponents[1], 2.0);  // kept
    EXPECT_EQ(d.coefS[0], 0.0);
    EXPECT_EQ(d.coefD[1], 0.0);
    EXPECT_EQ(d.coefS[2], 1.0);  // beyond the two entries cleared

    ASSERT_EQ(qx::reserveAtoms(d, 2), 0);
    d.atomNumbers[0] = 8;
    d.bohrCoordinates[3] = 1.5;
    // Repeating the same count still resets the atoms, so numbers from an earlier section cannot
    // linger.
    ASSERT_EQ(qx::reserveAtoms(d, 2), 0);
    EXPECT_EQ(d.atomNumbers[0], qx::kNoAtomicNumbers);
    EXPECT_EQ(d.bohrCoordinates[3], 0.0);
}

TEST(BasisLoader, FirstPrimitivesAndShellConversion) {
    // S, S=P, pure D with 3, 3 and 1 primitives.
    qx::CheckpointData d = shells({0, -1, -2}, {3, 3, 1});
    qx::computeFirstPrimitives(d);
    // Positions count from 1: 1, then 1 + 3 = 4, then 4 + 3 = 7.
    EXPECT_EQ(d.firstPrimitive, (std::vector<int>{1, 4, 7}));

    // Every type with one primitive: S column 1, P column 2 (for S=P only).
    const std::vector<int> types = {0, 1, -1, 2, -2, 3, -3};
    d = shells(types, std::vector<int>(types.size(), 1));
    for (std::size_t k = 0; k < types.size(); ++k) {
        d.coefS[k] = 1.0;
        d.coefP[k] = 2.0;
        d.coefD[k] = 3.0;
    }
    qx::computeFirstPrimitives(d);
    for (int i = 0; i < d.nShells; ++i) qx::convertShell(d, i);
    // P and S=P shells share archive type 1 and are told apart by the flag, which is 1 for plain P
    // and for the pure D and F shells.
    EXPECT_EQ(d.archiveShellType, (std::vector<int>{0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(d.pureFlag, (std::vector<int>{0, 1, 0, 0, 1, 0, 1}));
    // Coefficients are read into the S column and move to the column of their shell type. A P or D
    // shell clears S behind it and leaves the other columns as they were, so the 2 in P stays for
    // D; an F shell clears S, P and D.
    EXPECT_EQ(d.coefS, (std::vector<double>{1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(d.coefP, (std::vector<double>{2, 1, 2, 2, 2, 0, 0}));
    EXPECT_EQ(d.coefD, (std::vector<double>{3, 3, 3, 1, 1, 0, 0}));
    EXPECT_EQ(d.coefF, (std::vector<double>{0, 0, 0, 0, 0, 1, 1}));
}

TEST(BasisLoader, HostilePrimitiveCountsStayInTheArrays) {
    qx::CheckpointData d = shells({0, 0}, {2, 2});
    // The counts are changed after the arrays were sized, so they no longer match them. The first
    // position of shell 2 is the plain sum 1 - 5 = -4, and convertShell has to cope with that,
    // with the huge count and with a shell index of 7.
    d.primitivesPerShell[1] = 1000000;  // beyond the primitives held
    d.primitivesPerShell[0] = -5;
    qx::computeFirstPrimitives(d);
    qx::convertShell(d, 0);
    qx::convertShell(d, 1);
    qx::convertShell(d, 7);  // no such shell
    EXPECT_EQ(d.firstPrimitive[1], -4);
}

TEST(BasisLoader, Normalisation) {
    qx::CheckpointData d = shells({0}, {3});
    d.exponents = {2.0, 0.0, 0.5};
    d.coefS = {1.0, 1.0, 1.0};
    d.coefP = {1.0, 1.0, 1.0};
    d.coefD = {1.0, 1.0, 1.0};
    d.coefF = {1.0, 1.0, 1.0};
    ASSERT_TRUE(qx::normalizeCoefficients(d));
    EXPECT_DOUBLE_EQ(d.coefS[0], std::pow(2.0, 0.75) * 0.712705470355);
    EXPECT_DOUBLE_EQ(d.coefP[0], std::pow(2.0, 1.25) * 1.42541094071);
    EXPECT_DOUBLE_EQ(d.coefD[2], std::pow(0.5, 1.75) * 1.64592278065);
    EXPECT_DOUBLE_EQ(d.coefF[2], std::pow(0.5, 2.25) * 1.4721580892888);
    // Zero to a positive power is 0, so a zero exponent wipes out its coefficients instead of
    // giving a NaN.
    for (const auto* column : {&d.coefS, &d.coefP, &d.coefD, &d.coefF}) EXPECT_EQ((*column)[1], 0.0);

    // With "Normalized Coefficients" the columns stay as read.
    qx::CheckpointData n = shells({0}, {1});
    n.exponents = {4.0};
    n.coefS = {0.25};
    n.normalizedCoefficients = true;
    ASSERT_TRUE(qx::normalizeCoefficients(n));
    EXPECT_EQ(n.coefS[0], 0.25);
}

// Exponents repeat from atom to atom and their factors are reused: every primitive gets the
// factors of its own exponent, bit for bit, however many exponents there are (more than the
// reuse keeps) and in whatever order they repeat.
TEST(BasisLoader, RepeatedExponentsGetTheFactorsOfTheirOwnExponent) {
    std::mt19937_64 rng(11);
    std::vector<double> distinct;
    for (int i = 0; i < 700; ++i) distinct.push_back(std::ldexp(static_cast<double>(rng() % 1000000 + 1), -static_cast<int>(rng() % 30)));
    distinct.push_back(0.0);
    const int n = 5000;
    qx::CheckpointData d = shells({0}, {n});
    d.exponents.clear();
    // A third of the entries walk the list in order and the rest pick at random, so both regular
    // and irregular repeats occur.
    for (int k = 0; k < n; ++k) d.exponents.push_back(distinct[k % 3 == 0 ? static_cast<std::size_t>(k) % distinct.size() : rng() % distinct.size()]);
    d.coefS.assign(n, 1.0);
    d.coefP.assign(n, 1.0);
    d.coefD.assign(n, 1.0);
    d.coefF.assign(n, 1.0);
    ASSERT_TRUE(qx::normalizeCoefficients(d));
    for (int k = 0; k < n; ++k) {
        const double a = d.exponents[static_cast<std::size_t>(k)];
        // The comparison is exact, so the product is formed from the same pow and in the same
        // order; other grouping could differ in the last bit.
        ASSERT_EQ(d.coefS[static_cast<std::size_t>(k)], qx::portable::pow(a, 0.75) * 0.712705470355 * 1.0) << k;
        ASSERT_EQ(d.coefP[static_cast<std::size_t>(k)], qx::portable::pow(a, 1.25) * 1.42541094071 * 1.0) << k;
        ASSERT_EQ(d.coefD[static_cast<std::size_t>(k)], qx::portable::pow(a, 1.75) * 1.64592278065 * 1.0) << k;
        ASSERT_EQ(d.coefF[static_cast<std::size_t>(k)], qx::portable::pow(a, 2.25) * 1.4721580892888 * 1.0) << k;
    }
}

TEST(BasisLoader, NegativeExponentStopsTheWavefunction) {
    LogCapture log;
    qx::CheckpointData d = shells({0}, {6});
    d.exponents = {1, 1, 1, 1, -0.5, 1};
    d.coefS = {1, 1, 1, 1, 1, 1};
    // With exponent 4 this coefficient would become about 2.016 if it were scaled, so the 1.0
    // found below shows that the loop stopped at the fifth primitive.
    d.exponents[5] = 4.0;
    EXPECT_FALSE(qx::normalizeCoefficients(d));
    EXPECT_TRUE(d.noWavefunction);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"!!!Warning bad archive\n", "Negative exponent in Archive, #5 -0.500000\n"}));
    EXPECT_DOUBLE_EQ(d.coefS[0], 0.712705470355);  // done before the stop
    EXPECT_EQ(d.coefS[5], 1.0);                    // not reached
    EXPECT_TRUE(d.switchingMap.empty());

    qx::CheckpointData nan = shells({0}, {1});
    nan.exponents = {std::nan("")};
    // NaN compares false with zero either way, so a bare test for less than zero would let it
    // through.
    EXPECT_FALSE(qx::normalizeCoefficients(nan));
}

TEST(BasisLoader, SwitchingMaps) {
    struct Case {
        std::vector<int> types;
        int nBasis;
        std::vector<int> map;
    } cases[] = {
        {{0, -1, 2}, 11, {0, 1, 2, 3, 4, 5, 7, 10, 6, 8, 9}},
        {{-2}, 5, {2, 4, 0, 3, 1}},
        {{1, -3}, 10, {0, 1, 2, 6, 7, 5, 8, 4, 9, 3}},
        {{3}, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        qx::CheckpointData d = shells(c.types, std::vector<int>(c.types.size(), 1));
        d.nBasis = c.nBasis;
        d.pureSwitching = true;
        qx::computeFirstPrimitives(d);
        for (int i = 0; i < d.nShells; ++i) qx::convertShell(d, i);
        EXPECT_EQ(qx::buildSwitchingMap(d), 0);
        // Entry r names the checkpoint function written at place r. In the first case S takes
        // function 0 and S=P 1 to 4, so the D shell starts at 5 and its order 0, 2, 5, 1, 3, 4
        // becomes 5, 7, 10, 6, 8, 9.
        EXPECT_EQ(d.switchingMap, c.map);
        // Without the switch the map is the identity, still with one entry per basis function.
        d.pureSwitching = false;
        EXPECT_EQ(qx::buildSwitchingMap(d), 0);
        EXPECT_EQ(d.switchingMap.size(), static_cast<std::size_t>(c.nBasis));
        EXPECT_EQ(d.switchingMap.back(), c.nBasis - 1);
    }

    // A pure D shell counted as Cartesian in the basis-function count.
    LogCapture log;
    qx::CheckpointData d = shells({0, -2}, {1, 1});
    // One S and five pure D functions make 6, so 7 does not fit and the map is refused.
    d.nBasis = 7;
    d.pureSwitching = true;
    qx::computeFirstPrimitives(d);
    for (int i = 0; i < d.nShells; ++i) qx::convertShell(d, i);
    EXPECT_EQ(qx::buildSwitchingMap(d), 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{
                             "Shell count's do not match.  (6!=7) \nAre pure/cartesian flags set correctly?\n\n"});
}

// printf's "%19.10le" with D for e, as glibc writes it: a NaN keeps its sign ("-nan"), as the
// archive has it on every platform, where mingw-w64's C library would leave the sign out.
std::string printedWithD(double v) {
    if (std::isnan(v)) return std::signbit(v) ? "               -nan" : "                nan";
    std::array<char, 64> expected{};
    std::snprintf(expected.data(), expected.size(), "%19.10le", v);
    std::string want = expected.data();
    // In a finite number the exponent mark is the one e; infinity is printed as inf and passes
    // unchanged.
    for (char& c : want) {
        if (c == 'e') c = 'D';
    }
    return want;
}

TEST(ArchiveReal, MatchesPrintfWithD) {
    const double values[] = {0.0,     -0.0,   1.5,     -74.96314677567383, 1e-300, -2.5e-308, 1.7976931348623157e308,
                             123456.7, 1e100, 9.99999999995e-3, 0.5,  1e-13, 4.9e-324};
    for (const double v : values) {
        const std::string want = printedWithD(v);
        std::string got;
        qx::putArchiveReal(got, v);
        EXPECT_EQ(got, want) << v;
    }
    // Every double: random bit patterns, and the 9-digit decimals checkpoints hold.
    std::mt19937_64 rng(5);
    for (int i = 0; i < 200000; ++i) {
        double v = 0;
        if (i % 2 == 0) {
            const std::uint64_t bits = rng();
            // Copying the bits reaches NaNs, infinities and subnormal numbers, which arithmetic on
            // random integers would hardly produce.
            std::memcpy(&v, &bits, sizeof v);
        } else {
            std::array<char, 32> text{};
            std::snprintf(text.data(), text.size(), "%.8E", static_cast<double>(static_cast<std::int64_t>(rng() % 2000000001) - 1000000000) *
                                                              std::pow(10.0, static_cast<double>(rng() % 40) - 20));
            v = std::strtod(text.data(), nullptr);
        }
        const std::string want = printedWithD(v);
        std::string got;
        qx::putArchiveReal(got, v);
        ASSERT_EQ(got, want) << v;
    }
    // Where rounding to eleven digits is closest to a boundary: twelve-digit decimals ending in
    // 5 (some of them ties in binary as well), one unit of the last place either side of them,
    // and values that carry into a new leading digit.
    for (int i = 0; i < 200000; ++i) {
        // Adding multiples of ten to 100000000005 keeps the last digit 5. For the smallest value
        // that 5 is the first digit dropped when eleven are kept.
        const auto mantissa = static_cast<double>(static_cast<std::int64_t>(rng() % 900000000000ULL) * 10 + 100000000005LL);
        const double scale = std::pow(10.0, static_cast<double>(i % 3 ? rng() % 24 : rng() % 600) - (i % 3 ? 12 : 300));
        double v = (i % 2 ? -1.0 : 1.0) * mantissa * scale / 1e11;
        // Remainder 0 leaves v alone, 1 and 2 move it one step towards and away from zero, and 3
        // and 4 replace it, which also drops the sign.
        if (i % 5 == 1) v = std::nextafter(v, 0.0);
        if (i % 5 == 2) v = std::nextafter(v, 2 * v);
        // The first value is at the edge where the nines carry into 1.0000000000 with the next
        // exponent; the second lies just below and keeps its nines.
        if (i % 5 == 3) v = (rng() % 2 ? 9.99999999995 : 9.999999999949999) * scale;
        // These are whole or half numbers small enough to be exact in a double. 123456789015 is a
        // true tie after eleven digits and goes to the even neighbour, 1.2345678902D+11.
        if (i % 5 == 4) v = mantissa * (rng() % 2 ? 1.0 : 0.5);  // exact ties: 123456789015, 61728394507.5
        const std::string want = printedWithD(v);
        std::string got;
        qx::putArchiveReal(got, v);
        ASSERT_EQ(got, want) << v;
    }
    std::string one;
    // A literal result, so the layout is also pinned without help from printf.
    qx::putArchiveReal(one, 1.5);
    EXPECT_EQ(one, "   1.5000000000D+00");
}

// An empty block is still a line end, and a full line of four is closed once: the fifth value
// starts the second line.
TEST(ArchiveReal, ValueBlocks) {
    struct Case {
        std::vector<double> values;
        std::string text;
    } cases[] = {
        {{}, "\n"},
        {{1}, "   1.0000000000D+00\n"},
        {{1, 2, 3, 4}, "   1.0000000000D+00   2.0000000000D+00   3.0000000000D+00   4.0000000000D+00\n"},
        {{1, 2, 3, 4, -5}, "   1.0000000000D+00   2.0000000000D+00   3.0000000000D+00   4.0000000000D+00\n"
                           "  -5.0000000000D+00\n"},
    };
    for (const Case& c : cases) {
        qx::ArchiveOutput out;
        qx::writeValueBlock(out, c.values);
        EXPECT_EQ(out.text(), c.text);
    }
}

}  // namespace
