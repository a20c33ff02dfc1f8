#pragma once
// Tripos mol2 files (type 2), one molecule per call: the name, the atoms (element from the atom
// type, hydrogen of mass 2 or 3 for the types D and T, coordinates, atom name as label) and the
// bonds (order from the bond type). Other records (substructures, charges, ...) are passed over:
// mol2 charges are partial charges, not formal ones.

#include <string>
#include <string_view>

#include "formats/read_context.hpp"

namespace qx {

// The atomic number of a mol2 atom type (SYBYL types, or the lower-case force-field types of
// GAFF and AMBER tools); D and T are hydrogen.
int mol2Element(std::string_view type) noexcept;

// 0 a molecule read, -999 no further "@<TRIPOS>MOLECULE", -1 the file ends inside the atom or
// bond block, 2 storage not obtainable.
int readMol2(ReadContext& handle, NameBuffer& name, std::string& message);

}  // namespace qx
