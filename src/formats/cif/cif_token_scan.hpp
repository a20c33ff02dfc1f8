#pragma once
// The scans of the CIF tokenizer that the reader also runs in line, for the bare words of a row:
// white space and the end of a word.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/strings.hpp"

namespace qx {

namespace cif_scan {

// The characters that end a bare word: white space and "#". One look-up a character, as the
// word scan is where the tokenizer spends its time.
inline constexpr std::array<bool, 256> kWordEnds = [] {
    std::array<bool, 256> ends{};
    for (int c = 0; c < 256; ++c) ends[static_cast<std::size_t>(c)] = isSpace(static_cast<char>(c)) || c == '#';
    return ends;
}();

inline bool endsWord(char c) noexcept { return kWordEnds[static_cast<unsigned char>(c)]; }

// White space, by one look-up a character too: it comes before every token.
inline constexpr std::array<bool, 256> kSpaces = [] {
    std::array<bool, 256> spaces{};
    for (int c = 0; c < 256; ++c) spaces[static_cast<std::size_t>(c)] = isSpace(static_cast<char>(c));
    return spaces;
}();

inline bool isBlank(char c) noexcept { return kSpaces[static_cast<unsigned char>(c)]; }

// Where the bare word that starts at line[from] ends: the first word end from there, or the
// end of the line. Eight characters at a time while eight are left: every word end is below
// 0x24 (white space and "#" = 0x23), and (x - 0x2424..) & ~x & 0x80.. marks the bytes below
// 0x24, the lowest mark a true one (a borrow only runs upward from a marked byte); a marked byte
// that ends no word (a control character, "!" or a double quote) is stepped over.
inline std::size_t wordEnd(std::string_view line, std::size_t from) noexcept {
    std::size_t i = from;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
        while (i + 8 <= line.size()) {
            std::uint64_t x = 0;
            std::memcpy(&x, line.data() + i, sizeof x);
            const std::uint64_t marks = (x - kOnes * 0x24) & ~x & kHighs;
            if (marks == 0) {
                i += 8;
                continue;
            }
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
            if (endsWord(line[at])) return at;
            i = at + 1;
        }
    }
    while (i < line.size() && !endsWord(line[i])) ++i;
    return i;
}

}  // namespace cif_scan

}  // namespace qx
