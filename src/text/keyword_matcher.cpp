#include "text/keyword_matcher.hpp"

#include "text/numbers.hpp"

namespace qx {

namespace {

// Appends c upper-cased while the buffer has room.
void putBounded(std::string& out, char c, std::size_t limit) {
    if (out.size() < limit) out.push_back(toUpper(c));
}

bool sameCharacter(char patternChar, char textChar) noexcept {
    if (patternChar == '?' || patternChar == textChar) return true;
    return patternChar >= 'A' && patternChar <= 'Z' && textChar == toLower(patternChar);
}

// One alternative against the whole text. "*" takes at least one character; when the rest does
// not match, the last "*" takes one character more and the rest is tried again.
bool matchAlternative(std::string_view pattern, std::string_view text) noexcept {
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t pi = 0;
    std::size_t ti = 0;
    std::size_t starPattern = kNone;  // the last "*" met
    std::size_t resumeText = 0;       // where the pattern after that "*" is being tried
    while (ti < text.size()) {
        if (pi < pattern.size() && pattern[pi] == '*') {
            starPattern = pi++;
            resumeText = ++ti;  // its one character
            continue;
        }
        if (pi < pattern.size() && sameCharacter(pattern[pi], text[ti])) {
            ++pi;
            ++ti;
            continue;
        }
        if (starPattern == kNone) return false;
        pi = starPattern + 1;
        ti = ++resumeText;
    }
    // A "*" left over would need a character that is not there.
    return pi == pattern.size();
}

}  // namespace

std::optional<KeywordSpan> nextKeywordWord(std::string_view text, std::size_t pos, std::string& word,
                                           std::string& value, std::size_t size) {
    word.clear();
    value.clear();
    const std::size_t limit = size > 0 ? size - 1 : 0;
    const std::size_t n = text.size();
    std::size_t i = pos;
    while (i < n && isSpace(text[i])) ++i;
    if (i >= n) return std::nullopt;

    KeywordSpan span;
    span.begin = i;
    bool inValue = false;
    bool valueClosed = false;  // a quoted value ended at its closing quote
    char quote = '\0';
    while (i < n) {
        const char c = text[i];
        if (quote != '\0') {
            if (c == '\\' && i + 1 < n && (text[i + 1] == quote || text[i + 1] == '\\')) {
                putBounded(word, c, limit);
                putBounded(word, text[i + 1], limit);
                putBounded(value, text[i + 1], limit);
                i += 2;
                continue;
            }
            putBounded(word, c, limit);
            if (c == quote) {
                quote = '\0';
                valueClosed = true;
            } else {
                putBounded(value, c, limit);
            }
            ++i;
            continue;
        }
        if (isSpace(c)) break;
        putBounded(word, c, limit);
        ++i;
        if (!inValue && c == '=') {
            inValue = true;
            if (i < n && (text[i] == '"' || text[i] == '\'')) {
                quote = text[i];
                putBounded(word, quote, limit);
                ++i;
            }
            continue;
        }
        if (inValue && !valueClosed) putBounded(value, c, limit);
    }
    span.end = i;
    return span;
}

bool matchKeyword(std::string_view pattern, std::string_view text) noexcept {
    for (;;) {
        const std::size_t bar = pattern.find('|');
        if (matchAlternative(pattern.substr(0, bar), text)) return true;
        if (bar == std::string_view::npos) return false;
        pattern.remove_prefix(bar + 1);
    }
}

}  // namespace qx
