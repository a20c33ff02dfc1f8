#include "formats/format_table.hpp"

namespace qx {

// Several extensions share a type; the first row of a type names it in messages, so "sybyl"
// reports "sybyl mol2". mol2_, sdf_, cvarchive_ and cvprevarc_ end in an underscore on purpose.
const std::array<FormatEntry, kFormatRows + 1> kFormatTable = {{
    {"cvlist", 1, "cvlist"},
    {"mol2_", 2, "sybyl mol2"},
    {"sybyl", 2, ""},
    {"mmd", 3, "multimol mmd format"},
    {"cif", 4, "CIF formated file"},
    {"in", 5, "q-chem input"},
    {"xyz", 6, "xyz format (4/5 column)"},
    {"zmt", 7, "Z-matrix format"},
    {"mmx", 8, "mm3 input file format"},
    {"mm2", 8, "mm3 input file format"},
    {"mm3", 8, "mm3 input file format"},
    {"mm4", 8, "mm3 input file format"},
    {"cvipa", 9, "corvane concatenated input/proparc/archive"},
    {"sdf_", 10, "SDF MDL file format"},
    {"amsol", 11, "AMSOL/AMPAC (like) input file format"},
    {"ampac", 11, "AMSOL/AMPAC (like) input file format"},
    {"cvarc", 12, "Corvane archive with coordinates in Bohrs"},
    {"cvarchive_", 12, "Corvane archive with coordinates in Bohrs"},
    {"cvprevarc_", 12, "Corvane archive with coordinates in Bohrs"},
    {"fchk", 13, "Gaussian checkpoint"},
    {"", 0, ""},
}};

namespace {
int gRowCount = 0;  // counted on first use, kept for the module's life
}

int formatRowCount() noexcept {
    if (gRowCount < 1) {
        int n = 0;
        while (n < 99999 && n < static_cast<int>(kFormatTable.size()) && kFormatTable[static_cast<std::size_t>(n)].extension[0] != '\0') ++n;
        gRowCount = n;
    }
    return gRowCount;
}

std::string_view formatDescription(int type) noexcept {
    for (const FormatEntry& row : kFormatTable) {
        if (row.extension[0] == '\0') break;
        if (row.type == type && row.description[0] != '\0') return row.description;
    }
    return "XXX file format";
}

std::string_view pathExtension(std::string_view path) noexcept {
    const std::size_t n = path.size();
    if (n < 3) return {};
    // The last dot at index 2 or later; without one, what follows the second character.
    std::size_t start = 2;
    for (std::size_t i = n - 1; i >= 2; --i) {
        if (path[i] == '.') {
            start = i + 1;
            break;
        }
    }
    const std::string_view ext = path.substr(start);
    if (ext.size() > 30) return {};
    if (ext.find_first_of("/:\\") != std::string_view::npos) return {};
    return ext;
}

int formatTypeOfPath(std::string_view path) noexcept {
    const std::string_view ext = pathExtension(path);
    if (ext.empty()) return 0;
    for (const FormatEntry& row : kFormatTable) {
        if (row.extension[0] == '\0') break;
        if (ext == row.extension) return row.type;
    }
    return 0;
}

}  // namespace qx
