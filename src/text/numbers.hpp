#pragma once
// The one locale-free number layer. Parsing reproduces, on purpose, the prefix rules of the C
// library's atof/atoi (leading white space, an optional sign, the longest number that begins the
// text, 0 when none does), but never depends on the decimal point of the process's locale: the
// host may have set a decimal-comma locale. Formatting gives the digits printf's %d, %f and %e
// would give ("%13.9f" and friends), through std::to_chars, which is exact and several times
// faster than printf.

#include <array>
#include <bit>
#include <cmath>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace qx {

// C-locale isspace: blank, \t, \n, \v, \f, \r.
constexpr bool isSpace(char c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool isAlpha(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char toUpper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char toLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Result of a prefix parse: the value and how many characters of the text it used (0 when the
// text does not begin with a number, after leading white space).
template <class T>
struct Parsed {
    T value{};
    std::size_t used = 0;
    [[nodiscard]] bool ok() const noexcept { return used != 0; }
};

// atof: the longest decimal (or hexadecimal, inf, nan) prefix; 0 when there is none. A value
// beyond the range of double gives +-infinity, one below it 0, as strtod does.
Parsed<double> parseDoublePrefix(std::string_view text) noexcept;
inline double parseDouble(std::string_view text) noexcept { return parseDoublePrefix(text).value; }

namespace detail {
// The powers of ten that are exact doubles: 10^0 to 10^22.
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
}  // namespace detail

// A whole text of the form [-]digits[.digits] (or [-].digits) with 1 to 15 digits: true and its
// value, which is the one parseDouble gives (the digits and the power of ten are exact
// doubles, and one division rounds correctly). False for any other text, which the caller
// reads with parseDoublePrefix. The coordinates of most files are such texts.
inline bool parseShortDecimal(std::string_view text, double& value) noexcept {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    const char* const begin = p;
    if (end - begin > 16) return false;
    unsigned long long mantissa = 0;
    const char* point = nullptr;
    for (; p != end; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
        if (d < 10) {
            mantissa = mantissa * 10 + d;
        } else if (*p == '.' && point == nullptr) {
            point = p;
        } else {
            return false;
        }
    }
    const std::ptrdiff_t digits = (end - begin) - (point != nullptr ? 1 : 0);
    if (digits < 1 || digits > 15) return false;
    const std::ptrdiff_t decimals = point != nullptr ? end - point - 1 : 0;
    const double v = static_cast<double>(mantissa) / detail::kPowersOfTen[decimals];
    value = negative ? -v : v;
    return true;
}

// The largest int, and the lowest of the symmetric range [-kIntMax, kIntMax]: a value in that
// range can always be negated.
inline constexpr long long kIntMax = std::numeric_limits<int>::max();
inline constexpr long long kIntMin = std::numeric_limits<int>::min();
inline constexpr long long kSymmetricIntMin = -kIntMax;

// v held to [lowest, kIntMax]: an int field of the input that holds a larger number reads as the
// nearest int (lowest is kIntMin unless a reader needs a higher floor).
constexpr int saturateToInt(long long v, long long lowest = kIntMin) noexcept {
    return static_cast<int>(v > kIntMax ? kIntMax : (v < lowest ? lowest : v));
}
// The symmetric variant: INT_MIN itself reads as -INT_MAX.
constexpr int saturateToSymmetricInt(long long v) noexcept { return saturateToInt(v, kSymmetricIntMin); }
// v when it lies in the symmetric range, else 0: for codes that mean nothing once out of range.
constexpr int symmetricIntOrZero(long long v) noexcept {
    return saturateToSymmetricInt(v) == v ? static_cast<int>(v) : 0;
}

// atoi/atol: optional sign and decimal digits; saturates instead of overflowing.
Parsed<long long> parseIntegerPrefix(std::string_view text) noexcept;
inline int parseInt(std::string_view text) noexcept { return saturateToInt(parseIntegerPrefix(text).value); }

// A whole text (after trimming white space) that is a number, nothing else.
bool isNumber(std::string_view text) noexcept;

// ---- formatting ---------------------------------------------------------------------------
// Each put* appends to any sink with append(const char*, std::size_t): std::string, Piece.

namespace detail {
template <class Sink>
void putPadded(Sink& sink, const char* text, std::size_t n, int width, bool left) {
    static constexpr char kBlanks[] = "                                                                ";
    std::size_t pad = (width > 0 && static_cast<std::size_t>(width) > n) ? static_cast<std::size_t>(width) - n : 0;
    if (!left) {
        for (; pad > 0;) {
            const std::size_t k = pad < 64 ? pad : 64;
            sink.append(kBlanks, k);
            pad -= k;
        }
    }
    sink.append(text, n);
    if (left) {
        for (; pad > 0;) {
            const std::size_t k = pad < 64 ? pad : 64;
            sink.append(kBlanks, k);
            pad -= k;
        }
    }
}
// value * 10^precision rounded to the nearest integer magnitude, for fixed notation (see
// putFixed); ok false when the rounding is a tie (left to std::to_chars, which breaks it to
// even), when the magnitude is 4e15 or more, or for inf and nan.
struct ScaledInteger {
    unsigned long long magnitude = 0;
    bool negative = false;
    bool ok = false;
};
// An unsigned 128-bit integer in two halves, with the few operations the exact rounding needs;
// the same code on every platform (32-bit targets have no built-in 128-bit type).
struct Unsigned128 {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};
inline Unsigned128 multiply64(std::uint64_t x, std::uint64_t y) noexcept {
    const std::uint64_t x0 = x & 0xFFFFFFFFU, x1 = x >> 32, y0 = y & 0xFFFFFFFFU, y1 = y >> 32;
    const std::uint64_t p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFU) + (p10 & 0xFFFFFFFFU);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFU)};
}
// x >> shift, for 0 < shift < 128.
inline Unsigned128 shiftRight(Unsigned128 x, int shift) noexcept {
    if (shift >= 64) return {0, x.high >> (shift - 64)};
    return {x.high >> shift, (x.high << (64 - shift)) | (x.low >> shift)};
}
// The bits of x below bit n, for 0 < n < 128.
inline Unsigned128 lowBits(Unsigned128 x, int n) noexcept {
    if (n >= 64) return {n == 64 ? 0 : x.high & ((std::uint64_t{1} << (n - 64)) - 1), x.low};
    return {0, x.low & ((std::uint64_t{1} << n) - 1)};
}
// The powers of ten as integers: 10^0 to 10^19.
inline constexpr std::uint64_t kIntegerPowersOfTen[] = {
    1ULL,           10ULL,           100ULL,           1000ULL,           10000ULL,
    100000ULL,      1000000ULL,      10000000ULL,      100000000ULL,      1000000000ULL,
    10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL, 100000000000000ULL,
    1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL,
    10000000000000000000ULL};
// The exact road of scaledInteger: a = m * 2^-shift, and a * 10^p = m * 10^p * 2^-shift, a
// 117-bit product m * 10^p shifted right and rounded by the bits shifted out. For a finite a
// of 0 or more with a * 10^precision below 4e15, 0 <= precision <= 19.
inline ScaledInteger scaledIntegerExactly(double a, int precision) noexcept {
    ScaledInteger s;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    const std::uint64_t m = biased == 0 ? bits : (bits & 0xFFFFFFFFFFFFFULL) | (std::uint64_t{1} << 52);
    const int shift = 1075 - (biased == 0 ? 1 : biased);  // a = m * 2^-shift (a < 4e15 < 2^52: shift > 0)
    if (shift > 117) {  // m * 10^p < 2^117 is below half a unit: the rounding is 0
        s.ok = true;
        return s;
    }
    const Unsigned128 product = multiply64(m, kIntegerPowersOfTen[precision]);
    const Unsigned128 whole = shiftRight(product, shift);
    const Unsigned128 rest = lowBits(product, shift);
    const Unsigned128 half = shift > 64 ? Unsigned128{std::uint64_t{1} << (shift - 65), 0}
                                        : Unsigned128{0, std::uint64_t{1} << (shift - 1)};
    if (whole.high != 0 || (rest.high == half.high && rest.low == half.low)) return s;
    const bool up = rest.high > half.high || (rest.high == half.high && rest.low > half.low);
    s.magnitude = whole.low + (up ? 1 : 0);
    s.ok = s.magnitude < 4000000000000000ULL;
    return s;
}
inline ScaledInteger scaledInteger(double value, int precision) noexcept {
    ScaledInteger s;
    if (precision < 0 || precision > 19) return s;
    const bool negative = std::signbit(value);
    const double a = value < 0 ? -value : value;
    // |value| * 10^p below 2^52: when k / 10^p reads back as value exactly, the spacing of
    // doubles at value (at most |value| * 2^-52) is below 10^-p and k is the rounding. The
    // comparison is false for inf and nan. Most numbers copied from a file end here.
    if (!(a * kPowersOfTen[precision] < 4.0e15)) return s;
    s.negative = negative;
    // (by way of a signed integer, which the products below 2^62 fit and which x86 converts in
    // one instruction each way)
    const auto k = static_cast<unsigned long long>(static_cast<long long>(a * kPowersOfTen[precision] + 0.5));
    if (static_cast<double>(static_cast<long long>(k)) / kPowersOfTen[precision] == a) {
        s.magnitude = k;
        s.ok = true;
        return s;
    }
    // Most computed numbers end here: y = a * 10^p, rounded once, is within y * 2^-53 of the
    // exact product, and its fraction (exact: y < 2^52) clearly away from one half, by four
    // times that, rounds as the exact product does.
    const double y = a * kPowersOfTen[precision];
    const auto whole = static_cast<unsigned long long>(static_cast<long long>(y));
    const double fraction = y - static_cast<double>(static_cast<long long>(whole));
    if (std::fabs(fraction - 0.5) > y * 0x1p-51) {
        s.magnitude = whole + (fraction > 0.5 ? 1 : 0);
        s.ok = s.magnitude < 4000000000000000ULL;
        return s;
    }
    ScaledInteger exact = scaledIntegerExactly(a, precision);
    exact.negative = negative;
    return exact;
}

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
inline constexpr std::uint32_t kPowersOfTen32[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Writes exactly count (at most 9) digits of v < 10^count backwards, ending before q; returns
// where they begin. Two digits at a time, in 32-bit arithmetic.
inline char* putDigits32(char* q, std::uint32_t v, std::size_t count) noexcept {
    for (; count >= 2; count -= 2) {
        const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
        v /= 100;
        *--q = kDigitPairs[pair + 1];
        *--q = kDigitPairs[pair];
    }
    if (count == 1) *--q = static_cast<char>('0' + v);
    return q;
}

// Writes the eight digits of v < 10^8 (leading zeros included) backwards, ending before q;
// returns where they begin. On little-endian machines all eight at once: the two halves of four
// digits, each split into pairs and the pairs into digits, one byte per digit in a word.
inline char* putEightDigits(char* q, std::uint32_t v) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t x = (v / 10000U) | (static_cast<std::uint64_t>(v % 10000U) << 32);
        std::uint64_t y = ((x * 5243U) >> 19) & 0x0000007F0000007FULL;  // each half / 100 (exact below 10^4)
        x = y | ((x - y * 100U) << 16);
        y = ((x * 103U) >> 10) & 0x000F000F000F000FULL;  // each pair / 10 (exact below 100)
        x = y | ((x - y * 10U) << 8);
        x |= 0x3030303030303030ULL;
        q -= 8;
        std::memcpy(q, &x, sizeof x);
        return q;
    } else {
        return putDigits32(q, v, 8);
    }
}

// Writes every digit of k (one for 0) backwards, ending before q; returns where they begin.
inline char* putAllDigitsBackward(char* q, unsigned long long k) noexcept {
    for (; k >= 100000000ULL; k /= 100000000ULL) q = putEightDigits(q, static_cast<std::uint32_t>(k % 100000000ULL));
    auto v = static_cast<std::uint32_t>(k);
    for (; v >= 100; v /= 100) {
        const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
        *--q = kDigitPairs[pair + 1];
        *--q = kDigitPairs[pair];
    }
    if (v >= 10) {
        *--q = kDigitPairs[v * 2 + 1];
        *--q = kDigitPairs[v * 2];
    } else {
        *--q = static_cast<char>('0' + v);
    }
    return q;
}
}  // namespace detail

// "%*d" / "%-*d"
template <class Sink>
void putInt(Sink& sink, long long value, int width = 0, bool left = false) {
    std::array<char, 24> buf;  // 20 digits and the sign
    char* const last = buf.data() + buf.size();
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char* q = detail::putAllDigitsBackward(last, magnitude);
    if (value < 0) *--q = '-';
    const auto n = static_cast<std::size_t>(last - q);
    if (width <= 0 || static_cast<std::size_t>(width) <= n) {
        sink.append(q, n);
        return;
    }
    detail::putPadded(sink, q, n, width, left);
}

namespace detail {
// Infinities and NaN, spelt "inf", "-inf" and "nan" on every platform: the sign of a NaN is
// whatever the arithmetic that made it left (x87 and SSE builds differ), so it is not written.
template <class Sink>
bool putNonFinite(Sink& sink, double value, int width) {
    if (std::isfinite(value)) return false;
    const std::string_view text = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    putPadded(sink, text.data(), text.size(), width, false);
    return true;
}
}  // namespace detail

// "%*.*f". Precision is limited to 20 digits.
template <class Sink>
void putFixed(Sink& sink, double value, int width, int precision) {
    if (detail::putNonFinite(sink, value, width)) return;
    precision = precision < 0 ? 6 : (precision > 20 ? 20 : precision);
    // Fast path: k = the exact binary value times 10^precision, rounded to an integer, is the
    // decimal k * 10^-precision that printf writes (ties, which it breaks to even, and
    // magnitudes of 4e15 and more go to std::to_chars).
    if (const auto fast = detail::scaledInteger(value, precision); fast.ok) {
        // Written from the right into one buffer of blanks: the decimals (zeros included),
        // the point, the integer part (at least one digit) and the sign, then appended at once
        // with the blanks of the width. k < 4e15 has at most 16 digits, so the number takes
        // at most 23 characters and leaves room for a width of 40 more.
        std::array<char, 64> buf;
        std::memset(buf.data(), ' ', buf.size());  // a fixed size: a few stores
        char* const last = buf.data() + buf.size();
        const auto p = static_cast<std::size_t>(precision);
        const std::uint64_t scale = detail::kIntegerPowersOfTen[p];
        const std::uint64_t integer = fast.magnitude / scale;
        std::uint64_t fraction = fast.magnitude - integer * scale;
        char* q = last;
        std::size_t decimals = p;
        for (; decimals > 8; decimals -= 8) {
            q = detail::putEightDigits(q, static_cast<std::uint32_t>(fraction % 100000000U));
            fraction /= 100000000U;
        }
        q = detail::putDigits32(q, static_cast<std::uint32_t>(fraction), decimals);  // fraction < 10^decimals
        if (p > 0) *--q = '.';
        q = detail::putAllDigitsBackward(q, integer);
        if (fast.negative) *--q = '-';
        const auto n = static_cast<std::size_t>(last - q);
        const std::size_t pad = width > 0 && static_cast<std::size_t>(width) > n ? static_cast<std::size_t>(width) - n : 0;
        if (pad > static_cast<std::size_t>(q - buf.data())) {
            detail::putPadded(sink, q, n, width, false);
            return;
        }
        q -= pad;
        sink.append(q, n + pad);
        return;
    }
    std::array<char, 400> buf;  // the longest %f of a double: 309 digits, sign, point, 20 decimals
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, precision);
    const std::size_t n = r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - buf.data()) : 0;
    detail::putPadded(sink, buf.data(), n, width, false);
}

// "%*.*e" (also "%le"): mantissa, "e", sign and at least two exponent digits.
template <class Sink>
void putExp(Sink& sink, double value, int width, int precision) {
    if (detail::putNonFinite(sink, value, width)) return;
    std::array<char, 64> buf;
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific,
                                 precision < 0 ? 6 : (precision > 30 ? 30 : precision));
    const std::size_t n = r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - buf.data()) : 0;
    detail::putPadded(sink, buf.data(), n, width, false);
}

// "%*s" / "%-*s"
template <class Sink>
void putText(Sink& sink, std::string_view text, int width = 0, bool left = false) {
    detail::putPadded(sink, text.data(), text.size(), width, left);
}

// Concatenates texts and integers into one std::string, for messages.
namespace detail {
inline void catOne(std::string& s, std::string_view v) { s.append(v); }
inline void catOne(std::string& s, const char* v) { s.append(v != nullptr ? v : ""); }
inline void catOne(std::string& s, const std::string& v) { s.append(v); }
inline void catOne(std::string& s, char c) { s.push_back(c); }
inline void catOne(std::string& s, int v) { putInt(s, v); }
inline void catOne(std::string& s, long v) { putInt(s, v); }
inline void catOne(std::string& s, long long v) { putInt(s, v); }
inline void catOne(std::string& s, unsigned v) { putInt(s, static_cast<long long>(v)); }
inline void catOne(std::string& s, unsigned long v) { putInt(s, static_cast<long long>(v)); }
inline void catOne(std::string& s, unsigned long long v) { putInt(s, static_cast<long long>(v)); }
void catOne(std::string& s, double v);  // "%g"-like shortest form, for diagnostics only
}  // namespace detail

template <class... Args>
std::string cat(const Args&... args) {
    std::string s;
    (detail::catOne(s, args), ...);
    return s;
}

}  // namespace qx
