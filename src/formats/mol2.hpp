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

// The fields of an atom line, "%d %s %lf %lf %lf %s" (the id is not kept), and of a bond line,
// "%d %d %d %s" (nor is its id); what a line does not supply is 0 or empty.
struct Mol2AtomFields {
    std::string_view name;
    std::string_view type;
    double x = 0;
    double y = 0;
    double z = 0;
};
struct Mol2BondFields {
    long long first = 0;
    long long second = 0;
    std::string_view type;
};
// The general road: the fields scanned one by one with the rules of formatted input.
Mol2AtomFields scanMol2AtomLine(std::string_view line) noexcept;
Mol2BondFields scanMol2BondLine(std::string_view line) noexcept;
// The common line only (plain integers and plain decimals where numbers stand, each followed by
// white space or the end of the line), read in one pass: true and the general road's fields;
// false, with fields untouched, for any other line.
bool scanCommonMol2AtomLine(std::string_view line, Mol2AtomFields& fields) noexcept;
bool scanCommonMol2BondLine(std::string_view line, Mol2BondFields& fields) noexcept;

// 0 a molecule read, -999 no further "@<TRIPOS>MOLECULE", -1 the file ends inside the atom or
// bond block, 2 storage not obtainable.
int readMol2(ReadContext& handle, NameBuffer& name, std::string& message);

}  // namespace qx
