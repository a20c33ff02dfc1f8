#pragma once
// Format type 13, the formatted checkpoint: a title, a job line and labelled sections (a
// header with a label, a type letter and a value or "N=" and an element count, then the
// values in free format). It is converted into a complete host archive in an anonymous
// temporary file; the archive reader parses the archive's head (kept in memory as it is
// written) for the atoms, and the file becomes the structure's archiveText, read from piece by
// piece as its chunks go out.

#include <cstdint>
#include <string>

#include "formats/checkpoint/archive_output.hpp"
#include "formats/checkpoint/checkpoint_data.hpp"
#include "formats/read_context.hpp"
#include "text/input_stream.hpp"

namespace qx {

// The reader of format type 13. 0 (the archive reader's result) for a structure;
// kNoMoreStructures when the stream is already at its end or after the file's first structure,
// converted or refused; 2 when no temporary file can be made; 3 when the conversion fails
// (" Problem converting Checkpoint file, #%d\n").
int readCheckpoint(ReadContext& handle, NameBuffer& name, std::string& message);

// Reads the whole checkpoint from input and writes its archive to output. 0, or the
// conversion's code (messages go to the log sink). inputBytes, the size of the whole input when
// known (else -1), bounds what the file's declared counts may allocate.
int convertCheckpoint(InputStream& input, ArchiveOutput& output, std::int64_t inputBytes = -1);

// The reading half: the first two lines, the section scan into data and the checks after it.
int scanCheckpoint(InputStream& input, CheckpointData& data);

}  // namespace qx
