#include "bonds/formal_charges.hpp"

#include <cstddef>
#include <vector>

#include "bonds/bond_orders.hpp"
#include "bonds/connectivity.hpp"

namespace qx {

std::optional<int> impliedCharge(int z, int v) noexcept {
    switch (z) {
        case 1:  // H
            if (v == 1) return 0;
            return std::nullopt;
        case 5: case 13:  // B, Al
            if (v == 3) return 0;
            if (v == 4) return -1;
            return std::nullopt;
        case 6: case 14: case 32:  // C, Si, Ge
            if (v == 4) return 0;
            return std::nullopt;
        case 7:  // N
            if (v >= 2 && v <= 4) return v - 3;
            return std::nullopt;
        case 15: case 33: case 51:  // P, As, Sb
            if (v >= 2 && v <= 4) return v - 3;
            if (v == 5) return 0;
            if (v == 6) return -1;
            return std::nullopt;
        case 8:  // O
            if (v <= 3) return v - 2;
            return std::nullopt;
        case 16: case 34: case 52:  // S, Se, Te
            if (v <= 3) return v - 2;
            if (v == 4 || v == 6) return 0;
            if (v == 5) return 1;
            return std::nullopt;
        case 9:  // F
            if (v <= 2) return v - 1;
            return std::nullopt;
        case 17: case 35:  // Cl, Br
            if (v <= 2) return v - 1;
            if (v == 4) return 3;  // perchlorate, perbromate drawn with single bonds
            return std::nullopt;
        case 53:  // I
            if (v <= 2) return v - 1;
            if (v == 3 || v == 5) return 0;
            return std::nullopt;
        case 2: case 10: case 18: case 36: case 54: case 86:
            if (v == 0) return 0;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

namespace {

// Atoms that take the balance of the total: three-bonded carbon (cation, anion or radical) and
// a hydrogen without a bond.
bool takesBalance(int z, int v) noexcept { return (z == 6 && v == 3) || (z == 1 && v == 0); }

}  // namespace

void assignFormalCharges(StructureRecord& r, std::optional<int> totalCharge) {
    const std::size_t n = static_cast<std::size_t>(r.atomCount());
    r.formalCharges.clear();
    r.radicals.clear();
    std::vector<int> valence(n, 0);
    for (const Bond& b : r.bonds) {
        const int order = b.order == 5 ? 1 : b.order;  // aromatic is not given by QxMin
        valence[static_cast<std::size_t>(b.first)] += order;
        valence[static_cast<std::size_t>(b.second)] += order;
    }
    std::vector<int> charge(n, 0);
    auto fixedCharge = [&](std::size_t i) { return impliedCharge(r.atomicNumbers[i], valence[i]); };
    for (std::size_t i = 0; i < n; ++i) charge[i] = fixedCharge(i).value_or(0);
    // Fewest charges: +1 beside -1, both neutral with one more bond between them.
    for (Bond& b : r.bonds) {
        const std::size_t a = static_cast<std::size_t>(b.first), c = static_cast<std::size_t>(b.second);
        if (b.order < 1 || b.order > 2 || charge[a] + charge[c] != 0 || charge[a] * charge[a] != 1) continue;
        if (!fixedCharge(a) || !fixedCharge(c)) continue;
        if (impliedCharge(r.atomicNumbers[a], valence[a] + 1) != 0 ||
            impliedCharge(r.atomicNumbers[c], valence[c] + 1) != 0)
            continue;
        ++b.order;
        ++valence[a];
        ++valence[c];
        charge[a] = 0;
        charge[c] = 0;
    }
    int sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (fixedCharge(i)) sum += charge[i];
    }
    const int target = totalCharge.value_or(0);
    std::vector<std::size_t> metals;
    for (std::size_t i = 0; i < n; ++i) {
        const int z = r.atomicNumbers[i];
        if (fixedCharge(i)) continue;
        if (takesBalance(z, valence[i])) {
            if (sum < target) charge[i] = 1;
            else if (sum > target) charge[i] = -1;
            else r.setRadical(static_cast<int>(i), StructureRecord::kRadicalDoublet);
            sum += charge[i];
        } else if (isMetal(z)) {
            metals.push_back(i);
        }
    }
    // The metals share what is left, the first ones one more.
    if (!metals.empty() && sum != target) {
        const int left = target - sum;
        const int count = static_cast<int>(metals.size());
        const int base = left / count;
        const int rest = left - base * count;  // the sign of left, fewer than count
        for (int k = 0; k < count; ++k) {
            const int extra = k < (rest < 0 ? -rest : rest) ? (rest < 0 ? -1 : 1) : 0;
            charge[metals[static_cast<std::size_t>(k)]] = base + extra;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (charge[i] != 0) r.setFormalCharge(static_cast<int>(i), charge[i]);
    }
    if (!totalCharge) takeTotalsFromAtoms(r);
}

void perceiveBondsFromGeometry(StructureRecord& r, bool totalChargeGiven) {
    if (!r.bonds.empty() || r.atomCount() == 0) return;
    r.bonds = bondsFromGeometry(r.atomicNumbers, r.coordinates);
    if (!r.bonds.empty()) {
        if (!loadBondOrderModule()) {
            perceiveBondOrders(r);  // logs that the orders cannot be calculated
            return;
        }
        perceiveBondOrders(r);
    }
    assignFormalCharges(r, totalChargeGiven ? std::optional<int>(r.charge) : std::nullopt);
}

}  // namespace qx
