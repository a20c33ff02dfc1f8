#include "text/name_buffer.hpp"

#include <cstring>

namespace qx {

std::string_view NameBuffer::view() const noexcept {
    if (data == nullptr || capacity <= 0) return {};
    const void* nul = std::memchr(data, '\0', static_cast<std::size_t>(capacity));
    const std::size_t n = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - data)
                                         : static_cast<std::size_t>(capacity);
    return {data, n};
}

void NameBuffer::set(std::string_view text) noexcept {
    if (data == nullptr || capacity <= 0) return;
    const std::size_t room = static_cast<std::size_t>(capacity) - 1;
    const std::size_t n = text.size() < room ? text.size() : room;
    if (n != 0) std::memmove(data, text.data(), n);
    // The host reads the name as a C string: a NUL byte a reader took over from its input goes
    // in as a blank, so that the rest of the name is not lost.
    for (std::size_t i = 0; i < n; ++i) {
        if (data[i] == '\0') data[i] = ' ';
    }
    data[n] = '\0';
}

}  // namespace qx
