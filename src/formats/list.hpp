#pragma once
// The host's own structure lists (type 1, cvlist): structures already in the host's native text,
// each introduced by a marker line whose first 8 characters are "BEGINCOR" and whose rest is the
// structure's name. Nothing is converted: the text is copied line by line into the host's
// buffer, one chunk per call, and no emitter runs.

#include "emit/emit_text.hpp"
#include "plugin/import_handle.hpp"

namespace qx {

// One chunk of the current structure's text, resuming from handle.phase and handle.pendingLine
// (the next structure's marker, or the rest of a line that did not fit). Returns the number of
// characters placed in out (NUL-terminated after them), or 0 when the structure has no more
// text or no structure is left. The name comes from the marker line.
int readListChunk(ImportHandle& handle, OutputBuffer& out, NameBuffer& name);

}  // namespace qx
