#pragma once
// Where an emitter stands in the text of one structure, kept between the calls that deliver it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "emit/row_memo.hpp"

namespace qx {

struct EmitCursor {
    int stage = 0;  // the emitter's own section number; 0 is its start
    // Position inside the section: a line or an atom, or a character offset, which in an
    // archive kept in a file goes past 2 GB.
    std::int64_t index = 0;
    // The length of the text a section copies from the record, worked out when the section
    // begins (index 0) and kept for its later chunks: a long text is scanned once, not per chunk.
    std::int64_t textLength = 0;
    // Per-structure working data (bond counts per atom), reused for the next structure.
    std::vector<int> scratch;
    // The vector and extent lines of the last unit cell written, with the cell's numbers (bit
    // for bit) they were written for: the structures of a file most often share their cell.
    // Kept across structures, since the same numbers always give the same lines.
    struct CellLines {
        bool valid = false;
        std::array<std::uint64_t, 18> key{};
        std::array<std::string, 7> lines;
    };
    CellLines cellLines;
    // The rows of the sections that keep theirs (see row_memo.hpp), by the emitter's own
    // numbering; kept across structures.
    std::array<RowMemo, 2> rowMemos;

    void reset() noexcept {
        stage = 0;
        index = 0;
        textLength = 0;
        scratch.clear();
    }
};

// What an emitter says after a chunk: more text follows, or the structure's text is complete.
enum class EmitStatus { kMore, kDone };

}  // namespace qx
