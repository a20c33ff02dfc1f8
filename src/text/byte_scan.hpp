#pragma once
// Scans eight bytes at a time. A mask has the high bit of each byte of a little-endian word that
// is zero, equal to a given byte or below one; such a mask is exact at its lowest marked byte
// (a borrow only runs upward from a marked byte) and may mark bytes above it falsely, so a scan
// takes the lowest mark and confirms it. Machines of the other byte order take the plain loops.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qx::byte_scan {

inline constexpr bool kWordwise = std::endian::native == std::endian::little;
inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The eight bytes from p on as a word.
inline std::uint64_t load(const char* p) noexcept {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

constexpr std::uint64_t zeros(std::uint64_t w) noexcept { return (w - kOnes) & ~w & kHighs; }
constexpr std::uint64_t equalTo(std::uint64_t w, unsigned char c) noexcept { return zeros(w ^ (kOnes * c)); }
constexpr std::uint64_t below(std::uint64_t w, unsigned char c) noexcept { return (w - kOnes * c) & ~w & kHighs; }

// The byte of the lowest mark.
constexpr std::size_t lowest(std::uint64_t marks) noexcept { return static_cast<std::size_t>(std::countr_zero(marks)) / 8; }

// The first i in [from, n) whose byte marks(word) marks, where marks(w) is exact at its lowest
// mark (as the masks above are) and exact(c) tells the same of a single byte; else n.
template <class Marks, class Exact>
std::size_t first(const char* p, std::size_t from, std::size_t n, const Marks& marks, const Exact& exact) noexcept {
    std::size_t i = from;
    if constexpr (kWordwise) {
        for (; i + 8 <= n; i += 8) {
            if (const std::uint64_t m = marks(load(p + i)); m != 0) return i + lowest(m);
        }
    }
    while (i < n && !exact(p[i])) ++i;
    return i;
}

// The first i in [from, n) with accept(p[i]), else n, where marks(word) marks every byte of a
// word that accept takes and maybe others (a class of bytes around them): a marked byte accept
// refuses is stepped over.
template <class Marks, class Accept>
std::size_t find(const char* p, std::size_t from, std::size_t n, const Marks& marks, const Accept& accept) noexcept {
    std::size_t i = from;
    if constexpr (kWordwise) {
        while (i + 8 <= n) {
            const std::uint64_t m = marks(load(p + i));
            if (m == 0) {
                i += 8;
                continue;
            }
            const std::size_t at = i + lowest(m);
            if (accept(p[at])) return at;
            i = at + 1;
        }
    }
    while (i < n && !accept(p[i])) ++i;
    return i;
}

}  // namespace qx::byte_scan
