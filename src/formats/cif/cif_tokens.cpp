// CIF tokens: bare words, tags, null values, quoted values and semicolon text fields, line by
// line on top of the shared line reader.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "formats/cif/cif_reader.hpp"
#include "formats/cif/cif_token_scan.hpp"
#include "text/byte_scan.hpp"
#include "text/line_reader.hpp"
#include "text/numbers.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

using cif_scan::endsWord;
using cif_scan::isBlank;

// Where the first quote c, line feed or carriage return from line[from] on is, or the end of the
// line: eight characters at a time.
std::size_t quoteStop(std::string_view line, std::size_t from, char c) noexcept {
    const auto quote = static_cast<unsigned char>(c);
    return byte_scan::first(
        line.data(), from, line.size(),
        [quote](std::uint64_t w) { return byte_scan::equalTo(w, quote) | byte_scan::equalTo(w, '\n') | byte_scan::equalTo(w, '\r'); },
        [c](char x) { return x == c || x == '\n' || x == '\r'; });
}

// At most 1022 characters and a line feed: a longer line comes in pieces.
constexpr LinePolicy kLines = kInputPieces.withLimit(1022);

// Most lines are read in place; the rest, as those at the buffer's edge, into t.copy.
bool readLine(CifTokenizer& t) {
    t.position = 0;
    t.tokenStart = 0;
    if (t.stream == nullptr) {
        t.line = {};
        return false;
    }
    return readLineViewInline(*t.stream, t.line, t.copy, kLines);
}

// A semicolon text field that opens at the start of t.line. (The rare tokens are read out of
// line: the bare word's road then keeps fewer registers to save.)
[[gnu::noinline]] int readTextField(CifTokenizer& t, std::string_view& view) {
    std::string& token = t.text;
    token.clear();
    bool cut = false;
    auto store = [&](std::string_view text) {
        const std::size_t room = CifTokenizer::kTokenLimit - token.size();
        if (text.size() > room) {
            cut = true;
            text = text.substr(0, room);
        }
        token.append(text);
    };
    store(std::string_view(t.line).substr(1));
    for (;;) {
        if (!readLine(t)) {  // no closing line: the value is lost
            token.clear();
            view = {};
            return kCifEnd;
        }
        if (!t.line.empty() && t.line[0] == ';') break;
        store(t.line);
    }
    readLine(t);  // the rest of the closing line is ignored; at the end line stays empty
    view = token;
    return cut ? kCifLongTextField : kCifTextField;
}

// A value between quotes that opens at t.line[t.position]: it ends at the same quote followed by
// white space, or at the end of the line.
[[gnu::noinline]] int readQuotedValue(CifTokenizer& t, std::string_view& token) {
    const std::string_view line = t.line;
    const std::size_t start = t.position;
    const char c = line[start];
    std::size_t end = start + 1;
    for (;; ++end) {
        end = quoteStop(line, end, c);
        if (end >= line.size() || line[end] != c) break;  // the line ends there
        if (end + 1 >= line.size() || isSpace(line[end + 1])) break;
    }
    token = line.substr(start + 1, end - start - 1);
    t.position = end < line.size() && line[end] == c ? end + 1 : end;
    return kCifQuotedValue;
}

}  // namespace

void startCifTokens(CifTokenizer& t, InputStream& stream, std::string_view text) {
    t.stream = &stream;
    t.copy.assign(text);
    t.line = t.copy;
    t.position = 0;
    t.tokenStart = 0;
}

int nextCifToken(CifTokenizer& t, std::string_view& token) {
    for (;;) {
        // (by a copy of the place: a character read could be a byte of t.position, which would
        // otherwise be stored at every step)
        const std::string_view text = t.line;
        std::size_t position = t.position;
        while (position < text.size() && isBlank(text[position])) ++position;
        t.position = position;
        if (position < text.size() && text[position] != '#') break;
        // the end of the line, or a comment: on to the next line
        if (!readLine(t)) {
            token = {};
            return kCifEnd;
        }
        std::size_t first = 0;
        while (first < t.line.size() && isSpace(t.line[first])) ++first;
        if (first < t.line.size()) continue;  // tokens, or a comment line dropped by the loop
        // a line of nothing but white space
        readLine(t);
        token = {};
        return kCifBlankLine;
    }

    const std::string_view line = t.line;
    const std::size_t start = t.position;
    t.tokenStart = start;
    const char c = line[start];

    if (c == ';' && start == 0) return readTextField(t, token);

    if (c == '\'' || c == '"') return readQuotedValue(t, token);

    return cif_scan::bareWord(t, start, token);
}

int nextCifToken(CifTokenizer& t, std::string& token) {
    std::string_view view;
    const int kind = nextCifToken(t, view);
    token.assign(view);
    return kind;
}

}  // namespace qx
