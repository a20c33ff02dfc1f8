#pragma once
// Buffered byte input over a C stream or an in-memory text. Readers pull characters one at a
// time (the line reader needs one character of push-back after a carriage return); the buffer
// keeps that cheap without the C library's per-character locking.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class InputStream {
public:
    static constexpr int kEnd = -1;

    InputStream() = default;
    // Reads from file (not owned) from its current position on.
    explicit InputStream(std::FILE* file) : file_(file) {}
    // Reads from a copy of text (tests, and texts made in memory).
    static InputStream fromText(std::string_view text);

    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;
    InputStream(InputStream&&) noexcept = default;
    InputStream& operator=(InputStream&&) noexcept = default;


    int get() {
        if (pos_ == end_ && !refill()) return kEnd;
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    int peek() {
        if (pos_ == end_ && !refill()) return kEnd;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    // The characters buffered from the current position on (refilled when empty; empty at the
    // end of the input), and a step over n of them: for readers that scan in bulk.
    std::string_view buffered() {
        if (pos_ == end_ && !refill()) return {};
        return {buffer_.data() + pos_, end_ - pos_};
    }
    void advance(std::size_t n) noexcept { pos_ = n < end_ - pos_ ? pos_ + n : end_; }

    // Puts back the character just read by get(); only one step, as ungetc guarantees.
    void unget() noexcept {
        if (pos_ > 0) --pos_;
    }

    // Offset of the next character from where reading began, and a return to such an offset.
    [[nodiscard]] std::int64_t tell() const noexcept { return base_ + static_cast<std::int64_t>(pos_); }
    bool seek(std::int64_t offset);

    // True once get() has met the end of the input.
    [[nodiscard]] bool atEnd() const noexcept { return ended_ && pos_ == end_; }

private:
    bool refill();

    std::FILE* file_ = nullptr;
    bool memory_ = false;
    bool ended_ = false;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::int64_t base_ = 0;  // input offset of buffer_[0]
};

}  // namespace qx
