#pragma once
// Single bonds from geometry alone, for files that give atoms and coordinates but no bonds.
//
// Two atoms are bond candidates when their distance is below the sum of their covalent radii
// (Cordero et al., "Covalent radii revisited", Dalton Trans. 2008, 2832-2838) plus 0.45 A; a
// pair with a metal instead stays below 1.1 times the sum, since metal radii already describe
// metal-ligand bonds and a looser rule would bond a metal to its second shell. The candidates
// are then kept in order of their excess over the radii sum (the closest contacts first):
//   - a hydrogen keeps one bond, to its nearest atom whose valence is not yet full;
//   - an atom keeps at most its element's number of non-metal neighbours, so two atoms whose
//     valence is already full by shorter contacts are never bonded;
//   - bonds of a metal to its donor atoms are dative: they do not count against the donor's
//     non-metal neighbours, and each donor-metal pair is one bond; a metal keeps at most 12.
// Atoms are sorted into a grid of cubic cells as wide as the longest possible bond of the
// elements present, so each atom is compared only with the atoms of its 27 cells: linear time
// and memory in the atoms for any real structure. Atoms crowded far beyond matter (more than 24
// in one cell, or 0.5 per cubic angstrom in the wide cells of heavy elements) get no bonds, and a structure with more than 16 candidate pairs per atom none at
// all (with a warning), so that no input makes the work grow as the square of its atoms.

#include <vector>

#include "structure/structure_record.hpp"

namespace qx {

// Covalent radius in angstrom (Cordero et al. 2008; low-spin values for Mn, Fe and Co), or 0
// for an element the table does not cover (which then gets no bonds).
double covalentRadius(int atomicNumber) noexcept;

// True for the metals (alkali, alkaline-earth, transition, post-transition, lanthanides and
// actinides); B, Si, Ge, As, Sb and Te count as non-metals.
bool isMetal(int atomicNumber) noexcept;

// The most non-metal neighbours an atom of the element keeps (a metal: its coordination limit).
int neighbourLimit(int atomicNumber) noexcept;

// The single bonds of the atoms' geometry, each with first < second, sorted by first then
// second. Atoms without a covered element or with a non-finite coordinate get none.
std::vector<Bond> bondsFromGeometry(const std::vector<int>& atomicNumbers, const std::vector<Vec3>& coordinates);

}  // namespace qx
