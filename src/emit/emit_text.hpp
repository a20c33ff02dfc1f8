#pragma once
// The chunk writer all emitters share. A structure's text reaches the host in chunks through
// the host's buffer; every piece is written whole and at most 255 characters long, and a chunk
// ends as soon as fewer than 256 bytes of room are left, so the next piece always fits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "emit/emit_cursor.hpp"
#include "structure/structure_record.hpp"
#include "text/name_buffer.hpp"

namespace qx {

constexpr int kChunkReserve = 256;
constexpr std::size_t kPieceLimit = 255;

// The host's output buffer and the length of the chunk written into it so far.
struct OutputBuffer {
    char* data = nullptr;
    int size = 0;
    int length = 0;

    // True when fewer than kChunkReserve bytes are left: the chunk must end.
    [[nodiscard]] bool roomLow() const noexcept { return length + kChunkReserve > size; }
    // Appends one character (a NUL as a blank, as emitText does); callers have checked the room.
    void put(char c) noexcept {
        if (length + 1 >= size) return;
        data[length++] = c == '\0' ? ' ' : c;
        data[length] = '\0';
    }
};

// One piece of text of at most 255 characters, built with the put* formatters; longer text is
// cut, keeping a final line feed.
class Piece {
public:
    void append(const char* text, std::size_t n) noexcept {
        if (n == 0) return;
        endsLine_ = text[n - 1] == '\n';
        const std::size_t room = kPieceLimit - length_;
        if (n > room) {
            cut_ = true;
            n = room;
        }
        std::memcpy(buffer_.data() + length_, text, n);
        length_ += n;
        // A piece cut short keeps its line end, so the text stays line by line.
        if (cut_ && endsLine_ && length_ != 0) buffer_[length_ - 1] = '\n';
    }
    void append(std::string_view text) noexcept { append(text.data(), text.size()); }
    [[nodiscard]] std::string_view view() const noexcept { return {buffer_.data(), length_}; }
    void clear() noexcept {
        length_ = 0;
        cut_ = false;
        endsLine_ = false;
    }

private:
    // Only the first length_ characters are ever read: the rest is left as it is, as a piece is
    // made for every line.
    std::array<char, kPieceLimit> buffer_;
    std::size_t length_ = 0;
    bool cut_ = false;
    bool endsLine_ = false;
};

// Copies n characters of text to to, each NUL as a blank (as emitText writes them); the caller
// has checked the room.
void copyText(char* to, const char* from, std::size_t n) noexcept;

// Appends a piece (cut to 255 characters) to the chunk. Returns -1 when the chunk must end
// after this piece, else the piece's length.
int emitText(OutputBuffer& out, std::string_view piece) noexcept;
inline int emitText(OutputBuffer& out, const Piece& piece) noexcept { return emitText(out, piece.view()); }

// The rows of a section from index on, after memo.begin: copied when the memo holds them, else
// each built by putRow(p, i), kept when the memo records, and written. True when all are
// written, false when a row filled the chunk (index names the next row).
template <class PutRow>
bool emitKeptRows(std::int64_t& index, OutputBuffer& out, RowMemo& memo, int count, Piece& p, const PutRow& putRow) {
    if (memo.replaying()) return memo.replay(index, out);
    const bool keep = memo.recording();
    while (index < count) {
        putRow(p, static_cast<std::size_t>(index));
        if (keep) memo.record(p.view());
        ++index;
        if (emitText(out, p) < 0) return false;
    }
    memo.finish();
    return true;
}

// The emitters, one per output style. Each writes at most one chunk of the record's text per
// call, resumes from the cursor and says whether the text is complete.
using EmitterFunction = EmitStatus (*)(const StructureRecord& record, EmitCursor& cursor, OutputBuffer& out,
                                       const NameBuffer& name);

}  // namespace qx
