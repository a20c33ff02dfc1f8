#include "bonds/connectivity.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "bonds/parallel.hpp"
#include "structure/log.hpp"

namespace qx {

namespace {

// Cordero et al., Dalton Trans. 2008, 2832-2838, table 2, in angstrom, by atomic number (0: no
// value). Carbon is its sp3 value; Mn, Fe and Co their low-spin values.
constexpr std::array<double, 97> kCovalentRadius = {
    0.00,                                                                    // 0
    0.31, 0.28,                                                              // H He
    1.28, 0.96, 0.84, 0.76, 0.71, 0.66, 0.57, 0.58,                          // Li - Ne
    1.66, 1.41, 1.21, 1.11, 1.07, 1.05, 1.02, 1.06,                          // Na - Ar
    2.03, 1.76, 1.70, 1.60, 1.53, 1.39, 1.39, 1.32, 1.26, 1.24, 1.32, 1.22,  // K - Zn
    1.22, 1.20, 1.19, 1.20, 1.20, 1.16,                                      // Ga - Kr
    2.20, 1.95, 1.90, 1.75, 1.64, 1.54, 1.47, 1.46, 1.42, 1.39, 1.45, 1.44,  // Rb - Cd
    1.42, 1.39, 1.39, 1.38, 1.39, 1.40,                                      // In - Xe
    2.44, 2.15,                                                              // Cs Ba
    2.07, 2.04, 2.03, 2.01, 1.99, 1.98, 1.98, 1.96, 1.94, 1.92, 1.92, 1.89,  // La - Er
    1.90, 1.87, 1.87,                                                        // Tm Yb Lu
    1.75, 1.70, 1.62, 1.51, 1.44, 1.41, 1.36, 1.36, 1.32,                    // Hf - Hg
    1.45, 1.46, 1.48, 1.40, 1.50, 1.50,                                      // Tl - Rn
    2.60, 2.21, 2.15, 2.06, 2.00, 1.96, 1.90, 1.87, 1.80, 1.69,              // Fr - Cm
};

constexpr double kTolerance = 0.45;    // angstrom over the radii sum, pairs without a metal
constexpr double kMetalFactor = 1.10;  // times the radii sum, pairs with a metal
constexpr double kHydrogenReach = 0.75;  // angstrom over the radii sum, see reach
constexpr int kMetalCoordinationLimit = 12;
// Structures of this many atoms have their cells scanned in kSlices slices shared among
// threads (bonds/parallel.hpp).
constexpr std::size_t kThreadedAtoms = 20000;
constexpr std::size_t kSlices = 64;
// Matter holds at most about 0.2 atoms per cubic angstrom; a cell of more than kCrowdedCell
// atoms, or of more than kCrowdedDensity per cubic angstrom when its cells are wide (a heavy
// element present), is no molecule, and its atoms get no bonds (which also keeps their pairs
// from growing as the square). A
// structure with more than kCandidatesPerAtom candidates per atom (molecules have about two)
// gets none at all, so that the candidates' memory stays linear in the atoms.
constexpr std::size_t kCrowdedCell = 24;
constexpr double kCrowdedDensity = 0.5;
constexpr std::size_t kCandidatesPerAtom = 16;

constexpr std::size_t kNeighbourSlots = 8;  // the largest non-metal neighbour limit (Xe)
// A bond that would close a triangle with two kept bonds is a 1,3 contact, not a bond, when
// the triangle's angle at the shared atom is wider than 80 degrees, or wider than 70 with the
// contact longer than its radii sum by more than 0.25 A: the angles of real three-membered
// rings are near 60 and their bonds near the sum (a four-membered ring's diagonal spans 90 and
// lies 0.5 A over the sum, a five-membered ring's 1,3 contact 108).
constexpr double kTriangleCosineWide = 0.17;  // cos 80
constexpr double kTriangleCosine = 0.34;      // cos 70
constexpr double kTriangleExcess = 0.25;

// The cosine of the angle at vertex between the directions to a and b.
double cosineAt(const Vec3& vertex, const Vec3& a, const Vec3& b) noexcept {
    const double ux = a[0] - vertex[0], uy = a[1] - vertex[1], uz = a[2] - vertex[2];
    const double vx = b[0] - vertex[0], vy = b[1] - vertex[1], vz = b[2] - vertex[2];
    const double norms = std::sqrt((ux * ux + uy * uy + uz * uz) * (vx * vx + vy * vy + vz * vz));
    return norms > 0 ? (ux * vx + uy * vy + uz * vz) / norms : 1.0;
}

double cutoff(int a, int b) noexcept {
    const double sum = covalentRadius(a) + covalentRadius(b);
    return isMetal(a) || isMetal(b) ? kMetalFactor * sum : sum + kTolerance;
}

// How far candidates are looked for: a hydrogen that finds no partner within the cutoff (a
// strained or noisy geometry) takes its nearest atom up to kHydrogenReach over the radii sum.
double reach(int a, int b) noexcept {
    if ((a == 1) != (b == 1) && !isMetal(a) && !isMetal(b)) {
        return covalentRadius(a) + covalentRadius(b) + kHydrogenReach;
    }
    return cutoff(a, b);
}

struct Candidate {
    int first = 0;
    int second = 0;
    double excess = 0;  // distance less the radii sum
    bool far = false;   // beyond the cutoff, within a hydrogen's reach
};

bool usable(int z, const Vec3& p) noexcept {
    return covalentRadius(z) > 0 && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Cells are keyed by their three indices, 21 bits each; indices wrap, which can only put far
// atoms into one cell (their distance still decides), never separate neighbours.
constexpr std::uint64_t kCellMask = (std::uint64_t{1} << 21) - 1;

std::uint64_t cellKey(std::int64_t x, std::int64_t y, std::int64_t z) noexcept {
    return ((static_cast<std::uint64_t>(x) & kCellMask) << 42) | ((static_cast<std::uint64_t>(y) & kCellMask) << 21) |
           (static_cast<std::uint64_t>(z) & kCellMask);
}

// Every pair of usable atoms within its cutoff, by the grid.
std::vector<Candidate> candidatePairs(const std::vector<int>& numbers, const std::vector<Vec3>& xyz) {
    const std::size_t n = std::min(numbers.size(), xyz.size());
    std::vector<int> atoms;
    atoms.reserve(n);
    double largest = 0;
    Vec3 low{0, 0, 0};
    std::array<bool, 97> seen{};
    for (std::size_t i = 0; i < n; ++i) {
        if (!usable(numbers[i], xyz[i])) continue;
        if (atoms.empty()) low = xyz[i];
        for (int k = 0; k < 3; ++k) low[static_cast<std::size_t>(k)] = std::min(low[static_cast<std::size_t>(k)], xyz[i][static_cast<std::size_t>(k)]);
        atoms.push_back(static_cast<int>(i));
        seen[static_cast<std::size_t>(numbers[i])] = true;
    }
    for (int a = 1; a < 97; ++a) {
        if (!seen[static_cast<std::size_t>(a)]) continue;
        for (int b = a; b < 97; ++b) {
            if (seen[static_cast<std::size_t>(b)]) largest = std::max(largest, reach(a, b));
        }
    }
    std::vector<Candidate> out;
    if (atoms.size() < 2) return out;
    const double cell = largest;
    std::vector<std::array<std::int64_t, 3>> index(atoms.size());
    std::vector<std::pair<std::uint64_t, int>> keyed(atoms.size());
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        const Vec3& p = xyz[static_cast<std::size_t>(atoms[k])];
        for (std::size_t d = 0; d < 3; ++d) {
            // Clamped so that a wild coordinate cannot overflow the conversion.
            const double c = std::min((p[d] - low[d]) / cell, 1e15);
            index[k][d] = static_cast<std::int64_t>(c);
        }
        keyed[k] = {cellKey(index[k][0], index[k][1], index[k][2]), static_cast<int>(k)};
    }
    std::sort(keyed.begin(), keyed.end());
    // Each cell's run in keyed, found by an open-addressing table of the cells' keys.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::vector<std::uint64_t> runKeys;
    for (std::size_t s = 0; s < keyed.size();) {
        std::size_t e = s;
        while (e < keyed.size() && keyed[e].first == keyed[s].first) ++e;
        runs.emplace_back(s, e);
        runKeys.push_back(keyed[s].first);
        s = e;
    }
    std::size_t slots = 16;
    int slotBits = 4;
    while (slots < 2 * runs.size()) {
        slots *= 2;
        ++slotBits;
    }
    constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    std::vector<std::uint32_t> table(slots, kEmpty);
    const auto slotOf = [&](std::uint64_t key) {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - slotBits));  // the well-mixed high bits
    };
    for (std::size_t k = 0; k < runs.size(); ++k) {
        std::size_t slot = slotOf(runKeys[k]);
        while (table[slot] != kEmpty) slot = (slot + 1) & (slots - 1);
        table[slot] = static_cast<std::uint32_t>(k);
    }
    const auto findRun = [&](std::uint64_t key) -> const std::pair<std::size_t, std::size_t>* {
        for (std::size_t slot = slotOf(key);; slot = (slot + 1) & (slots - 1)) {
            const std::uint32_t k = table[slot];
            if (k == kEmpty) return nullptr;
            if (runKeys[k] == key) return &runs[k];
        }
    };
    // The atoms in cell order, with their coordinates beside them; and per element pair the
    // squared reach, the cutoff and the radii sum.
    struct Point {
        double x, y, z;
        int atom, z0;
    };
    std::vector<Point> points(keyed.size());
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        const int a = atoms[static_cast<std::size_t>(keyed[k].second)];
        const Vec3& p = xyz[static_cast<std::size_t>(a)];
        points[k] = {p[0], p[1], p[2], a, numbers[static_cast<std::size_t>(a)]};
    }
    struct PairRule {
        double reach2 = 0, cutoff = 0, radii = 0;
    };
    std::vector<PairRule> rules(97 * 97);
    for (int a = 1; a < 97; ++a) {
        if (!seen[static_cast<std::size_t>(a)]) continue;
        for (int b = 1; b < 97; ++b) {
            if (!seen[static_cast<std::size_t>(b)]) continue;
            const double r = reach(a, b);
            rules[static_cast<std::size_t>(a * 97 + b)] = {r * r, cutoff(a, b), covalentRadius(a) + covalentRadius(b)};
        }
    }
    // The cells' pairs, in slices of cells shared among threads for large structures; each
    // slice's candidates are kept apart and joined in slice order, so the result is the same
    // for any number of threads.
    std::atomic<bool> crowded{false};
    const std::size_t crowdedCell =
        std::max(kCrowdedCell, static_cast<std::size_t>(kCrowdedDensity * cell * cell * cell));
    const auto scan = [&](std::size_t firstRun, std::size_t lastRun, std::vector<Candidate>& found_) {
        const std::size_t sliceAtoms = firstRun < lastRun ? runs[lastRun - 1].second - runs[firstRun].first : 0;
        for (std::size_t r = firstRun; r < lastRun; ++r) {
            const std::uint64_t key = runKeys[r];
            const std::pair<std::size_t, std::size_t>& run = runs[r];
            if (run.second - run.first > crowdedCell) continue;
            if (found_.size() > kCandidatesPerAtom * sliceAtoms + 64) {
                crowded = true;
                return;
            }
            const auto& c = index[static_cast<std::size_t>(keyed[run.first].second)];
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    for (std::int64_t dz = -1; dz <= 1; ++dz) {
                        const std::uint64_t other = cellKey(c[0] + dx, c[1] + dy, c[2] + dz);
                        if (other < key) continue;  // each pair of cells once
                        const std::pair<std::size_t, std::size_t>* found = findRun(other);
                        if (found == nullptr || found->second - found->first > crowdedCell) continue;
                        const bool same = other == key;
                        for (std::size_t u = run.first; u < run.second; ++u) {
                            const Point& pa = points[u];
                            const PairRule* row = &rules[static_cast<std::size_t>(pa.z0 * 97)];
                            for (std::size_t v = same ? u + 1 : found->first; v < found->second; ++v) {
                                const Point& pb = points[v];
                                const double ex = pa.x - pb.x, ey = pa.y - pb.y, ez = pa.z - pb.z;
                                const double d2 = ex * ex + ey * ey + ez * ez;
                                const PairRule& rule = row[pb.z0];
                                // Closer than 0.1 A is one atom given twice, not a bond.
                                if (d2 >= rule.reach2 || d2 < 0.01) continue;
                                const double d = std::sqrt(d2);
                                const int a = pa.atom, b = pb.atom;
                                found_.push_back({std::min(a, b), std::max(a, b), d - rule.radii, d >= rule.cutoff});
                            }
                        }
                    }
                }
            }
        }
    };
    const std::size_t slices = atoms.size() >= kThreadedAtoms ? kSlices : 1;
    std::vector<std::vector<Candidate>> slicesFound(slices);
    const auto bound = [&](std::size_t k) { return runs.size() * k / slices; };
    forEachShared(slices, slices > 1, [&](std::size_t k) { scan(bound(k), bound(k + 1), slicesFound[k]); });
    if (crowded) {
        logMessage("Warning, atoms too crowded to be a molecule: no bonds perceived\n");
        return out;
    }
    std::size_t total = 0;
    for (const auto& slice : slicesFound) total += slice.size();
    out.reserve(total);
    for (auto& slice : slicesFound) {
        out.insert(out.end(), slice.begin(), slice.end());
        std::vector<Candidate>().swap(slice);
    }
    return out;
}

}  // namespace

double covalentRadius(int atomicNumber) noexcept {
    if (atomicNumber < 1 || atomicNumber >= static_cast<int>(kCovalentRadius.size())) return 0;
    return kCovalentRadius[static_cast<std::size_t>(atomicNumber)];
}

bool isMetal(int z) noexcept {
    switch (z) {
        case 1: case 2: case 5: case 6: case 7: case 8: case 9: case 10: case 14: case 15: case 16: case 17:
        case 18: case 32: case 33: case 34: case 35: case 36: case 51: case 52: case 53: case 54: case 85:
        case 86:
            return false;
        default:
            return z > 0;
    }
}

int neighbourLimit(int z) noexcept {
    switch (z) {
        case 1: return 1;
        case 2: case 10: case 18: case 86: return 0;
        case 5: case 6: case 7: return 4;
        case 8: return 3;
        case 9: case 85: return 1;
        case 17: return 4;
        case 35: return 5;
        case 53: return 7;
        case 36: return 2;
        case 54: return 8;
        case 14: case 15: case 16: case 32: case 33: case 34: case 51: case 52: return 6;
        default: return isMetal(z) ? kMetalCoordinationLimit : 0;
    }
}

std::vector<Bond> bondsFromGeometry(const std::vector<int>& numbers, const std::vector<Vec3>& xyz) {
    std::vector<Candidate> pairs = candidatePairs(numbers, xyz);
    const std::size_t n = numbers.size();
    std::sort(pairs.begin(), pairs.end(), [](const Candidate& a, const Candidate& b) {
        if (a.excess != b.excess) return a.excess < b.excess;
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    std::vector<int> nonMetal(n, 0);  // non-metal neighbours kept
    // The non-metal neighbours kept, kNeighbourSlots per atom (no non-metal keeps more).
    std::vector<int> neighbours(n * kNeighbourSlots, -1);
    auto closesWideTriangle = [&](std::size_t a, std::size_t b, double excess) {
        const double limit = excess > kTriangleExcess ? kTriangleCosine : kTriangleCosineWide;
        for (int s = 0; s < nonMetal[a]; ++s) {
            const std::size_t c = static_cast<std::size_t>(neighbours[a * kNeighbourSlots + static_cast<std::size_t>(s)]);
            for (int t = 0; t < nonMetal[b]; ++t) {
                if (static_cast<std::size_t>(neighbours[b * kNeighbourSlots + static_cast<std::size_t>(t)]) != c) continue;
                if (cosineAt(xyz[c], xyz[a], xyz[b]) < limit) return true;
            }
        }
        return false;
    };
    std::vector<int> metal(n, 0);     // metal neighbours kept (of a metal: all its bonds)
    std::vector<Bond> bonds;
    bonds.reserve(pairs.size());
    for (const Candidate& c : pairs) {
        const std::size_t a = static_cast<std::size_t>(c.first), b = static_cast<std::size_t>(c.second);
        const int za = numbers[a], zb = numbers[b];
        const bool ma = isMetal(za), mb = isMetal(zb);
        if (ma && mb) {
            if (metal[a] >= kMetalCoordinationLimit || metal[b] >= kMetalCoordinationLimit) continue;
            ++metal[a];
            ++metal[b];
        } else if (ma || mb) {
            const std::size_t m = ma ? a : b;
            const std::size_t d = ma ? b : a;
            if (metal[m] >= kMetalCoordinationLimit || neighbourLimit(numbers[d]) == 0) continue;
            ++metal[m];
            ++metal[d];
        } else {
            if (nonMetal[a] >= neighbourLimit(za) || nonMetal[b] >= neighbourLimit(zb)) continue;
            if (c.far && nonMetal[numbers[a] == 1 ? a : b] != 0) continue;
            if (closesWideTriangle(a, b, c.excess)) continue;
            neighbours[a * kNeighbourSlots + static_cast<std::size_t>(nonMetal[a]++)] = c.second;
            neighbours[b * kNeighbourSlots + static_cast<std::size_t>(nonMetal[b]++)] = c.first;
        }
        bonds.push_back({c.first, c.second, 1});
    }
    // By first atom (a counting sort), then by second within each first atom's few bonds.
    std::vector<std::size_t> from(n + 1, 0);
    for (const Bond& b : bonds) ++from[static_cast<std::size_t>(b.first) + 1];
    for (std::size_t i = 0; i < n; ++i) from[i + 1] += from[i];
    std::vector<Bond> sorted(bonds.size());
    {
        std::vector<std::size_t> fill(from.begin(), from.end() - 1);
        for (const Bond& b : bonds) sorted[fill[static_cast<std::size_t>(b.first)]++] = b;
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(from[i]), sorted.begin() + static_cast<std::ptrdiff_t>(from[i + 1]),
                  [](const Bond& x, const Bond& y) { return x.second < y.second; });
    }
    bonds = std::move(sorted);
    return bonds;
}

}  // namespace qx
