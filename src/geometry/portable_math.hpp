#pragma once
// cos, sin, acos, exp, log and pow with the same bits on every platform. The C libraries differ in the last
// bit of these functions (the 32-bit Windows runtime uses the x87 unit's own instructions), and
// a coordinate far from the origin shows that bit in its ninth decimal. These are computed
// with nothing but IEEE-754 addition, multiplication, division and square root, in
// double-double arithmetic, and rounded once at the end: they give the correctly rounded
// result in all but extremely rare cases, and so nearly always glibc's digits. sqrt needs no
// replacement: it is correctly rounded everywhere. The plug-in calls these, never the C
// library's transcendental functions.

namespace qx::portable {

double cos(double x) noexcept;
double sin(double x) noexcept;
// NaN outside [-1, 1].
double acos(double x) noexcept;
double exp(double x) noexcept;
double log(double x) noexcept;
// With the C library's special cases (0, infinities, NaN, negative bases with integer powers).
double pow(double x, double y) noexcept;

}  // namespace qx::portable
