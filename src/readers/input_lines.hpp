#pragma once
// Line reading for the line-oriented input readers that keep a fixed line buffer.

#include <string>

#include "structure/input_stream.hpp"

namespace qx {

// One line as readInputLine(line, size, in) gives it, except that a line longer than the
// buffer is cut and the rest of it is skipped, so that its tail never turns into the next
// line (a cut keyword line must not become the title). The cut line still ends in "\n".
// Memory stays bounded by size however long the physical line is. False at the end of input
// when no character was read.
bool readLineCut(std::string& line, int size, InputStream& in);

}  // namespace qx
