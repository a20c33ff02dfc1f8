#pragma once
// Bond-order perception: multiple bonds from elements, connectivity and 3D geometry.
//
// Each atom has a few valence states (total bond order, formal charge, cost): carbon 4; N 3, or
// N+ 4 at a small cost; O 2, or O- 1 at a small cost; S 2, 4 or 6; P 3 or 5; and so on. A state
// fixes how many pi bonds the atom still needs. Geometry adds costs: bond lengths against the
// single/double/triple references of the element pair, twisted bonds given a pi bond, linear
// or bent two-coordinate atoms, planar or pyramidal nitrogen. The pi bonds are placed by a
// maximum-weight matching over copies of the atoms that still need bonds (one copy per missing
// bond): each pi bond weighs the two missing bonds it saves less what the geometry says against
// it, so without coordinates all weigh the same and the matching is a largest one. A bounded
// branch-and-bound over the atoms with more than one state keeps the cheapest whole
// assignment: state costs, one large cost per missing bond, the net charge of each conjugated
// system and the geometry.

#include <array>
#include <vector>

namespace qxmin {

struct AtomInput {
    int atomicNumber = -1;  // -1: never set
    std::array<double, 3> xyz{};
    bool hasXyz = false;
};

struct BondInput {
    int first = -1;  // atom index counted from 0; -1 marks a bond that was refused
    int second = -1;
};

struct PerceptionLimits {
    // Leaf evaluations (one matching each) allowed over the whole molecule.
    long long leafBudget = 20000;
    // Work units allowed per atom of the molecule. Every step counts: a node of the search, a
    // leaf's bound, the graph it builds and each step of its matching. Each conjugated system
    // gets at least this much per atom of its own, and a share of what the systems before it
    // left over, so that the whole perception stays within twice this per atom.
    long long workPerAtom = 20000;
};

// One bond order (1, 2 or 3) per entry of bonds. Bonds to atoms without valence states
// (metals, dummy atoms, atoms never set), refused bonds and bonds of an atom to itself are 1;
// a repeated bond gets the order of its first occurrence.
std::vector<int> perceiveBondOrders(const std::vector<AtomInput>& atoms, const std::vector<BondInput>& bonds,
                                    const PerceptionLimits& limits = {});

}  // namespace qxmin
