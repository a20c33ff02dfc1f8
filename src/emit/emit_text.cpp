#include "emit/emit_text.hpp"

#include "text/numbers.hpp"

namespace qx {

int emitText(OutputBuffer& out, std::string_view piece) noexcept {
    if (piece.size() > kPieceLimit) piece = piece.substr(0, kPieceLimit);
    // Never past the buffer, whatever the caller's room: the NUL needs its byte too.
    const std::size_t room = out.size > out.length ? static_cast<std::size_t>(out.size - out.length - 1) : 0;
    std::size_t n = piece.size() < room ? piece.size() : room;
    if (n != 0) std::memcpy(out.data + out.length, piece.data(), n);
    // The host reads each chunk as a C string: a NUL byte that a reader took over from its
    // input would end the chunk there and lose the rest, so it goes out as a blank.
    if (n != 0 && std::memchr(out.data + out.length, '\0', n) != nullptr) {
        for (char* c = out.data + out.length; c != out.data + out.length + n; ++c) {
            if (*c == '\0') *c = ' ';
        }
    }
    out.length += static_cast<int>(n);
    if (out.size > 0) out.data[out.length] = '\0';
    return out.roomLow() ? -1 : static_cast<int>(n);
}

}  // namespace qx
