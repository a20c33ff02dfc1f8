#pragma once
// The host's fixed, ordered table of file-name extensions, and the lookups over it. Its order
// and texts are the host's own ("CIF formated file" included) and stay as they are.

#include <array>
#include <string_view>

namespace qx {

struct FormatEntry {
    std::string_view extension;    // without its dot, compared exactly; a C string for the host
    int type = 0;                  // the FormatType served (1..13)
    std::string_view description;  // may be empty; a C string for the host
};

// 20 rows and the closing row with an empty extension. Several extensions share a type; the
// first row of a type that has a description names it in messages, so "sybyl" reports "sybyl
// mol2". mol2_, sdf_, cvarchive_ and cvprevarc_ end in an underscore on purpose.
inline constexpr int kFormatRows = 20;
inline constexpr std::array<FormatEntry, kFormatRows + 1> kFormatTable = {{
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

// The description of the first row of a type that has one, or an empty view.
constexpr std::string_view tableDescription(int type) noexcept {
    for (const FormatEntry& row : kFormatTable) {
        if (row.extension.empty()) break;
        if (row.type == type && !row.description.empty()) return row.description;
    }
    return {};
}

// The extension of a path by the host's rule, or an empty view when it has none.
std::string_view pathExtension(std::string_view path) noexcept;

// The type of the first row whose extension equals the path's, or 0.
int formatTypeOfPath(std::string_view path) noexcept;

// The number of rows before the closing row, counted once.
int formatRowCount() noexcept;

}  // namespace qx
