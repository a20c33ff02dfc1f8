#include "structure/portable_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using qx::portable::acos;
using qx::portable::cos;
using qx::portable::sin;

struct Case {
    double (*f)(double) noexcept;
    const char* name;
    double x;
    double expected;  // the correctly rounded value, from 300-bit arithmetic
};

// The correctly rounded result, also where a C library is one ulp off (the last rows of each
// function: glibc 2.36 and the 32-bit Windows runtime both miss some of them).
const Case kCases[] = {
    {cos, "cos", 0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54},  // cos of the double nearest pi/2
    {sin, "sin", 0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53},  // sin of the double nearest pi
    {cos, "cos", 0x1.e848000000000p+19, 0x1.df9df9906d32cp-1},  // cos 1e6
    {sin, "sin", 0x1.e240c9fbe76c9p+16, -0x1.ff50e60ab53f9p-1},
    {cos, "cos", 0x1.7f7ede5c889d6p+20, -0x1.09ec71f8f063bp-34},  // near 1000001 pi/2
    {cos, "cos", 0x1.54aa1044cb44p+0, 0x1.e6f785dd4635bp-3},
    {cos, "cos", 0x1.83497ac5fc902p+2, 0x1.f24da433a0401p-1},
    {sin, "sin", -0x1.beb18a1e9f585p+1, 0x1.5d654f5c63b93p-2},
    {sin, "sin", 0x1.996daa8d69p+15, -0x1.e007626c9f0cbp-1},
    {acos, "acos", 0.5, 0x1.0c152382d7366p+0},
    {acos, "acos", 0x1.fffffffffffffp-1, 0x1.0000000000000p-26},  // the double below 1
    {acos, "acos", -0x1.fffffffffffffp-1, 0x1.921fb52442d18p+1},
    {acos, "acos", -0x1.3333333333333p-2, 0x1.e0200bbc96ad8p+0},
    {acos, "acos", -0x1.9ff6a4164dd24p-2, 0x1.fd35e573dcc87p+0},
    {acos, "acos", 0x1.c88e00fe225ep-2, 0x1.1bd1aa55d4b9dp+0},
    {acos, "acos", -0x1.306c979c04f4ep-1, 0x1.1a9097df2ef0dp+1},
    {acos, "acos", 1.0, 0.0},
    {acos, "acos", -1.0, 0x1.921fb54442d18p+1},
    {acos, "acos", 0.0, 0x1.921fb54442d18p+0},
    {sin, "sin", 1e-300, 1e-300},
    {cos, "cos", 1e-300, 1.0},
};

TEST(PortableMath, CorrectlyRoundedValues) {
    for (const Case& c : kCases) {
        EXPECT_EQ(c.f(c.x), c.expected) << c.name << "(" << std::hexfloat << c.x << ")";
    }
}

TEST(PortableMath, SignsAndSpecialArguments) {
    EXPECT_TRUE(std::signbit(sin(-0.0)));
    EXPECT_EQ(cos(-0.0), 1.0);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(cos(inf)));
    EXPECT_TRUE(std::isnan(sin(-inf)));
    EXPECT_TRUE(std::isnan(sin(std::nan(""))));
    EXPECT_TRUE(std::isnan(acos(1.0000000000000002)));
    EXPECT_TRUE(std::isnan(acos(-2.0)));
    // Arguments beyond any angle still give a value in [-1, 1], the same everywhere.
    for (const double x : {4.1e15, 1e16, 1e300, -1e300}) {
        EXPECT_LE(std::fabs(cos(x)), 1.0) << x;
        EXPECT_LE(std::fabs(sin(x)), 1.0) << x;
    }
}

// Over many arguments: symmetric, as close to the C library as its own accuracy allows (the
// 32-bit Windows runtime is far off near multiples of pi, where the x87 unit reduces with a
// 66-bit pi), sin^2 + cos^2 = 1, and acos inverts cos on [0, pi].
TEST(PortableMath, AgreesWithTheCLibrary) {
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> angle(-50.0, 50.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 20000; ++i) {
        const double x = i < 1441 ? (i - 720) * 0.017453292519943295 : angle(random);
        ASSERT_EQ(cos(-x), cos(x)) << x;
        ASSERT_EQ(sin(-x), -sin(x)) << x;
        ASSERT_NEAR(cos(x), std::cos(x), 2.3e-16) << x;
        ASSERT_NEAR(sin(x), std::sin(x), 2.3e-16) << x;
        ASSERT_NEAR(sin(x) * sin(x) + cos(x) * cos(x), 1.0, 4e-16) << x;
        const double u = unit(random);
        ASSERT_NEAR(acos(u), std::acos(u), 4.5e-16) << u;
        ASSERT_NEAR(cos(acos(u)), u, 4e-16) << u;
    }
}

}  // namespace
