#include "formats/registry.hpp"

#include <array>

#include "formats/amsol.hpp"
#include "formats/archive.hpp"
#include "formats/checkpoint/checkpoint_reader.hpp"
#include "formats/cif/cif_reader.hpp"
#include "formats/concatenated/concatenated_reader.hpp"
#include "formats/format_table.hpp"
#include "formats/list.hpp"
#include "formats/macromodel.hpp"
#include "formats/mm3.hpp"
#include "formats/mol2.hpp"
#include "formats/qchem.hpp"
#include "formats/sdf.hpp"
#include "formats/xyz_zmatrix.hpp"

namespace qx {

namespace {

// clang-format off
constexpr std::array<FormatDescriptor, 13> kFormats = {{
    // type  description                                    reader             pass-through     fuzz dictionary
    {1,  "cvlist",                                     nullptr,            &readListChunk, "1.dict"},
    {2,  "sybyl mol2",                                 &readMol2,          nullptr,        "2.dict"},
    {3,  "multimol mmd format",                        &readMacroModel,    nullptr,        "3.dict"},
    {4,  "CIF formated file",                          &readCif,           nullptr,        "4.dict"},
    {5,  "q-chem input",                               &readQchemInput,    nullptr,        "5.dict"},
    {6,  "xyz format (4/5 column)",                    &readCartesian,     nullptr,        "6.dict"},
    {7,  "Z-matrix format",                            &readCartesian,     nullptr,        "7.dict"},
    {8,  "mm3 input file format",                      &readMmInput,       nullptr,        "8.dict"},
    {9,  "corvane concatenated input/proparc/archive", &readConcatenated,  nullptr,        "9.dict"},
    {10, "SDF MDL file format",                        &readSdf,           nullptr,        "10.dict"},
    {11, "AMSOL/AMPAC (like) input file format",       &readAmsol,         nullptr,        "11.dict"},
    {12, "Corvane archive with coordinates in Bohrs",  &readArchiveFile,   nullptr,        "12.dict"},
    {13, "Gaussian checkpoint",                        &readCheckpoint,    nullptr,        "13.dict"},
}};
// clang-format on

// Type k sits at index k - 1, and each description is the one the host's extension table gives
// the type, so that messages name formats as the host does. (That each type is read one way,
// by a reader or a pass-through, the registry test checks: a sanitizer build does not take
// function addresses as constants.)
constexpr bool descriptorsMatchTable() {
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
        const FormatDescriptor& d = kFormats[i];
        if (d.type != static_cast<int>(i) + 1) return false;
        if (d.description != tableDescription(d.type)) return false;
    }
    for (const FormatEntry& row : kFormatTable) {
        if (row.extension.empty()) break;
        if (row.type < 1 || row.type > static_cast<int>(kFormats.size())) return false;
    }
    return true;
}
static_assert(descriptorsMatchTable(), "one descriptor per type 1..13, described as the extension table does");

}  // namespace

const FormatDescriptor* findFormat(int type) noexcept {
    if (type < 1 || type > static_cast<int>(kFormats.size())) return nullptr;
    return &kFormats[static_cast<std::size_t>(type - 1)];
}

std::string_view formatDescription(int type) noexcept {
    const FormatDescriptor* format = findFormat(type);
    return format != nullptr ? format->description : std::string_view("XXX file format");
}

}  // namespace qx
