#pragma once
// Where the archive writer's text goes: an in-memory text, or a file that receives the text in
// large pieces. Numbers are appended with the put* helpers of numbers.hpp and putArchiveReal.

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "text/numbers.hpp"

namespace qx {

class ArchiveOutput {
public:
    // Into memory: text() holds everything written.
    ArchiveOutput() = default;
    // Into file (not owned), through a buffer; flush() writes what is left.
    explicit ArchiveOutput(std::FILE* file) : file_(file) {}

    ArchiveOutput(const ArchiveOutput&) = delete;
    ArchiveOutput& operator=(const ArchiveOutput&) = delete;

    void append(const char* text, std::size_t n) {
        buffer_.append(text, n);
        if (file_ != nullptr && buffer_.size() >= kFlushSize) flush();
    }
    void append(std::string_view text) { append(text.data(), text.size()); }

    // False once a write to the file failed.
    bool flush();
    [[nodiscard]] bool failed() const noexcept { return failed_; }
    [[nodiscard]] const std::string& text() const noexcept { return buffer_; }
    // Bytes written so far, in memory or to the file.
    [[nodiscard]] std::int64_t size() const noexcept { return written_ + static_cast<std::int64_t>(buffer_.size()); }

    // The head: everything written before endHead() (the archive's first lines and its atoms,
    // all the archive reader looks at), kept in memory as well, so that the atoms are parsed
    // without reading the file back. Empty until endHead().
    void endHead();
    [[nodiscard]] const std::string& head() const noexcept { return head_; }
    [[nodiscard]] std::string takeHead() noexcept { return std::move(head_); }

private:
    static constexpr std::size_t kFlushSize = 1 << 16;
    std::FILE* file_ = nullptr;
    std::string buffer_;
    std::int64_t written_ = 0;  // to the file: an archive of 4 GB and more counts on 32-bit builds
    bool failed_ = false;
    bool keepingHead_ = true;
    std::string head_;
};

namespace archive_real {

constexpr std::size_t kWidth = 19;

// A 128-bit unsigned integer from two halves: portable to the 32-bit builds.
struct Wide {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
};

constexpr Wide multiply(std::uint64_t a, std::uint64_t b) noexcept {
#ifdef __SIZEOF_INT128__
    // The same product in the compiler's own 128-bit integer, where it has one: one instruction.
    __extension__ using Product = unsigned __int128;
    const Product p = static_cast<Product>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    const std::uint64_t a0 = a & 0xffffffffU, a1 = a >> 32, b0 = b & 0xffffffffU, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffU) + (p10 & 0xffffffffU);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xffffffffU)};
#endif
}

constexpr std::uint64_t kPow10[20] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL,
                                      100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL,
                                      1000000000000ULL, 10000000000000ULL, 100000000000000ULL,
                                      1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
                                      1000000000000000000ULL, 10000000000000000000ULL};

// 10^-9 to 10^11 as the doubles nearest to them.
constexpr double kPowersOfTenFrom9[21] = {1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1,
                                          1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11};

// The eleven significant digits of |value| as printf rounds them (to nearest, a tie to even),
// exactly: |value| = m * 2^-s, so |value| * 10^(10 - exponent) = m * 10^(10 - exponent) / 2^s, a
// 128-bit product shifted right. For 10^-9 <= |value| < 10^11 (the exponents of nearly every
// value a checkpoint holds), where 10^(10 - exponent) fits in 64 bits; false elsewhere, which
// the exact path of std::to_chars takes.
inline bool roundDigits(double value, std::uint64_t& digits, int& exponent) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff) return false;  // zero, subnormal, inf, nan
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int s = 1075 - biased;  // |value| = m / 2^s
    // floor(log10 |value|), estimated from the binary exponent (log10(2) ~ 78913 / 2^18) and
    // corrected below.
    int e = ((biased - 1023) * 78913) >> 18;
    // That is floor(log10 |value|) or one less: the mantissa decides, against the nearest
    // double of the next power of ten (a value next to it is set right by the loop).
    if (e >= -10 && e <= 10 && std::fabs(value) >= kPowersOfTenFrom9[e + 10]) ++e;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = 10 - e;
        if (k < 0 || k > 19 || s <= 0 || s >= 128) return false;
        const Wide p = multiply(m, kPow10[k]);
        // floor(p / 2^s), and what is left compared with half of 2^s.
        std::uint64_t whole = 0;
        int above = 0;  // the rest against one half: -1 below, 0 equal, 1 above
        if (s >= 64) {
            const int t = s - 64;
            whole = t == 0 ? p.hi : p.hi >> t;
            const std::uint64_t restHi = t == 0 ? 0 : p.hi & ((std::uint64_t{1} << t) - 1);
            const std::uint64_t halfHi = t == 0 ? 0 : std::uint64_t{1} << (t - 1);
            if (t == 0) {
                above = p.lo > (std::uint64_t{1} << 63) ? 1 : p.lo == (std::uint64_t{1} << 63) ? 0 : -1;
            } else {
                above = restHi > halfHi ? 1 : restHi < halfHi ? -1 : p.lo != 0 ? 1 : 0;
            }
        } else {
            if (p.hi >> s != 0) return false;  // more than 64 bits: the estimate was far off
            whole = (p.hi << (64 - s)) | (p.lo >> s);
            const std::uint64_t rest = p.lo & ((std::uint64_t{1} << s) - 1);
            const std::uint64_t half = std::uint64_t{1} << (s - 1);
            above = rest > half ? 1 : rest < half ? -1 : 0;
        }
        if (whole < kPow10[10]) {
            --e;
            continue;
        }
        if (whole >= kPow10[11]) {
            ++e;
            continue;
        }
        if (above > 0 || (above == 0 && (whole & 1U) != 0)) ++whole;
        if (whole == kPow10[11]) {  // 9.99999999995.. carries into a new leading digit
            whole = kPow10[10];
            ++e;
        }
        digits = whole;
        exponent = e;
        return true;
    }
    return false;
}

// The decimal pairs 00 to 99, two characters each.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// x (below 100000) as five digits at to.
inline void putFiveDigits(char* to, std::uint32_t x) noexcept {
    to[4] = static_cast<char>('0' + x % 10);
    x /= 10;
    const std::uint32_t lowPair = x % 100;
    const std::uint32_t highPair = x / 100;
    to[0] = kDigitPairs[2 * highPair];
    to[1] = kDigitPairs[2 * highPair + 1];
    to[2] = kDigitPairs[2 * lowPair];
    to[3] = kDigitPairs[2 * lowPair + 1];
}

// x (below 10^8) as eight digits at to. On a little-endian machine the digits are made in one
// 64-bit word: two lanes of four digits, split into pairs, then into single digits, each step
// a multiplication by a reciprocal that is exact in its range (x / 100 as x * 10486 >> 20 for
// x below 10^4, x / 10 as x * 103 >> 10 for x below 100).
inline void putEightDigits(char* to, std::uint32_t x) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t v = (x / 10000) | (std::uint64_t{x % 10000} << 32);  // the first four digits in the low lane
        const std::uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007F0000007FULL;
        v = hundreds | ((v - 100 * hundreds) << 16);
        const std::uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000FULL;
        v = tens | ((v - 10 * tens) << 8);
        v |= 0x3030303030303030ULL;
        std::memcpy(to, &v, sizeof v);
    } else {
        putFiveDigits(to + 3, x % 100000);
        x /= 100000;
        to[0] = static_cast<char>('0' + x / 100);
        to[1] = kDigitPairs[2 * (x % 100)];
        to[2] = kDigitPairs[2 * (x % 100) + 1];
    }
}

}  // namespace archive_real

// One archive real: printf's "%19.10le" (right-aligned in 19 characters, ten decimals, an
// exponent of at least two digits) with every "e" turned into "D": 1.5 gives
// "   1.5000000000D+00".
template <class Sink>
void putArchiveReal(Sink& sink, double value) {
    constexpr std::size_t kWidth = archive_real::kWidth;
    std::uint64_t digits = 0;
    int exponent = 0;
    if (archive_real::roundDigits(value, digits, exponent)) {
        // Two exponent digits: "  -d.ddddddddddD+ee", the sign's place blank for a positive value.
        std::array<char, kWidth> field;
        field[0] = ' ';
        field[1] = ' ';
        field[2] = std::signbit(value) ? '-' : ' ';
        // The first digit, the point, a pair and the last eight.
        const auto first = static_cast<std::uint32_t>(digits / archive_real::kPow10[10]);
        const std::uint64_t rest = digits - first * archive_real::kPow10[10];
        const auto pair = static_cast<std::uint32_t>(rest / archive_real::kPow10[8]);
        archive_real::putEightDigits(field.data() + 7, static_cast<std::uint32_t>(rest - pair * archive_real::kPow10[8]));
        field[3] = static_cast<char>('0' + first);
        field[4] = '.';
        field[5] = archive_real::kDigitPairs[2 * pair];
        field[6] = archive_real::kDigitPairs[2 * pair + 1];
        field[15] = 'D';
        field[16] = exponent < 0 ? '-' : '+';
        const int e = exponent < 0 ? -exponent : exponent;
        field[17] = static_cast<char>('0' + e / 10);
        field[18] = static_cast<char>('0' + e % 10);
        sink.append(field.data(), kWidth);
        return;
    }
    std::array<char, 64> field{};
    const auto r = std::to_chars(field.data() + kWidth, field.data() + field.size(), value, std::chars_format::scientific, 10);
    std::size_t n = r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - (field.data() + kWidth)) : 0;
    for (std::size_t i = kWidth; i < kWidth + n; ++i) {
        if (field[i] == 'e') field[i] = 'D';
    }
    // Right-aligned in 19 characters: the blanks go just before the digits.
    const std::size_t pad = n < kWidth ? kWidth - n : 0;
    for (std::size_t i = kWidth - pad; i < kWidth; ++i) field[i] = ' ';
    sink.append(field.data() + kWidth - pad, n + pad);
}

}  // namespace qx
