#pragma once
// Formal charges implied by bond orders, and the whole perception for a structure read without
// bonds: connectivity from geometry, orders from QxMin, then the charges.

#include <optional>

#include "structure/structure_record.hpp"

namespace qx {

// The formal charge an atom of the element has with the given sum of bond orders when that is
// one of its usual forms (N with four bonds +1, O with one -1, S with three +1, B with four -1,
// ...), else nothing. Carbon with three bonds, a bare hydrogen and metals have no fixed answer.
std::optional<int> impliedCharge(int atomicNumber, int valence) noexcept;

// Replaces the record's formal charges and radicals by those its bond orders imply, with as
// few charges as the orders allow: a bond between a +1 and a -1 atom that both are neutral
// with one more bond (S+-O- to S=O, P+-O- to P=O) is raised instead; a nitro group or an
// N-oxide stays charge-separated. Atoms without a fixed answer (three-bonded carbon, a bare
// hydrogen) take +1 or -1 towards the total charge, or are radicals when the total is met; a
// two-bonded carbon is a carbene (a triplet when the structure's multiplicity is 3 or more);
// metals take what is left. The total is totalCharge when the file gives one, else 0; a record
// whose total is not given gets the sum of the charges as its total.
void assignFormalCharges(StructureRecord& record, std::optional<int> totalCharge);

// For a record with atoms but no bonds: single bonds from geometry, their orders from QxMin and
// the formal charges they imply (towards the record's own total charge when totalChargeGiven).
// A record with bonds is left as it is; without QxMin the bonds stay single, without charges.
void perceiveBondsFromGeometry(StructureRecord& record, bool totalChargeGiven);

}  // namespace qx
