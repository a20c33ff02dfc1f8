#pragma once
// Where the archive writer's text goes: an in-memory text, or a file that receives the text in
// large pieces. Numbers are appended with the put* helpers of numbers.hpp and putArchiveReal.

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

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
    [[nodiscard]] std::size_t size() const noexcept { return written_ + buffer_.size(); }

private:
    static constexpr std::size_t kFlushSize = 1 << 16;
    std::FILE* file_ = nullptr;
    std::string buffer_;
    std::size_t written_ = 0;
    bool failed_ = false;
};

// One archive real: printf's "%19.10le" (right-aligned in 19 characters, ten decimals, an
// exponent of at least two digits) with every "e" turned into "D": 1.5 gives
// "   1.5000000000D+00".
template <class Sink>
void putArchiveReal(Sink& sink, double value) {
    constexpr std::size_t kWidth = 19;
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
