#include "text/input_lines.hpp"

namespace qx {

bool readLineCut(std::string& line, int size, InputStream& in, bool* metEnd) {
    line.clear();
    const std::size_t limit = size > 2 ? static_cast<std::size_t>(size - 2) : 0;
    bool readAny = false;
    bool ended = false;
    for (;;) {
        const int c = in.get();
        if (c == InputStream::kEnd) {
            ended = true;
            break;
        }
        readAny = true;
        if (c == '\n' || c == '\f') break;
        if (c == '\r') {
            const int next = in.get();
            if (next == InputStream::kEnd) {
                ended = true;
            } else if (next != '\n') {
                in.unget();
            }
            break;
        }
        // A NUL byte would end the text where the host reads it as a C string: it reads as a blank.
        if (line.size() < limit) line.push_back(c == '\0' ? ' ' : static_cast<char>(c));
    }
    if (metEnd != nullptr) *metEnd = ended;
    if (!readAny) return false;
    line.push_back('\n');
    return true;
}

}  // namespace qx
