#pragma once
// Free-form coordinate text: xyz files (count line, comment line, symbol x y z per atom, one
// molecule after another), plain Cartesian lists of four or five columns, and Z-matrices
// without variables. One structure per call.

#include <string>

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

// Types 6 (xyz) and 7 (zmt). Never fails on content; -999 when no line is left.
int readCartesian(ReadContext& handle, NameBuffer& name, std::string& message);

}  // namespace qx
