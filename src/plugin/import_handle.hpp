#pragma once
// The per-file import handle: the reader's context, the emitter's cursor, and the read
// protocol's own phase, format type and output style.

#include <string_view>

#include "emit/emit_cursor.hpp"
#include "formats/read_context.hpp"

namespace qx {

// The open option's bit that asks for bonds perceived from geometry (files without bonds).
inline constexpr int kPerceiveBondsOption = 2;

// GenericRead's phases: parse the next structure, deliver its text, text complete.
enum class Phase { kParse, kEmit, kComplete };

struct ImportHandle {
    ReadContext input;
    EmitCursor cursor;
    Phase phase = Phase::kParse;
    int formatType = 0;
    int outputStyle = 0;  // 1 mol2, 2 SDF, anything else native text
    bool perceiveBonds = false;  // bit kPerceiveBondsOption of the open option
    // A file no reader can read (a compressed one): its name for the one failure it gives.
    std::string_view compression;
};

}  // namespace qx
