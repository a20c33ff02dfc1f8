#pragma once
// The host's name buffer: in and out, capacity bytes with the NUL.

#include <string_view>

namespace qx {

struct NameBuffer {
    char* data = nullptr;
    int capacity = 0;

    // The text up to its NUL, never beyond the buffer.
    [[nodiscard]] std::string_view view() const noexcept;
    // Stores text cut to capacity - 1 characters (a NUL byte as a blank); nothing when there is
    // no room at all.
    void set(std::string_view text) noexcept;
};

}  // namespace qx
