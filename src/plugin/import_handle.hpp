#pragma once
// The per-file import handle: the open stream, the read protocol's counters and phase, the
// emitter's place, the read-ahead line and the one StructureRecord.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "text/input_stream.hpp"
#include "structure/structure_record.hpp"

namespace qx {

// The host's name buffer: in and out, nameLen bytes with the NUL.
struct NameBuffer {
    char* data = nullptr;
    int capacity = 0;

    // The text up to its NUL, never beyond the buffer.
    [[nodiscard]] std::string_view view() const noexcept;
    // Stores text cut to capacity - 1 characters (a NUL byte as a blank); nothing when there is
    // no room at all.
    void set(std::string_view text) noexcept;
};

struct ImportHandle {
    std::FILE* file = nullptr;  // owned; closed by GenericClose
    InputStream stream;         // buffered reading of file
    int structureCount = 0;     // structures begun on this handle
    int phase = 0;              // 0 parse next, 1 emitting, 2 text complete
    int formatType = 0;
    int emitStage = 0;
    int emitIndex = 0;
    int outputStyle = 0;  // 1 mol2, 2 SDF, anything else native text
    int openOption = 0;   // hundreds digit of the mode number
    StructureRecord record;
    // A line read ahead that begins the next structure. The host's field holds 255 characters;
    // a longer line is carried whole, since cutting it would change the next structure.
    std::string pendingLine;
    // The emitters' per-structure working data (bond counts per atom), kept between the calls
    // that deliver one structure and reused for the next.
    std::vector<int> emitScratch;
};

// Empties the record and puts the emitter back to its start. It does not touch the stream,
// the counters, the phase, the types or pendingLine.
void resetStructure(ImportHandle& handle);

// Readers: one structure per call into handle.record. 0 read, kNoMoreStructures at the end of
// the input, anything else an error code with its text in message (at most 2047 characters).
using ReaderFunction = int (*)(ImportHandle& handle, NameBuffer& name, std::string& message);

}  // namespace qx
