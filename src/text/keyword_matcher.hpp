#pragma once
// Keyword lines of the semi-empirical and quantum-chemistry inputs: the word splitter and the
// pattern test the readers use to recognise keywords in any case.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// Keyword words are at most 127 characters.
constexpr std::size_t kKeywordWordSize = 128;

// Where one keyword word lies in the text: [begin, end).
struct KeywordSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Skips white space from pos and takes one word: up to the next white space outside quotes.
// word gets it upper-cased, cut to size - 1 characters. When the word holds "=", value gets the
// characters after the first "=" (upper-cased, cut to size - 1 characters; empty otherwise). A
// value that begins with a single or double quote runs to the matching closing quote (or the
// end of the text) and may hold white space; the quotes are not part of the value, and a
// backslash before the quote character or before another backslash takes that character
// literally. Characters after the closing quote up to white space belong to the word only.
// Returns where the word lies (its end is where the next search starts), or nothing when no
// word is left. A word longer than the buffers is cut there, but the span covers all of it, so
// that the next word never begins inside it.
std::optional<KeywordSpan> nextKeywordWord(std::string_view text, std::size_t pos, std::string& word,
                                           std::string& value, std::size_t size = kKeywordWordSize);

// True when text matches pattern as a whole. "|" separates alternatives, each tried from the
// start of the text. "*" matches one or more characters, "?" exactly one; any other pattern
// character must equal the text character, where an upper-case pattern letter also accepts its
// lower-case letter (a lower-case pattern letter accepts only itself).
bool matchKeyword(std::string_view pattern, std::string_view text) noexcept;

}  // namespace qx
