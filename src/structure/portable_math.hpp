#pragma once
// cos, sin and acos with the same bits on every platform. The C libraries differ in the last
// bit of these functions (the 32-bit Windows runtime uses the x87 unit's own instructions), and
// a coordinate far from the origin shows that bit in its ninth decimal. These are computed
// with nothing but IEEE-754 addition, multiplication, division and square root, in
// double-double arithmetic, and rounded once at the end: they give the correctly rounded
// result in all but extremely rare cases, so also the digits of glibc's functions. sqrt needs
// no replacement: it is correctly rounded everywhere. Callers of cos, sin and acos in the
// plug-in use these, never the C library's.

namespace qx::portable {

double cos(double x) noexcept;
double sin(double x) noexcept;
// NaN outside [-1, 1].
double acos(double x) noexcept;

}  // namespace qx::portable
