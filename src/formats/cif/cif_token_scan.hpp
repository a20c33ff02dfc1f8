#pragma once
// The scans of the CIF tokenizer that the reader also runs in line, for the bare words of a row:
// white space and the end of a word.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/cif/cif_reader.hpp"
#include "text/byte_scan.hpp"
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
// end of the line. Eight characters at a time: every word end is below 0x24 (white space and
// "#" = 0x23); a byte below it that ends no word (a control character, "!" or a double quote) is
// stepped over.
inline std::size_t wordEnd(std::string_view line, std::size_t from) noexcept {
    return byte_scan::find(line.data(), from, line.size(), [](std::uint64_t w) { return byte_scan::below(w, 0x24); },
                           [](char c) { return endsWord(c); });
}

// The bare word that starts at t.line[start], whose first character opens no quote, text field
// or comment: the token and its kind, and the place after it (the end of the line where a
// comment follows the word).
inline int bareWord(CifTokenizer& t, std::size_t start, std::string_view& token) noexcept {
    const std::string_view line = t.line;
    t.tokenStart = start;
    const std::size_t i = wordEnd(line, start);
    token = line.substr(start, i - start);
    t.position = (i < line.size() && line[i] == '#') ? line.size() : i;
    if (token.size() == 1 && (token[0] == '.' || token[0] == '?')) return kCifNullValue;
    if (token.size() >= 2 && token[0] == '_') return kCifTag;
    return kCifWord;
}

}  // namespace cif_scan

}  // namespace qx
