#include "emit/emit_text.hpp"

#include <cstdint>

#include "text/byte_scan.hpp"
#include "text/numbers.hpp"

namespace qx {

// Eight at a time, the last eight (overlapping) for the rest, with the NULs looked for in the
// same pass; text shorter than eight a character at a time.
void copyText(char* to, const char* from, std::size_t n) noexcept {
    if (n < 8) {
        for (std::size_t k = 0; k < n; ++k) to[k] = from[k] == '\0' ? ' ' : from[k];
        return;
    }
    std::uint64_t zeros = 0;
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        std::uint64_t w;
        std::memcpy(&w, from + k, sizeof w);
        std::memcpy(to + k, &w, sizeof w);
        zeros |= byte_scan::zeros(w);
    }
    if (k < n) {
        std::uint64_t w;
        std::memcpy(&w, from + n - 8, sizeof w);
        std::memcpy(to + n - 8, &w, sizeof w);
        zeros |= byte_scan::zeros(w);
    }
    // The host reads each chunk as a C string: a NUL byte that a reader took over from its
    // input would end the chunk there and lose the rest, so it goes out as a blank.
    if (zeros != 0) {
        for (char* c = to; c != to + n; ++c) {
            if (*c == '\0') *c = ' ';
        }
    }
}

int emitText(OutputBuffer& out, std::string_view piece) noexcept {
    if (piece.size() > kPieceLimit) piece = piece.substr(0, kPieceLimit);
    // Never past the buffer, whatever the caller's room: the NUL needs its byte too.
    const std::size_t room = out.size > out.length ? static_cast<std::size_t>(out.size - out.length - 1) : 0;
    std::size_t n = piece.size() < room ? piece.size() : room;
    if (n != 0) copyText(out.data + out.length, piece.data(), n);
    out.length += static_cast<int>(n);
    if (out.size > 0) out.data[out.length] = '\0';
    return out.roomLow() ? -1 : static_cast<int>(n);
}

}  // namespace qx
