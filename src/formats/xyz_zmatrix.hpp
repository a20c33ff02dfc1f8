#pragma once
// Free-form coordinate text, one structure per call: xyz frames (a count line, a comment line
// and exactly that many atom rows; whatever follows up to the next count line is no atom; an
// extended-xyz comment line gives the cell and says which columns hold species and positions),
// plain Cartesian lists of four or five columns, and Z-matrices, with their variables after a
// blank line or a "Variables:" / "Constants:" heading. A UTF-8 byte-order mark at the start of
// the file is passed over, and white space at its end is no structure.

#include <string>
#include <string_view>

#include "formats/read_context.hpp"
#include "geometry/zmatrix.hpp"

namespace qx {

// Results of classifyCoordinateLine.
constexpr int kRowStored = 0;
constexpr int kNotARow = 1;      // one to three words while Cartesian rows are being collected
constexpr int kSkippedLine = -1;  // comment, blank or header line; a Z-matrix line without words
// -(k + 1): a Z-matrix line stored as row k that is malformed for its position.

// Decides whether a line is a coordinate row and stores it. Rewrites the line in place: every
// comma and white-space character becomes a blank.
int classifyCoordinateLine(ZMatrix& zm, std::string& line);

// A row of an xyz frame (after its count and comment lines), the way the frame reader takes it:
// classifyFrameRow is the general road (and rewrites the line as classifyCoordinateLine does);
// storeCommonFrameRow takes only the common row of a label and three plain decimals, stores
// what the general road stores for it and returns true, and returns false, having stored
// nothing, for any other line.
int classifyFrameRow(ZMatrix& zm, std::string& line);
bool storeCommonFrameRow(ZMatrix& zm, std::string_view line);

// Types 6 (xyz) and 7 (zmt). Fails (1, with the message) on a frame with fewer atom rows than
// its count line declares, on an extended-xyz comment line whose cell or columns cannot be
// read, and on a Z-matrix that places an atom at no finite position; -999 when nothing but
// white space is left.
int readCartesian(ReadContext& handle, NameBuffer& name, std::string& message);

}  // namespace qx
