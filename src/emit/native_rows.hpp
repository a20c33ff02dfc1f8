#pragma once
// The rows the native text holds most of, each written whole: an atom row ("%2d" and three
// " %13.9f", then the line end), a label row (the label in double quotes) and a bond row (three
// " %4d", then the line end). Each writer takes the common case only (an atomic number of at
// most two digits, coordinates the fixed-notation fast path of putFixed writes, bond fields of
// at most four digits) and returns 0 for anything else: the emitter then writes the row field
// by field with putInt and putFixed, the general road these writers must equal byte for byte.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "emit/emit_text.hpp"
#include "structure/structure_record.hpp"
#include "text/numbers.hpp"

namespace qx {

namespace native_rows {

// The longest row a writer below writes: the atom row of three 18-character numbers.
constexpr std::size_t kRowLimit = 64;

// The eight digits of v < 10^8 (leading zeros included) at to. On little-endian machines all
// at once: the halves v / 10^4 and v % 10^4 in the two 32-bit lanes of a word, each split into
// hundreds in 16-bit lanes, each of those into tens in bytes (divisions by 100 and 10 as
// multiplications, exact for these ranges), and '0' added to every byte.
inline void putEightDigits(char* to, std::uint32_t v) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t halves = (v / 10000) | (static_cast<std::uint64_t>(v % 10000) << 32);
        const std::uint64_t hundreds = ((halves * 5243) >> 19) & 0x0000007F0000007FULL;
        const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
        const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
        const std::uint64_t digits = (tens | ((pairs - tens * 10) << 8)) + 0x3030303030303030ULL;
        std::memcpy(to, &digits, sizeof digits);
    } else {
        detail::putDigits32(to + 8, v, 8);
    }
}

// " %13.9f" of value written from to on (14 characters, more when the number is wider than
// its field); 0 when the fixed-notation fast path of putFixed does not take the value.
inline std::size_t putBlankAndFixed13(char* to, double value) noexcept {
    const detail::ScaledInteger s = detail::scaledInteger(value, 9);
    if (!s.ok) return 0;
    // magnitude < 4e15, so the integer part is below 4e6 and the decimals are nine digits.
    const auto integer = static_cast<std::uint32_t>(s.magnitude / 1000000000ULL);
    const auto decimals = static_cast<std::uint32_t>(s.magnitude % 1000000000ULL);
    const std::size_t integerDigits = integer < 10 ? 1 : integer < 100 ? 2 : integer < 1000 ? 3 : 7;
    if (integerDigits + (s.negative ? 1 : 0) > 3) {
        // Wider numbers, written into a buffer first.
        std::array<char, 32> buf;
        char* const last = buf.data() + buf.size();
        char* q = detail::putDigits32(last, decimals, 9);
        *--q = '.';
        q = detail::putAllDigitsBackward(q, integer);
        if (s.negative) *--q = '-';
        while (last - q < 13) *--q = ' ';
        *--q = ' ';
        const auto n = static_cast<std::size_t>(last - q);
        std::memcpy(to, q, n);
        return n;
    }
    // The field of 13 and the blank before it: blanks, then the number from the right.
    std::memcpy(to, "              ", 14);
    to[5] = static_cast<char>('0' + decimals / 100000000);
    putEightDigits(to + 6, decimals % 100000000);
    to[4] = '.';
    char* q = detail::putDigits32(to + 4, integer, integerDigits);
    if (s.negative) *--q = '-';
    return 14;
}

// " %4d" of 0 <= value <= 9999 at to (5 characters).
inline void putBlankAndField4(char* to, long long value) noexcept {
    std::memcpy(to, "     ", 5);
    detail::putAllDigitsBackward(to + 5, static_cast<unsigned long long>(value));
}

// " %4d" of -999 <= value <= 9999 at to (5 characters); false (nothing written) for any other
// value, which takes the general road.
inline bool putBlankAndSignedField4(char* to, long long value) noexcept {
    if (value < -999 || value > 9999) return false;
    std::memcpy(to, "     ", 5);
    char* const q = detail::putAllDigitsBackward(to + 5, static_cast<unsigned long long>(value < 0 ? -value : value));
    if (value < 0) q[-1] = '-';
    return true;
}

// The atom row "%2d %13.9f %13.9f %13.9f\n" of atomic number z at xyz, written from to on (at
// most kRowLimit characters); 0 when it takes the general road.
inline std::size_t writeAtomRow(char* to, int z, const Vec3& xyz) noexcept {
    if (z < 0 || z > 99) return 0;
    to[0] = z < 10 ? ' ' : static_cast<char>('0' + z / 10);
    to[1] = static_cast<char>('0' + z % 10);
    std::size_t n = 2;
    for (const double x : xyz) {
        const std::size_t k = putBlankAndFixed13(to + n, x);
        if (k == 0) return 0;
        n += k;
    }
    to[n++] = '\n';
    return n;
}

// The label row "\"%s\"\n" of a label (no NUL in it), written from to on; 0 for a label too
// long for kRowLimit, which takes the general road.
inline std::size_t writeLabelRow(char* to, std::string_view label) noexcept {
    if (label.size() + 3 > kRowLimit) return 0;
    to[0] = '"';
    if (!label.empty()) std::memcpy(to + 1, label.data(), label.size());
    to[label.size() + 1] = '"';
    to[label.size() + 2] = '\n';
    return label.size() + 3;
}

// The bond row " %4d %4d %4d\n" of three values, written from to on (16 characters); 0 when a
// value is outside 0 to 9999 and the row takes the general road.
inline std::size_t writeBondRow(char* to, long long a, long long b, long long c) noexcept {
    const auto fits = [](long long v) { return v >= 0 && v <= 9999; };
    if (!fits(a) || !fits(b) || !fits(c)) return 0;
    putBlankAndField4(to, a);
    putBlankAndField4(to + 5, b);
    putBlankAndField4(to + 10, c);
    to[15] = '\n';
    return 16;
}

}  // namespace native_rows

// Rows from the cursor's index up to count, one piece each, as the emitters' line loops write
// them: true when all are written, false when a row filled the chunk (the index names the next
// one). A row that writeRow(to, i) takes (at most kRowLimit characters, none of them NUL, the
// count returned) goes straight into the chunk while it has room for the longest such row;
// the others, and every row once room is short, are built by putLine(Piece&, i) and go through
// emitText, with the same bytes and the same chunk ends. Each row is handed to memo, when given,
// to be kept.
template <typename WriteRow, typename PutLine>
bool emitRows(EmitCursor& c, OutputBuffer& out, int count, const WriteRow& writeRow, const PutLine& putLine,
              RowMemo* memo = nullptr) {
    if (memo != nullptr && !memo->recording()) memo = nullptr;  // asked once, not at every row
    Piece p;
    while (c.index < count) {
        const auto i = static_cast<std::size_t>(c.index);
        ++c.index;
        if (out.size - out.length > static_cast<int>(native_rows::kRowLimit)) {
            if (const std::size_t n = writeRow(out.data + out.length, i); n != 0) {
                if (memo != nullptr) memo->record(std::string_view(out.data + out.length, n));
                out.length += static_cast<int>(n);
                out.data[out.length] = '\0';
                if (out.roomLow()) return false;
                continue;
            }
        }
        p.clear();
        std::array<char, native_rows::kRowLimit> row;
        if (const std::size_t n = writeRow(row.data(), i); n != 0) {
            p.append(row.data(), n);
        } else {
            putLine(p, i);
        }
        if (memo != nullptr) memo->record(p.view());
        if (emitText(out, p) < 0) return false;
    }
    return true;
}

}  // namespace qx
