#pragma once
// Text services every reader and emitter shares: case-insensitive comparison,
// element symbols, fitting a text into a width, column cutting and word splitting.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/numbers.hpp"

namespace qx {

// _stricmp / _strnicmp: ASCII letters fold to one case; negative, 0 or positive.
int compareNoCase(std::string_view a, std::string_view b) noexcept;
int compareNoCaseN(std::string_view a, std::string_view b, std::size_t n) noexcept;
inline bool equalsNoCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}
bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept;

// Atomic numbers 0..112; 0 is the dummy element "Du".
constexpr int kMaxElement = 112;
// The atomic number (1..112) of a one- or two-letter symbol in either case, else 0.
int elementNumber(std::string_view symbol) noexcept;
// The symbol of z, or the empty text outside 0..112.
std::string_view elementSymbol(int z) noexcept;

// A copy of text without trailing white space (never dropping its first two characters), cut
// to width by keeping its head and tail around a "~": 7, "~", 7 at width 15.
std::string fitText(std::string_view text, int width);

// The text within the first 60 characters of a line, without leading and trailing white space.
std::string_view trimField(std::string_view line) noexcept;

// The text before its first NUL byte (all of it when there is none), as a C string reads it.
std::string_view upToFirstNul(std::string_view text) noexcept;

// Leading and trailing white space removed.
std::string_view trim(std::string_view text) noexcept;
std::string_view trimRight(std::string_view text) noexcept;

// The columns [first, first + width) of a line (0-based), clamped to the line: empty past its
// end, never an exception.
constexpr std::string_view column(std::string_view line, std::size_t first, std::size_t width) noexcept {
    if (first >= line.size()) return {};
    return line.substr(first, width);
}

// Up to N blank-separated words of a text; count says how many were found. Words beyond N are
// not split off (the last word does not swallow them: they are simply not looked at).
template <std::size_t N>
struct Words {
    std::array<std::string_view, N> word{};
    std::size_t count = 0;
    [[nodiscard]] std::string_view operator[](std::size_t i) const noexcept { return i < count ? word[i] : std::string_view{}; }
};

template <std::size_t N>
Words<N> splitWords(std::string_view text) noexcept {
    Words<N> w;
    std::size_t i = 0;
    while (w.count < N) {
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i >= text.size()) break;
        const std::size_t b = i;
        while (i < text.size() && !isSpace(text[i])) ++i;
        w.word[w.count++] = text.substr(b, i - b);
    }
    return w;
}

constexpr bool startsWith(std::string_view text, std::string_view prefix) noexcept {
    return text.substr(0, prefix.size()) == prefix;
}

// The line without its line end (LF, CR or CRLF).
constexpr std::string_view withoutLineEnd(std::string_view line) noexcept {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

}  // namespace qx
