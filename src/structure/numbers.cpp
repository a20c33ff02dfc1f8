/*
 * Reads a number from the start of a text, tests whether a whole text is one, and appends a double
 * in its shortest round-trip form. Both prefix parsers skip white space, take one optional sign
 * and return the value with the count of characters consumed from the start of the given text, so
 * a caller can resume right after it. isNumber trims the text and requires the double parser to
 * consume all that is left.
 */
#include "structure/numbers.hpp"

#include <cmath>
#include <limits>

namespace qx {

namespace {

std::size_t skipSpace(std::string_view t, std::size_t i) noexcept {
    while (i < t.size() && isSpace(t[i])) ++i;
    return i;
}

// Sign of the exponent written in a decimal number text, to tell overflow from underflow.
bool exponentIsNegative(std::string_view t) noexcept {
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The first e decides: in "1e-400" it is at index 1 and the minus at index 2, so the
        // result is true.
        if (t[i] == 'e' || t[i] == 'E') return i + 1 < t.size() && t[i + 1] == '-';
    }
    return false;
}

}  // namespace

Parsed<double> parseDoublePrefix(std::string_view text) noexcept {
    std::size_t i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view rest = text.substr(i);
    // from_chars accepts a minus itself, so without this test "+-5" would read as -5.
    if (rest.empty() || rest[0] == '+' || rest[0] == '-') return {};

    double value = 0.0;
    std::size_t used = 0;
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        const auto r = std::from_chars(rest.data() + 2, rest.data() + rest.size(), value, std::chars_format::hex);
        if (r.ec == std::errc() || r.ec == std::errc::result_out_of_range) {
            // Counted from rest, not from the digits, so that the 0x is included: "0x1F" gives 31
            // with 4 characters used.
            used = static_cast<std::size_t>(r.ptr - rest.data());
            if (r.ec != std::errc()) value = std::numeric_limits<double>::infinity();
        } else {
            value = 0.0;  // "0x" without hex digits: strtod reads the 0
            used = 1;
        }
    } else {
        const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
        if (r.ec == std::errc::invalid_argument) return {};
        used = static_cast<std::size_t>(r.ptr - rest.data());
        if (r.ec == std::errc::result_out_of_range) {
            value = exponentIsNegative(rest.substr(0, used)) ? 0.0 : std::numeric_limits<double>::infinity();
        }
    }
    // i covers the white space and the sign: "  -2.5x" gives -2.5 with 3 + 3 = 6 used. Negating at
    // the end also keeps "-0" a negative zero.
    return {negative ? -value : value, i + used};
}

Parsed<long long> parseIntegerPrefix(std::string_view text) noexcept {
    std::size_t i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    unsigned long long magnitude = 0;
    constexpr unsigned long long kLimit = 9223372036854775807ULL;
    bool saturated = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (!saturated) {
            magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - '0');
            if (magnitude > kLimit) saturated = true;
        }
    }
    // Blank text or a lone sign has no digit and counts as no number.
    if (i == start) return {};
    long long value = saturated ? (negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max())
                                : (negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude));
    return {value, i};
}

bool isNumber(std::string_view text) noexcept {
    std::size_t b = skipSpace(text, 0);
    std::size_t e = text.size();
    while (e > b && isSpace(text[e - 1])) --e;
    if (b == e) return false;
    const auto p = parseDoublePrefix(text.substr(b, e - b));
    // "12abc" fails here, as 2 of its 5 characters are used.
    return p.ok() && p.used == e - b;
}

namespace detail {
void catOne(std::string& s, double v) {
    // The shortest form of a double needs at most 24 characters, such as -2.2250738585072014e-308,
    // so 32 are enough.
    std::array<char, 32> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    s.append(buf.data(), r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - buf.data()) : 0);
}
}  // namespace detail

}  // namespace qx
