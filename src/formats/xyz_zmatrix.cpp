#include "formats/xyz_zmatrix.hpp"

#include "formats/read_context.hpp"
#include "text/line_reader.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

constexpr LinePolicy kLines = kInputPieces.withLimit(1022);

// Writes a Cartesian row into the next entry: fields 0-3 only, the reference fields keep what
// the entry held.
void storeCartesianRow(ZMatrix& zm, std::string_view label, std::string_view x, std::string_view y, std::string_view z) {
    ZMatrixRow& row = zm.nextRow();
    row.field[0].assign(label);
    row.field[1].assign(x);
    row.field[2].assign(y);
    row.field[3].assign(z);
    zm.commitRow();
}

// An xyz comment line as a title: a leading count and trailing numbers (an energy) dropped;
// what remains is a title when it has at least 5 characters.
void takeTitle(std::string_view line, NameBuffer& name) {
    std::size_t b = 0;
    while (b < line.size() && line[b] == ' ') ++b;
    if (b < line.size() && isDigit(line[b])) {
        std::size_t d = b;
        while (d < line.size() && isDigit(line[d])) ++d;
        if (d < line.size() && line[d] == ' ') {
            while (d < line.size() && line[d] == ' ') ++d;
            b = d;
        }
    }
    std::string_view text = trimRight(line.substr(b));
    const auto isNumberChar = [](char c) { return isDigit(c) || c == '.' || c == '-' || c == '+'; };
    while (text.size() > 4) {
        std::size_t e = text.size();
        while (e > 0 && isNumberChar(text[e - 1])) --e;
        if (e == text.size() || e == 0 || (text[e - 1] != ' ' && text[e - 1] != ',')) break;
        while (e > 0 && (text[e - 1] == ' ' || text[e - 1] == ',')) --e;
        text = text.substr(0, e);
        if (text.size() <= 4) return;
    }
    if (text.size() >= 5) name.set(text);
}

}  // namespace

int classifyCoordinateLine(ZMatrix& zm, std::string& line) {
    std::size_t first = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char& c = line[i];
        if (c == ',' || isSpace(c)) c = ' ';
        if (first == std::string::npos && c != ' ') first = i;
    }
    if (first != std::string::npos) {
        const char c = line[first];
        const char next = first + 1 < line.size() ? line[first + 1] : '\0';
        if (c == '#' || c == ';' || (c == '-' && next == '-')) return kSkippedLine;
    }

    if (zm.rowCount > 0 && zm.internalCoordinates == 1) {
        const auto w = splitWords<7>(line);
        if (w.count == 0) return kSkippedLine;
        // label, bond atom, bond length, angle atom, angle, dihedral atom, dihedral
        const int r = addZMatrixRow(zm, w[0], w[2], w[4], w[6], w[1], w[3], w[5]);
        return r == 0 ? kRowStored : r - 1;
    }

    auto w = splitWords<5>(line);
    if (w.count >= 2 && w[0] == "Standard") return kSkippedLine;
    if (w.count == 5) {
        if (w[0] == "I" && w[1] == "Atom") return kSkippedLine;
        // A serial-number column that counts the rows from 1.
        if (isDigit(w[0].front()) && parseInt(w[0]) == zm.rowCount + 1 && elementNumber(w[1]) >= 1 &&
            !isDigit(w[1].front())) {
            storeCartesianRow(zm, w[1], w[2], w[3], w[4]);
        } else {
            storeCartesianRow(zm, w[0], w[1], w[2], w[3]);
        }
        return kRowStored;
    }
    if (w.count == 4) {
        storeCartesianRow(zm, w[0], w[1], w[2], w[3]);
        return kRowStored;
    }
    if (w.count >= 1) {
        if (zm.rowCount > 0) return kNotARow;
        // A line of one to three words starts a Z-matrix (or is an xyz count line).
        zm.internalCoordinates = 1;
        storeCartesianRow(zm, w[0], "0.0", "0.0", "0.0");
        return kRowStored;
    }
    return kSkippedLine;
}

int readCartesian(ReadContext& handle, NameBuffer& name, std::string& /*message*/) {
    std::string line;
    if (!handle.pendingLine.empty()) {
        line.swap(handle.pendingLine);
        handle.pendingLine.clear();
    } else if (!readLine(handle.stream, line, kLines)) {
        return kNoMoreStructures;
    }
    appendComment(handle.record, "Imported from cartesian file\n");

    ZMatrix zm;
    for (;;) {
        if (classifyCoordinateLine(zm, line) != kRowStored) {
            const int n = zm.rowCount;
            if (n >= 4 || (n >= 1 && zm.internalCoordinates == 0)) break;  // this line ends the structure
            // No rows, or a Z-matrix start of one to three rows that this line contradicts.
            zm.discard();
            if (n == 2) takeTitle(line, name);
            if (n == 3 && classifyCoordinateLine(zm, line) != kRowStored) zm.discard();
        }
        if (!readLine(handle.stream, line, kLines)) {
            line.clear();
            break;
        }
    }
    if (!line.empty()) handle.pendingLine = std::move(line);
    buildCartesian(zm, handle.record);
    return kReadOk;
}

}  // namespace qx
