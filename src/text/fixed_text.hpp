#pragma once
// A fixed-width, always NUL-terminated text field. The host's records carry texts of fixed
// capacity (a label is 16 bytes, a Z-matrix field 32); assign() never writes past the field and
// reports whether the text had to be cut.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/byte_scan.hpp"

namespace qx {

template <std::size_t N>
class FixedText {
    static_assert(N >= 1);

public:
    static constexpr std::size_t kCapacity = N - 1;  // characters, without the NUL

    // Only the first byte is cleared: tables of fields grow by thousands of rows at a time.
    constexpr FixedText() noexcept { data_[0] = '\0'; }
    explicit FixedText(std::string_view text) noexcept { assign(text); }

    // Copies at most kCapacity characters; true when the whole text fitted.
    bool assign(std::string_view text) noexcept {
        const std::size_t n = text.size() < kCapacity ? text.size() : kCapacity;
        if (n != 0) std::memcpy(data_.data(), text.data(), n);
        data_[n] = '\0';
        return n == text.size();
    }
    void clear() noexcept {
        data_[0] = '\0';
    }

    // The length is not stored, so that a field is exactly N bytes (labels keep their 16-byte
    // stride); N is small, so finding the NUL eight bytes at a time costs next to nothing.
    [[nodiscard]] std::size_t size() const noexcept {
        const std::size_t k = byte_scan::first(data_.data(), 0, N, [](std::uint64_t w) { return byte_scan::zeros(w); },
                                              [](char c) { return c == '\0'; });
        return k < N ? k : kCapacity;
    }
    [[nodiscard]] std::string_view view() const noexcept { return {data_.data(), size()}; }
    [[nodiscard]] const char* c_str() const noexcept { return data_.data(); }
    [[nodiscard]] bool empty() const noexcept { return data_[0] == '\0'; }
    [[nodiscard]] char front() const noexcept { return data_[0]; }
    // The character at i, or NUL past the end: callers peek at "the character after X".
    [[nodiscard]] char at(std::size_t i) const noexcept { return i < size() ? data_[i] : '\0'; }

    friend bool operator==(const FixedText& a, std::string_view b) noexcept { return a.view() == b; }

private:
    std::array<char, N> data_;
};

}  // namespace qx
