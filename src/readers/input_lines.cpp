#include "readers/input_lines.hpp"

#include "structure/text.hpp"

namespace qx {

bool readLineCut(std::string& line, int size, InputStream& in) {
    if (!readInputLine(line, size, in)) return false;
    if (!line.empty() && line.back() == '\n') return true;
    // Cut: skip the rest of the physical line in pieces of bounded size.
    std::string rest;
    while (readInputLine(rest, 4096, in)) {
        if (!rest.empty() && rest.back() == '\n') break;
    }
    line.push_back('\n');
    return true;
}

}  // namespace qx
