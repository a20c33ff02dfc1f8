#include "formats/list.hpp"

#include <string>
#include <string_view>

#include "text/line_reader.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

// Lines are taken as the file has them, at most 255 characters at a time: a longer line
// arrives in pieces, and each piece counts as a line.
constexpr LinePolicy kLines = kRawPieces;

// Only the first 8 characters of "BEGINCORVANE" are compared.
constexpr std::string_view kMarker = "BEGINCOR";

bool isMarker(std::string_view line) noexcept { return startsWith(line, kMarker); }

bool isBlank(std::string_view line) noexcept { return trim(line).empty(); }

// The rest of a marker line after its first word is the structure's name; a marker without one
// leaves the name the read protocol gave.
void takeName(std::string_view marker, NameBuffer& name) {
    std::size_t p = 0;
    while (p < marker.size() && !isSpace(marker[p])) ++p;
    while (p < marker.size() && isSpace(marker[p])) ++p;
    if (p >= marker.size() || name.capacity <= 0) return;
    std::string_view text = marker.substr(p);
    text = text.substr(0, static_cast<std::size_t>(name.capacity - 1));
    name.set(trimRight(text));
}

// Decides what follows a chunk that filled the buffer, so that the structure's end is known in
// the call that delivers its last text: rest is what is left of the current line.
// Returns true when the structure ends with this chunk.
bool keepForNextChunk(ReadContext& h, std::string_view rest) {
    h.pendingLine.assign(rest);
    if (h.pendingLine.empty() && !readLine(h.stream, h.pendingLine, kLines)) return false;
    return isMarker(h.pendingLine);
}

}  // namespace

ListChunk readListChunk(ReadContext& h, bool starting, OutputBuffer& out, NameBuffer& name) {
    std::string line;
    if (starting) {
        if (!h.pendingLine.empty()) {
            line.swap(h.pendingLine);
            h.pendingLine.clear();
        } else {
            do {
                if (!readLine(h.stream, line, kLines)) return {};
            } while (isBlank(line));
        }
        if (!isMarker(line)) {
            // The list holds no further structure. The line stays pending, so that every later
            // call gives 0 as well instead of searching on for a marker.
            h.pendingLine.swap(line);
            return {};
        }
        // A marker followed at once by another one begins a structure without text, which
        // the host could not tell from the end of the list: it is passed over.
        do {
            takeName(line, name);
            if (!readLine(h.stream, line, kLines)) return {};
        } while (isMarker(line));
    } else if (!h.pendingLine.empty()) {
        line.swap(h.pendingLine);
        h.pendingLine.clear();
    } else if (!readLine(h.stream, line, kLines)) {
        return {0, true};
    }

    out.length = 0;
    h.pendingLine.clear();
    if (out.data == nullptr || out.size < 2) return {};
    const int limit = out.size - 1;
    bool complete = false;
    for (;;) {
        if (line.empty()) return {};
        if (isMarker(line)) {
            h.pendingLine.swap(line);
            complete = true;
            break;
        }
        for (std::size_t i = 0; i < line.size(); ++i) {
            // The host reads the chunk as a C string: a NUL byte of the list goes out as a blank.
            out.data[out.length++] = line[i] == '\0' ? ' ' : line[i];
            if (out.length >= limit) {
                out.data[out.length] = '\0';
                const bool ends = keepForNextChunk(h, std::string_view(line).substr(i + 1));
                return {out.length, ends};
            }
        }
        if (!readLine(h.stream, line, kLines)) break;
    }
    if (out.length > 0) out.data[out.length] = '\0';
    return {out.length, complete};
}

}  // namespace qx
