#pragma once
// The host's own structure lists (type 1, cvlist): structures already in the host's native text,
// each introduced by a marker line whose first 8 characters are "BEGINCOR" and whose rest is the
// structure's name. Nothing is converted: the text is copied line by line into the host's
// buffer, one chunk per call, and no emitter runs.

#include "emit/emit_text.hpp"
#include "formats/read_context.hpp"

namespace qx {

// One chunk of a structure's text: length characters placed in out (NUL-terminated after
// them), and whether the structure's text is complete with it.
struct ListChunk {
    int length = 0;
    bool complete = false;
};

// One chunk of the current structure's text, from the start of the next structure when
// starting, else resuming from context.pendingLine (the next structure's marker, or the rest of
// a line that did not fit). A length of 0 when the structure has no more text or no structure is
// left. The name comes from the marker line.
ListChunk readListChunk(ReadContext& context, bool starting, OutputBuffer& out, NameBuffer& name);

}  // namespace qx
