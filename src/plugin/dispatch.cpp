// The dispatch tables: FormatType to reader, output style to emitter. A type without a reader
// has no entry and is answered as a type outside the table is.

#include <array>

#include "formats/archive.hpp"
#include "formats/concatenated/concatenated_reader.hpp"
#include "formats/list.hpp"
#include "formats/checkpoint/checkpoint_reader.hpp"
#include "formats/cif/cif_reader.hpp"
#include "emit/mol2_emitter.hpp"
#include "emit/native_emitter.hpp"
#include "emit/sdf_emitter.hpp"
#include "formats/format_table.hpp"
#include "plugin/protocol.hpp"
#include "formats/amsol.hpp"
#include "formats/xyz_zmatrix.hpp"
#include "formats/macromodel.hpp"
#include "formats/mm3.hpp"
#include "formats/mol2.hpp"
#include "formats/qchem.hpp"
#include "formats/sdf.hpp"

namespace qx {

namespace {

constexpr std::array<ReaderFunction, 14> kReaders = {
    nullptr,            // 0: by extension, never read
    nullptr,            // 1: host list, passed through by listReader()
    &readMol2,          // 2: mol2
    &readMacroModel,    // 3: MacroModel
    &readCif,           // 4: CIF
    &readQchemInput,    // 5: Q-Chem input
    &readCartesian,     // 6: xyz
    &readCartesian,     // 7: Z-matrix
    &readMmInput,       // 8: MM3/MM4 input
    &readConcatenated,  // 9: concatenated input/property/archive
    &readSdf,           // 10: SDF
    &readAmsol,         // 11: AMSOL/AMPAC input
    &readArchiveFile,   // 12: host archive in bohr
    &readCheckpoint,    // 13: formatted checkpoint
};
static_assert(kReaders.size() == 14, "one entry per FormatType 0..13");

// Style 0 (and any unknown style) is native text; 1 mol2; 2 SDF.
constexpr std::array<EmitterFunction, 3> kEmitters = {
    &emitNative,
    &emitMol2,
    &emitSdf,
};

}  // namespace

ReaderFunction readerFor(int formatType) noexcept {
    if (formatType < 2 || formatType >= static_cast<int>(kReaders.size())) return nullptr;
    return kReaders[static_cast<std::size_t>(formatType)];
}

ListFunction listReader() noexcept { return &readListChunk; }

EmitterFunction emitterFor(int outputStyle) noexcept {
    if (outputStyle == 1 || outputStyle == 2) return kEmitters[static_cast<std::size_t>(outputStyle)];
    return kEmitters[0];
}

}  // namespace qx
