#include "text/numbers.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace qx {

namespace {

using detail::kPowersOfTen;

std::size_t skipSpace(std::string_view t, std::size_t i) noexcept {
    while (i < t.size() && isSpace(t[i])) ++i;
    return i;
}

// Sign of the exponent written in a decimal number text, to tell overflow from underflow.
bool exponentIsNegative(std::string_view t) noexcept {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == 'e' || t[i] == 'E') return i + 1 < t.size() && t[i + 1] == '-';
    }
    return false;
}


// Eight bytes as one little-endian word, whatever the machine's byte order.
inline std::uint64_t eightBytes(const char* p) noexcept {
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    }
    return v;
}

// Four bytes as one little-endian word.
inline std::uint32_t fourBytes(const char* p) noexcept {
    std::uint32_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    }
    return v;
}

// True when all eight bytes are decimal digits: adding 0x46 carries into the top bit of a
// byte above '9', subtracting 0x30 borrows into it for a byte below '0'.
inline bool eightDigits(std::uint64_t v) noexcept {
    return (((v + 0x4646464646464646ULL) | (v - 0x3030303030303030ULL)) & 0x8080808080808080ULL) == 0;
}

// The value of eight digit bytes (the first byte the most significant digit): pairs, then
// fours, then the eight, each step one multiplication.
inline std::uint64_t valueOfEightDigits(std::uint64_t v) noexcept {
    v -= 0x3030303030303030ULL;
    v = (v * 10) + (v >> 8);  // byte 2k: digit pair k
    v = (((v & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
         (((v >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >> 32;
    return v;
}

// The same for four bytes in the low half of a word.
inline bool fourDigits(std::uint32_t v) noexcept {
    return (((v + 0x46464646U) | (v - 0x30303030U)) & 0x80808080U) == 0;
}
inline std::uint32_t valueOfFourDigits(std::uint32_t v) noexcept {
    v -= 0x30303030U;
    v = (v * 10) + (v >> 8);  // byte 0: the first pair, byte 2: the second
    return ((v & 0xFFU) * 100) + ((v >> 16) & 0xFFU);
}

// Appends the run of digits at p to mantissa (wrapping past 19 digits, which callers reject)
// and returns the end of the run.
inline const char* appendDigits(const char* p, const char* end, unsigned long long& mantissa) noexcept {
    while (end - p >= 8) {
        const std::uint64_t v = eightBytes(p);
        if (!eightDigits(v)) break;
        mantissa = mantissa * 100000000ULL + valueOfEightDigits(v);
        p += 8;
    }
    if (end - p >= 4) {
        const auto v = static_cast<std::uint32_t>(fourBytes(p));
        if (fourDigits(v)) {
            mantissa = mantissa * 10000ULL + valueOfFourDigits(v);
            p += 4;
        }
    }
    while (p != end && isDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    return p;
}

// The common case of a plain decimal with at most 15 significant digits and a power of ten
// within 10^+-22: both are exact doubles, so one multiplication or division rounds correctly
// and gives the same value as the full conversion. Returns false for anything else.
bool parseSimpleDecimal(std::string_view t, double& value, std::size_t& used) noexcept {
    const char* const begin = t.data();
    const char* const end = begin + t.size();
    const char* p = begin;
    // Leading zeros are not significant; every digit after the first non-zero one is. More
    // than 15 wrap the mantissa, but those texts go to the full conversion anyway.
    unsigned long long mantissa = 0;
    while (p != end && *p == '0') ++p;
    const char* const significantBegin = p;
    p = appendDigits(p, end, mantissa);
    std::ptrdiff_t significant = p - significantBegin;
    bool anyDigit = p != begin;
    int exponent = 0;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        if (mantissa == 0) {
            while (p != end && *p == '0') ++p;
        }
        const char* const counted = p;
        p = appendDigits(p, end, mantissa);
        significant += p - counted;
        exponent = -static_cast<int>(p - fraction);
        anyDigit = anyDigit || p != fraction;
    }
    if (significant > 15) return false;
    if (!anyDigit) return false;
    std::size_t i = static_cast<std::size_t>(p - begin);
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        bool negative = false;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) negative = t[j++] == '-';
        if (j < t.size() && isDigit(t[j])) {
            int e = 0;
            for (; j < t.size() && isDigit(t[j]); ++j) {
                if (e > 1000) return false;
                e = e * 10 + (t[j] - '0');
            }
            exponent += negative ? -e : e;
            i = j;
        }
    }
    if (exponent < -22 || exponent > 22) {
        if (mantissa != 0) return false;
        exponent = 0;
    }
    const double m = static_cast<double>(mantissa);
    value = exponent >= 0 ? m * kPowersOfTen[exponent] : m / kPowersOfTen[-exponent];
    used = i;
    return true;
}

}  // namespace

Parsed<double> parseDoublePrefix(std::string_view text) noexcept {
    std::size_t i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view rest = text.substr(i);
    if (rest.empty() || rest[0] == '+' || rest[0] == '-') return {};

    double value = 0.0;
    std::size_t used = 0;
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        const auto r = std::from_chars(rest.data() + 2, rest.data() + rest.size(), value, std::chars_format::hex);
        if (r.ec == std::errc() || r.ec == std::errc::result_out_of_range) {
            used = static_cast<std::size_t>(r.ptr - rest.data());
            if (r.ec != std::errc()) value = std::numeric_limits<double>::infinity();
        } else {
            value = 0.0;  // "0x" without hex digits: strtod reads the 0
            used = 1;
        }
    } else if (parseSimpleDecimal(rest, value, used)) {
        // done
    } else {
        const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
        if (r.ec == std::errc::invalid_argument) return {};
        used = static_cast<std::size_t>(r.ptr - rest.data());
        if (r.ec == std::errc::result_out_of_range) {
            value = exponentIsNegative(rest.substr(0, used)) ? 0.0 : std::numeric_limits<double>::infinity();
        }
    }
    return {negative ? -value : value, i + used};
}

Parsed<long long> parseIntegerPrefix(std::string_view text) noexcept {
    std::size_t i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    unsigned long long magnitude = 0;
    constexpr unsigned long long kLimit = 9223372036854775807ULL;
    bool saturated = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (!saturated) {
            magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - '0');
            if (magnitude > kLimit) saturated = true;
        }
    }
    if (i == start) return {};
    long long value = saturated ? (negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max())
                                : (negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude));
    return {value, i};
}

bool isNumber(std::string_view text) noexcept {
    std::size_t b = skipSpace(text, 0);
    std::size_t e = text.size();
    while (e > b && isSpace(text[e - 1])) --e;
    if (b == e) return false;
    const auto p = parseDoublePrefix(text.substr(b, e - b));
    return p.ok() && p.used == e - b;
}

namespace detail {

void catOne(std::string& s, double v) {
    if (putNonFinite(s, v, 0)) return;
    std::array<char, 32> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    s.append(buf.data(), r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - buf.data()) : 0);
}
}  // namespace detail

}  // namespace qx
