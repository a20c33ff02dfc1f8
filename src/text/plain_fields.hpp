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
// Appends the digits from d on to mantissa (four at a time while four follow, on little-endian
// machines); returns the end of the run. The mantissa wraps past 19 digits: callers reject those.
inline const char* appendDigits(const char* d, const char* end, unsigned long long& mantissa) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - d >= 4) {
            std::uint32_t v = 0;
            std::memcpy(&v, d, sizeof v);
            // No byte above '9' (adding 0x46 carries into its top bit) and none below '0'.
            if ((((v + 0x46464646U) | (v - 0x30303030U)) & 0x80808080U) != 0) break;
            v -= 0x30303030U;
            v = (v * 10) + (v >> 8);  // byte 0: the first pair, byte 2: the second
            mantissa = mantissa * 10000 + ((v & 0xFFU) * 100) + ((v >> 16) & 0xFFU);
            d += 4;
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
    static constexpr double kInversePowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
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
    const double v = static_cast<double>(mantissa) / kInversePowers[decimals];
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
