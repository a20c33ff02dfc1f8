#pragma once
// The host's native input text: keyword line, title, charge and multiplicity, one line per
// atom, the frozen, label and connectivity sections, notes, unit cell, cell definitions and the
// archive, delivered in chunks that resume where the last one stopped.

#include "emit/emit_text.hpp"

namespace qx {

// The cursor's stage once the text is complete: one past the last of its sections.
constexpr int kNativeFinalStage = 10;

EmitStatus emitNative(const StructureRecord& record, EmitCursor& cursor, OutputBuffer& out, const NameBuffer& name);

}  // namespace qx
