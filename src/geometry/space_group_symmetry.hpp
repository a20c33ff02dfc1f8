#pragma once
// The general positions of a space group generated from what a CIF block says of its symmetry
// when it lists no operators: a Hall symbol, read by its published notation (the lattice, up to
// four generator matrices and an origin shift), a Hermann-Mauguin symbol in any of the 530
// settings, or the group's number. The operators are exact: translations are counted in 24ths
// of the cell edges. Nothing here is applied to atoms; the host does that.

#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/space_groups.hpp"
#include "structure/structure_record.hpp"

namespace qx {

// x' = rotation x + translation / 24, in fractional coordinates; rotation row-major.
struct SymmetryOperation {
    std::array<int, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<int, 3> translation{0, 0, 0};  // 24ths, each in [0, 24)
    auto operator<=>(const SymmetryOperation&) const = default;
};

// Every operation of the group a Hall symbol describes ("-P 2ybc", "F 4d 2 3 -1d",
// "P 31 2c (0 0 1)", "P 3*"): the coset representatives of the lattice translations in the
// order they are generated, the identity first, repeated for each centring translation in turn.
// None when the text is not a Hall symbol, or its generators make no crystallographic group.
std::optional<std::vector<SymmetryOperation>> operationsOfHallSymbol(std::string_view hall);

// "-x+1/2, y+1/2, -z+1/2": the form of the operator lists of CIF files.
std::string operationText(const SymmetryOperation& operation);

// The operations as the CIF reader stores operators read from a file: each line "  " and one
// operator, lines joined by line feeds.
std::string symmetryTextOf(const std::vector<SymmetryOperation>& operations);

// The Hall setting (an index of hallSettings()) a Hermann-Mauguin symbol names, in full or short
// form, in our notation ("P 2(1)/c") or the current one ("P 1 21/n 1", "Pbnm", "F d -3 m :1",
// "R -3 m :H"). Where the symbol leaves the setting open, the cell chooses: the unique axis of a
// monoclinic group is the one whose angle is not right, rhombohedral axes are those of a cell
// with a = b = c and alpha = beta = gamma, and the origin is the one on the inversion centre
// (the table lookup's assumption). None when no setting has the symbol.
std::optional<std::size_t> findHallSetting(std::string_view symbol, const std::optional<CellShape>& cell);

// The Hall symbol of a table row's setting: "-P 2ybc" for P 1 2(1)/c 1, "-C 1" for C -1; empty
// for the rows that name no setting (unknown symmetry, the unique-axis-a rows).
std::string hallSymbolOfRow(const SpaceGroupRow& row);

// The table row whose setting has exactly these operations (as a set), or none.
std::optional<SpaceGroupRow> findSpaceGroupByOperations(const std::vector<SymmetryOperation>& operations);

// The table row a Hall symbol describes, or none.
std::optional<SpaceGroupRow> findSpaceGroupByHall(std::string_view hall);

// What a block that lists no operators hands over: the label of its setting (the row of unknown
// symmetry when the table has none) and the operators, in the text of symmetryTextOf.
struct DerivedSymmetry {
    SpaceGroupRow row;
    std::string operators;
};

// The setting comes from the Hall symbol when it is one; else from the Hermann-Mauguin symbol,
// through the table lookup and then the 530 settings; else from the number, whose table row the
// cell chooses (a unique-axis-a cell takes the group's first unique-axis-a setting). None when
// none of them names a setting, or a cell vector is shorter than 0.001 angstrom.
std::optional<DerivedSymmetry> symmetryFromSymbols(std::string_view hall, std::string_view hermannMauguin,
                                                   std::string_view number, const Vec3& axisA, const Vec3& axisB,
                                                   const Vec3& axisC);

}  // namespace qx
