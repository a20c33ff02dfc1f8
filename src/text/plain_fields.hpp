#pragma once
// The common case of a numeric field, read in one pass: a plain decimal ([-]digits[.digits],
// 1 to 15 digits) or a plain integer ([-]digits, 1 to 18 digits), followed by a byte that ends
// the field. For such a field the value is the one parseDoublePrefix / parseIntegerPrefix gives
// (15 digits and the power of ten are exact doubles, so one division rounds correctly, as the
// full conversion does); any other text is declined, and the reader takes its general road.
// The readers of large files (xyz frames, mol2 and SDF atom and bond lines) use these to read
// their common lines without a second pass over each field.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/numbers.hpp"

namespace qx::plain {

namespace detail {
// The value of the k (0 to 8) decimal digits in the low bytes of w (the first digit in the
// lowest byte, each byte holding its digit's value 0-9); the bytes above them are ignored.
inline std::uint64_t digitsValue(std::uint64_t w, int k) noexcept {
    if (k == 0) return 0;
    // The digits to the top of the word, zeros (leading zero digits) below them.
    w <<= 8 * (8 - k);
    w = (w * 10) + (w >> 8);  // bytes 0, 2, 4, 6: the pairs of digits
    w = (((w & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((w >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    return w;
}

// Appends the digits from d on to mantissa (up to eight at a time on little-endian machines);
// returns the end of the run. The mantissa wraps past 19 digits: callers reject those.
inline const char* appendDigits(const char* d, const char* end, unsigned long long& mantissa) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - d >= 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, d, sizeof w);
            const std::uint64_t values = w - 0x3030303030303030ULL;
            // The bytes above '9' (adding 0x46 carries into the top bit) or below '0'; the
            // lowest mark is always a true one, as the bytes below it carry and borrow nothing.
            const std::uint64_t marks = ((w + 0x4646464646464646ULL) | values) & 0x8080808080808080ULL;
            if (marks == 0) {
                mantissa = mantissa * qx::detail::kPowersOfTen32[8] + digitsValue(values, 8);
                d += 8;
                continue;
            }
            const int k = std::countr_zero(marks) / 8;
            if (k != 0) mantissa = mantissa * qx::detail::kPowersOfTen32[k] + digitsValue(values, k);
            return d + k;
        }
    }
    for (; d != end && isDigit(*d); ++d) mantissa = mantissa * 10 + static_cast<unsigned>(*d - '0');
    return d;
}
}  // namespace detail

// A plain decimal from p on that ends at the end of the text or at a byte for which
// endsField(byte) is true: true, its value and p after it; false (p unchanged) otherwise.
template <class EndsField>
bool decimal(const char*& p, const char* end, double& value, EndsField endsField) noexcept {
    const char* q = p;
    const bool negative = q != end && *q == '-';
    if (negative) ++q;
    const char* const begin = q;
    unsigned long long mantissa = 0;
    q = detail::appendDigits(q, end, mantissa);
    const char* point = nullptr;
    if (q != end && *q == '.') {
        point = q;
        q = detail::appendDigits(q + 1, end, mantissa);
    }
    if (q != end && !endsField(*q)) return false;
    if (q - begin > 16) return false;
    const std::ptrdiff_t digits = (q - begin) - (point != nullptr ? 1 : 0);
    if (digits < 1 || digits > 15) return false;
    const std::ptrdiff_t decimals = point != nullptr ? q - point - 1 : 0;
    const double v = static_cast<double>(mantissa) / qx::detail::kPowersOfTen[decimals];
    value = negative ? -v : v;
    p = q;
    return true;
}

// A plain integer from p on, ended as a decimal is.
template <class EndsField>
bool integer(const char*& p, const char* end, long long& value, EndsField endsField) noexcept {
    const char* q = p;
    const bool negative = q != end && *q == '-';
    if (negative) ++q;
    const char* const begin = q;
    unsigned long long magnitude = 0;
    q = detail::appendDigits(q, end, magnitude);
    if (q == begin || q - begin > 18) return false;
    if (q != end && !endsField(*q)) return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    p = q;
    return true;
}

inline bool isBlank(char c) noexcept { return c == ' '; }

// The first byte from p on that is not a blank; end when there is none. Eight at a time on
// little-endian machines.
inline const char* skipBlanks(const char* p, const char* end) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - p >= 8; p += 8) {
            std::uint64_t v = 0;
            std::memcpy(&v, p, sizeof v);
            const std::uint64_t x = v ^ 0x2020202020202020ULL;
            if (x != 0) return p + std::countr_zero(x) / 8;
        }
    }
    while (p != end && *p == ' ') ++p;
    return p;
}

// A fixed column that holds blanks, a plain decimal and blanks: true and the value, which is
// what parseDouble gives of the column (and isNumber is true of it); false for any other column.
inline bool columnDecimal(std::string_view column, double& value) noexcept {
    const char* p = column.data();
    const char* const end = p + column.size();
    while (p != end && *p == ' ') ++p;
    if (p == end || !decimal(p, end, value, isBlank)) return false;
    while (p != end && *p == ' ') ++p;
    return p == end;
}

// A fixed column that holds blanks, a plain integer and blanks: true and the value, which is
// what parseIntegerPrefix gives of the trimmed column (which it reads whole).
inline bool columnInteger(std::string_view column, long long& value) noexcept {
    const char* p = column.data();
    const char* const end = p + column.size();
    while (p != end && *p == ' ') ++p;
    if (p == end || !integer(p, end, value, isBlank)) return false;
    while (p != end && *p == ' ') ++p;
    return p == end;
}

}  // namespace qx::plain
