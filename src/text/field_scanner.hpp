#pragma once
// Line and field helpers of the interchange readers (mol2, SDF, MacroModel): whole physical
// lines, and a left-to-right field scanner with the C library's scanning rules (white space
// before each field, the longest number that begins the text, a word up to white space), so
// "0 0-0.734683" scans as 0, 0, -0.734683 where a word split would see "0-0.734683".

#include <string>
#include <string_view>

#include "text/input_stream.hpp"
#include "text/numbers.hpp"
#include "text/strings.hpp"

namespace qx {

// One physical line without its line end; false at the end of input. A line longer than keep
// characters keeps its first keep characters and the rest is passed over, so an overlong line
// never turns into extra lines.
inline bool readWholeLine(InputStream& in, std::string& line, std::size_t keep = 4096) {
    if (!readInputLine(line, static_cast<int>(keep) + 2, in)) return false;
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        return true;
    }
    std::string rest;
    while (readInputLine(rest, 4098, in)) {
        if (!rest.empty() && rest.back() == '\n') break;
    }
    return true;
}

class FieldScanner {
public:
    explicit FieldScanner(std::string_view text) noexcept : text_(text) {}

    bool integer(long long& value) noexcept {
        const auto p = parseIntegerPrefix(text_.substr(pos_));
        if (!p.ok()) return false;
        value = p.value;
        pos_ += p.used;
        return true;
    }
    bool integer(int& value) noexcept {
        long long v = 0;
        if (!integer(v)) return false;
        value = v > 2147483647LL ? 2147483647 : (v < -2147483647LL ? -2147483647 : static_cast<int>(v));
        return true;
    }
    bool number(double& value) noexcept {
        const auto p = parseDoublePrefix(text_.substr(pos_));
        if (!p.ok()) return false;
        value = p.value;
        pos_ += p.used;
        return true;
    }
    bool word(std::string_view& value) noexcept {
        while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
        if (pos_ >= text_.size()) return false;
        const std::size_t b = pos_;
        while (pos_ < text_.size() && !isSpace(text_[pos_])) ++pos_;
        value = text_.substr(b, pos_ - b);
        return true;
    }
    [[nodiscard]] std::string_view rest() const noexcept { return text_.substr(pos_); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace qx
