#pragma once
// The one field scanner of the readers: fields taken left to right with the C library's scanning
// rules (white space before each field, the longest number that begins the text, a word up to
// white space), so "0 0-0.734683" scans as 0, 0, -0.734683 where a word split would see
// "0-0.734683". Over one line (FieldScanner) or off a stream across lines (StreamFieldScanner).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/input_stream.hpp"
#include "text/numbers.hpp"
#include "text/strings.hpp"

namespace qx {

// Fields of one line, left to right. integer(int&) holds a value to the symmetric range of int
// (the interchange readers subtract and negate atom numbers); a run of integers holds each to the
// full range of int, as a run of "%d" conversions does.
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
        value = saturateToSymmetricInt(v);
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

    // Up to max numbers the way a run of "%lf" conversions takes them: each skips white space
    // and takes the longest number there; the first text that is not a number ends the run.
    // Calls store(value) for each; returns how many were read.
    template <class Store>
    int numbers(int max, Store&& store) noexcept(noexcept(store(0.0))) {
        int n = 0;
        for (double v = 0; n < max && number(v); ++n) store(v);
        return n;
    }
    int numbers(int max) noexcept {
        return numbers(max, [](double) noexcept {});
    }
    // The same for "%d": decimal integers with an optional sign, each saturated to int.
    template <class Store>
    int integers(int max, Store&& store) noexcept(noexcept(store(0))) {
        int n = 0;
        for (long long v = 0; n < max && integer(v); ++n) store(saturateToInt(v));
        return n;
    }
    int integers(int max) noexcept {
        return integers(max, [](int) noexcept {});
    }

    [[nodiscard]] std::string_view rest() const noexcept { return text_.substr(pos_); }
    // The offset after the last field read.
    [[nodiscard]] std::size_t position() const noexcept { return pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The same scanning taken off a stream character by character, for values that run across
// lines: a value that cannot be read leaves the stream at the offending character. A value is
// written in the number syntax of formatted scanning (digits, a point and an exponent; nan and
// inf), not in every form a prefix parse accepts.
class StreamFieldScanner {
public:
    explicit StreamFieldScanner(InputStream& in) noexcept : in_(in) {}

    // Skips white space (line ends included) and reads a decimal integer, saturated to int.
    bool integer(int& value) {
        skipSpace();
        text_.clear();
        takeSign();
        if (!takeDigits()) return false;
        value = saturateToInt(parseIntegerPrefix(text_).value);
        return true;
    }

    // Skips white space and reads a real: digits with a point and an exponent, or nan / inf.
    bool number(double& value) {
        skipSpace();
        text_.clear();
        takeSign();
        int c = in_.peek();
        if (c == 'n' || c == 'N' || c == 'i' || c == 'I') {
            while (text_.size() < 12 && isAlpha(static_cast<char>(in_.peek()))) text_.push_back(static_cast<char>(in_.get()));
        } else {
            bool digits = takeDigits();
            if (in_.peek() == '.') {
                text_.push_back(static_cast<char>(in_.get()));
                digits = takeDigits() || digits;
            }
            if (!digits) return false;
            c = in_.peek();
            if (c == 'e' || c == 'E') {
                text_.push_back(static_cast<char>(in_.get()));
                takeSign();
                takeDigits();
            }
        }
        const Parsed<double> p = parseDoublePrefix(text_);
        if (!p.ok()) return false;
        value = p.value;
        return true;
    }

private:
    void skipSpace() {
        for (int c = in_.get(); c != InputStream::kEnd; c = in_.get()) {
            if (!isSpace(static_cast<char>(c))) {
                in_.unget();
                return;
            }
        }
    }
    void takeSign() {
        const int c = in_.peek();
        if (c == '+' || c == '-') text_.push_back(static_cast<char>(in_.get()));
    }
    bool takeDigits() {
        bool any = false;
        for (int c = in_.get(); c != InputStream::kEnd; c = in_.get()) {
            if (!isDigit(static_cast<char>(c))) {
                in_.unget();
                break;
            }
            // Digits beyond what a double can tell apart are consumed but not kept.
            if (text_.size() < 400) text_.push_back(static_cast<char>(c));
            any = true;
        }
        return any;
    }

    // The characters of one value (a value longer than the buffer keeps its head).
    struct ValueText {
        std::array<char, 416> text{};
        std::size_t length = 0;
        void clear() noexcept { length = 0; }
        void push_back(char c) noexcept {
            if (length < text.size()) text[length++] = c;
        }
        [[nodiscard]] std::size_t size() const noexcept { return length; }
        operator std::string_view() const noexcept { return {text.data(), length}; }
    };

    InputStream& in_;
    ValueText text_;
};

}  // namespace qx
