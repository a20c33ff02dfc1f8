#include "bonds/formal_charges.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "bonds/bond_orders.hpp"
#include "bonds/connectivity.hpp"
#include "bonds/parallel.hpp"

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
    // The groups whose charge is balanced: the whole structure towards the file's total, else
    // each molecule (bonded component) towards 0, so one molecule's ion does not charge another.
    std::vector<int> group(n, 0);
    if (!totalCharge) {
        for (std::size_t i = 0; i < n; ++i) group[i] = static_cast<int>(i);
        const auto root = [&](int x) {
            while (group[static_cast<std::size_t>(x)] != x) {
                group[static_cast<std::size_t>(x)] = group[static_cast<std::size_t>(group[static_cast<std::size_t>(x)])];
                x = group[static_cast<std::size_t>(x)];
            }
            return x;
        };
        for (const Bond& b : r.bonds) {
            const int x = root(b.first), y = root(b.second);
            if (x != y) group[static_cast<std::size_t>(std::max(x, y))] = std::min(x, y);
        }
        for (std::size_t i = 0; i < n; ++i) group[i] = root(static_cast<int>(i));
    }
    std::vector<int> sum(n, 0);  // by group (its first atom)
    for (std::size_t i = 0; i < n; ++i) {
        if (fixedCharge(i)) sum[static_cast<std::size_t>(group[i])] += charge[i];
    }
    const int target = totalCharge.value_or(0);
    std::vector<std::vector<std::size_t>> metals;  // the metals of each group that has some
    std::vector<int> metalList(n, -1);  // a group's index in metals
    for (std::size_t i = 0; i < n; ++i) {
        const int z = r.atomicNumbers[i];
        if (fixedCharge(i)) continue;
        int& groupSum = sum[static_cast<std::size_t>(group[i])];
        if (takesBalance(z, valence[i])) {
            if (groupSum < target) charge[i] = 1;
            else if (groupSum > target) charge[i] = -1;
            else r.setRadical(static_cast<int>(i), StructureRecord::kRadicalDoublet);
            groupSum += charge[i];
        } else if (z == 6 && valence[i] == 2) {
            // A carbene: two radical electrons, paired unless the structure is a triplet.
            r.setRadical(static_cast<int>(i), r.multiplicity >= 3 ? StructureRecord::kRadicalTriplet
                                                                   : StructureRecord::kRadicalSinglet);
        } else if (isMetal(z)) {
            int& list = metalList[static_cast<std::size_t>(group[i])];
            if (list < 0) {
                list = static_cast<int>(metals.size());
                metals.emplace_back();
            }
            metals[static_cast<std::size_t>(list)].push_back(i);
        }
    }
    // A group's metals share what is left, the first ones one more.
    for (const std::vector<std::size_t>& members : metals) {
        if (members.empty()) continue;
        const int left = target - sum[static_cast<std::size_t>(group[members.front()])];
        const int count = static_cast<int>(members.size());
        const int base = left / count;
        const int rest = left - base * count;  // the sign of left, fewer than count
        for (int k = 0; k < count; ++k) {
            const int extra = k < (rest < 0 ? -rest : rest) ? (rest < 0 ? -1 : 1) : 0;
            charge[members[static_cast<std::size_t>(k)]] = base + extra;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (charge[i] != 0) r.setFormalCharge(static_cast<int>(i), charge[i]);
    }
    if (!totalCharge) takeTotalsFromAtoms(r);
}

namespace {

// QxMin's orders for each molecule (bonded component) on its own: the module's search budget is
// spent per molecule, and a structure of many molecules may have more atoms than one module
// molecule holds.
constexpr std::size_t kBatchAtoms = 2000;
// Structures of this many atoms have their batches shared among threads (bonds/parallel.hpp).
constexpr std::size_t kThreadedAtoms = 20000;

void perceiveOrdersPerMolecule(StructureRecord& r) {
    const std::size_t n = static_cast<std::size_t>(r.atomCount());
    std::vector<int> parent(n);
    for (std::size_t i = 0; i < n; ++i) parent[i] = static_cast<int>(i);
    auto root = [&](int x) {
        while (parent[static_cast<std::size_t>(x)] != x) {
            parent[static_cast<std::size_t>(x)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
            x = parent[static_cast<std::size_t>(x)];
        }
        return x;
    };
    for (const Bond& b : r.bonds) {
        const int x = root(b.first), y = root(b.second);
        if (x != y) parent[static_cast<std::size_t>(std::max(x, y))] = std::min(x, y);
    }
    // Atoms and bonds grouped by their molecule, in file order within each molecule.
    std::vector<int> molecule(n), start(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) molecule[i] = root(static_cast<int>(i));
    std::vector<int> bondStart(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) ++start[static_cast<std::size_t>(molecule[i]) + 1];
    for (const Bond& b : r.bonds) ++bondStart[static_cast<std::size_t>(molecule[static_cast<std::size_t>(b.first)]) + 1];
    for (std::size_t i = 0; i < n; ++i) {
        start[i + 1] += start[i];
        bondStart[i + 1] += bondStart[i];
    }
    std::vector<int> atoms(n), bonds(r.bonds.size());
    {
        std::vector<int> fill(start.begin(), start.end() - 1), bondFill(bondStart.begin(), bondStart.end() - 1);
        for (std::size_t i = 0; i < n; ++i) atoms[static_cast<std::size_t>(fill[static_cast<std::size_t>(molecule[i])]++)] = static_cast<int>(i);
        for (std::size_t k = 0; k < r.bonds.size(); ++k) {
            const std::size_t p = static_cast<std::size_t>(molecule[static_cast<std::size_t>(r.bonds[k].first)]);
            bonds[static_cast<std::size_t>(bondFill[p]++)] = static_cast<int>(k);
        }
    }
    // Batches of whole molecules, cut after kBatchAtoms atoms: QxMin answers each batch as it
    // answers each of its molecules alone, with one call instead of one per small molecule. The
    // batches do not depend on the threads, so neither does the answer.
    std::vector<std::size_t> cuts{0};  // batch b covers molecules [cuts[b], cuts[b + 1])
    for (std::size_t p = 0, atomsInBatch = 0; p < n; ++p) {
        atomsInBatch += static_cast<std::size_t>(start[p + 1] - start[p]);
        if (atomsInBatch >= kBatchAtoms || p + 1 == n) {
            cuts.push_back(p + 1);
            atomsInBatch = 0;
        }
    }
    std::vector<int> local(n, 0);  // an atom's index within its batch (each atom has one batch)
    const auto runBatch = [&](std::size_t b) {
        StructureRecord batch;
        std::vector<int> batchBonds;  // the record's bond of each of the batch's bonds
        for (std::size_t p = cuts[b]; p < cuts[b + 1]; ++p) {
            const int b0 = bondStart[p], b1 = bondStart[p + 1];
            if (b0 == b1) continue;
            for (int k = start[p]; k < start[p + 1]; ++k) {
                const std::size_t atom = static_cast<std::size_t>(atoms[static_cast<std::size_t>(k)]);
                local[atom] = batch.atomCount();
                batch.atomicNumbers.push_back(r.atomicNumbers[atom]);
                batch.coordinates.push_back(r.coordinates[atom]);
            }
            for (int k = b0; k < b1; ++k) {
                const int index = bonds[static_cast<std::size_t>(k)];
                const Bond& bond = r.bonds[static_cast<std::size_t>(index)];
                batch.bonds.push_back({local[static_cast<std::size_t>(bond.first)], local[static_cast<std::size_t>(bond.second)], 1});
                batchBonds.push_back(index);
            }
        }
        if (batch.bonds.empty()) return;
        perceiveBondOrders(batch);
        // Each bond belongs to one batch: the threads write different bonds.
        for (std::size_t k = 0; k < batchBonds.size(); ++k) r.bonds[static_cast<std::size_t>(batchBonds[k])].order = batch.bonds[k].order;
    };
    forEachShared(cuts.size() - 1, n >= kThreadedAtoms, runBatch);
}

}  // namespace

void perceiveBondsFromGeometry(StructureRecord& r, bool totalChargeGiven) {
    if (!r.bonds.empty() || r.atomCount() == 0) return;
    r.bonds = bondsFromGeometry(r.atomicNumbers, r.coordinates);
    if (!r.bonds.empty()) {
        if (!loadBondOrderModule()) {
            perceiveBondOrders(r);  // logs that the orders cannot be calculated
            return;
        }
        perceiveOrdersPerMolecule(r);
    }
    assignFormalCharges(r, totalChargeGiven ? std::optional<int>(r.charge) : std::nullopt);
}

}  // namespace qx
