#pragma once
// Line reading for the line-oriented input readers that keep a fixed line buffer.

#include <string>

#include "text/input_stream.hpp"

namespace qx {

// One line as readInputLine(line, size, in) gives it (CR, CRLF, LF and FF end a line, the line
// ends in one "\n"), except that a line longer than size - 2 characters is cut and the rest of
// it is skipped, so that its tail never turns into the next line (a cut keyword line must not
// become the title). The cut line still ends in "\n"; memory stays bounded by size however long
// the physical line is. A NUL byte reads as a blank, so that no text made from the line ends
// early when the host takes it as a C string. False at the end of input when no character was
// read.
//
// metEnd, when given, tells whether this read met the end of the input (the C library's
// end-of-file indicator after the same read): a last line without line end meets it, a last
// line with its line end does not.
bool readLineCut(std::string& line, int size, InputStream& in, bool* metEnd = nullptr);

}  // namespace qx
