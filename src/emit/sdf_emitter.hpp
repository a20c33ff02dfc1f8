#pragma once
// MDL SDF text of a structure: one molfile record (V2000, or V3000 when the molecule does not
// fit V2000's columns) followed by the structure's cell definitions as SD data items. The "$$$$"
// separator is the host's to write.

#include "emit/emit_text.hpp"

namespace qx {

// The date and time of the program line (local time).
struct SdfTimestamp {
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int year = 0;    // full year
    int hour = 0;
    int minute = 0;
};

// The clock of the program line; the default reads the local time. Tests install a fixed one;
// null restores the default.
using SdfClock = SdfTimestamp (*)();
void setSdfClock(SdfClock clock) noexcept;

EmitStatus emitSdf(const StructureRecord& record, EmitCursor& cursor, OutputBuffer& out, const NameBuffer& name);

}  // namespace qx
