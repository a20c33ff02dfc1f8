#include "geometry/portable_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using qx::portable::acos;
using qx::portable::cos;
using qx::portable::exp;
using qx::portable::log;
using qx::portable::pow;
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
    {exp, "exp", 0x1.b603322200554p+7, 0x1.f1bad658bb97bp+315},
    {exp, "exp", -0x1.5a34332982b22p+8, 0x1.7280d0fe8f92bp-500},
    {exp, "exp", 1.0, 0x1.5bf0a8b145769p+1},
    {log, "log", 0x1.c9de8cf3113dep-1, -0x1.c9b0b06085301p-4},
    {log, "log", 0x1.3e3f22d3173eep-1, -0x1.e6e8f215d583ep-2},
    {log, "log", 4.9e-324, -0x1.74385446d71c3p+9},  // the smallest subnormal
};

TEST(PortableMath, CorrectlyRoundedValues) {
    for (const Case& c : kCases) {
        EXPECT_EQ(c.f(c.x), c.expected) << c.name << "(" << std::hexfloat << c.x << ")";
    }
}

struct PowCase {
    double x, y, expected;
};

TEST(PortableMath, PowCorrectlyRounded) {
    // Among them the primitive-normalisation powers a^0.75, a^1.25, a^1.75 and a^2.25.
    const PowCase cases[] = {
        {0x1.938bac0b8cd4fp+36, 0x1.78d12da6397bp-2, 0x1.674fba78b3a81p+13},
        {0x1.485f362474f5ep-21, 2.25, 0x1.78ef45c5fc8d3p-47},
        {0x1.524f93335c8a4p-24, 2.25, 0x1.df5be4b73a8efp-54},
        {0.1219, 0.75, 0x1.a6817fb3c18e9p-3},
        {3.42525091, 1.25, 0x1.2a39d94404dafp+2},
        {38.3, 1.75, 0x1.26d3d1358528ap+9},
        {5484.67166, 2.25, 0x1.edc3769d79f91p+27},
        {0.3, 0.75, 0x1.9f16b43a4badcp-2},
        {2.0, 10.0, 1024.0},
        {10.0, -2.0, 0.01},
        {-2.0, 3.0, -8.0},
        {-2.0, -2.0, 0.25},
    };
    for (const PowCase& c : cases) {
        EXPECT_EQ(pow(c.x, c.y), c.expected) << std::hexfloat << c.x << " ^ " << c.y;
    }
}

// The special cases of the C library's pow, with signs.
TEST(PortableMath, PowSpecialCases) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const PowCase cases[] = {
        {nan, 0.0, 1.0},     {1.0, nan, 1.0},     {0.0, 3.0, 0.0},      {-0.0, 3.0, -0.0},
        {-0.0, 2.0, 0.0},    {0.0, -1.0, inf},    {-0.0, -1.0, -inf},   {-0.0, -2.0, inf},
        {-1.0, inf, 1.0},    {0.5, inf, 0.0},     {2.0, inf, inf},      {0.5, -inf, inf},
        {inf, -1.0, 0.0},    {-inf, 3.0, -inf},   {-inf, 2.0, inf},     {-inf, -3.0, -0.0},
        {1e300, 2.0, inf},   {1e-300, 2.0, 0.0},  {-8.0, 1.0 / 3.0, nan}, {nan, 1.0, nan},
    };
    for (const PowCase& c : cases) {
        const double r = pow(c.x, c.y);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(r)) << c.x << " ^ " << c.y;
        } else {
            EXPECT_EQ(r, c.expected) << c.x << " ^ " << c.y;
            EXPECT_EQ(std::signbit(r), std::signbit(c.expected)) << c.x << " ^ " << c.y;
        }
    }
    EXPECT_EQ(exp(-inf), 0.0);
    EXPECT_EQ(exp(710.0), inf);
    EXPECT_EQ(log(0.0), -inf);
    EXPECT_TRUE(std::isnan(log(-1.0)));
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
// 66-bit pi), sin^2 + cos^2 = 1, acos inverts cos on [0, pi]; log and pow within an ulp.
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
        const double a = exp(angle(random) * 0.5);  // 1e-11 .. 1e11
        const double y = angle(random) * 0.1;
        ASSERT_NEAR(log(a), std::log(a), 4.5e-16 * std::fabs(std::log(a)) + 1e-300) << a;
        ASSERT_NEAR(pow(a, y), std::pow(a, y), 2.3e-16 * std::pow(a, y)) << a << " ^ " << y;
    }
}

}  // namespace
