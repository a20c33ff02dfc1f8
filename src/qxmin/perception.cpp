#include "qxmin/perception.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <utility>

#include "qxmin/matching.hpp"
#include "geometry/portable_math.hpp"

namespace qxmin {

namespace {

// The atom each vertex copy stands for: atom k owns the copies firstCopy[k] .. firstCopy[k+1]-1.
void copyOwners(const std::vector<int>& firstCopy, std::vector<int>& owner) {
    owner.resize(firstCopy.empty() ? 0 : static_cast<std::size_t>(firstCopy.back()));
    for (std::size_t k = 0; k + 1 < firstCopy.size(); ++k) {
        for (int x = firstCopy[k]; x < firstCopy[k + 1]; ++x) owner[static_cast<std::size_t>(x)] = static_cast<int>(k);
    }
}

inline std::size_t at(int i) { return static_cast<std::size_t>(i); }

// One missing bond that no partner can satisfy: an atom short of its octet or a radical.
constexpr double kMissingBondCost = 10.0;
// Per unit of net formal charge of one conjugated system: of two assignments with the same
// number of charged atoms, the zwitterionic nitro group beats two anions.
constexpr double kNetChargeCost = 1.0;
// Per unit of bond order between the order a bond length suggests and the order given; a
// deviation beyond kLengthKnee (a double bond at a plain single-bond length) costs steeply
// more, up to the cap, so that a clear length outweighs one formal charge but never a missing
// bond.
constexpr double kLengthWeight = 0.5;
constexpr double kLengthSteepWeight = 3.0;
constexpr double kLengthKnee = 0.6;
constexpr double kLengthCostCap = 3.0;
// A two-coordinate sulfur with two pi bonds (S=X=..., in a ring as in thiophene drawn with
// S(IV)) is rare; sulfur dioxide and sulfur diimides still get it, their alternatives carry
// charges.
constexpr double kTwoCoordinateHypervalentCost = 1.5;
// A two-coordinate atom that is linear but given a bent state, or bent but given a linear one;
// a pyramidal nitrogen given a pi bond.
constexpr double kAngleCost = 0.8;
// A bent two-coordinate atom given two pi bonds: an sp atom needs a near-linear angle, and none
// fits in a small ring.
constexpr double kBentLinearCost = 1.5;
// Pi bonds per atom are at most 3 (perchlorate chlorine); per bond at most 2 (a triple bond).
constexpr int kMaxNeed = 3;
constexpr int kMaxExtraPerBond = 2;
// A double bond twisted out of plane: per unit of mean squared dihedral sine beyond the knee
// (noise in the coordinates alone stays below it).
constexpr double kTwistKnee = 0.15;
constexpr double kTwistWeight = 2.0;
// Per pi bond between a hypervalent sulfur (selenium, tellurium) and a carbon.
constexpr double kHypervalentCarbonPiCost = 1.0;
// Work units charged per step of the weighted matching.
constexpr long long kWeightedStepCost = 4;
// Costs become integer matching weights in units of 1/kWeightScale.
constexpr double kWeightScale = 1000.0;

struct State {
    int valence = 0;
    int charge = 0;
    double cost = 0;
    int need = 0;  // valence minus the atom's sigma bonds
};

struct Valence {
    int valence;
    int charge;
    double cost;
};

// The valence states of an element, cheapest first; empty for metals and anything else whose
// bonds are left single.
std::vector<Valence> valencesOf(int z) {
    switch (z) {
        case 1: return {{1, 0, 0.0}};
        case 5: return {{3, 0, 0.0}, {4, -1, 1.0}};
        case 6: return {{4, 0, 0.0}, {3, -1, 6.0}, {3, 1, 7.0}};
        case 7:
        case 15:
        case 33:
            if (z == 7) return {{3, 0, 0.0}, {4, 1, 1.5}, {2, -1, 2.5}};
            return {{3, 0, 0.0}, {5, 0, 0.5}, {4, 1, 1.5}, {2, -1, 3.0}};
        case 8: return {{2, 0, 0.0}, {1, -1, 1.5}, {3, 1, 3.0}};
        case 9: return {{1, 0, 0.0}};
        case 17:
        case 35:
        case 53: return {{1, 0, 0.0}, {2, 1, 1.5}, {3, 0, 2.0}, {5, 0, 2.0}, {7, 0, 2.0}};
        case 14:
        case 32: return {{4, 0, 0.0}};
        case 16:
        case 34:
        case 52: return {{2, 0, 0.0}, {4, 0, 0.8}, {6, 0, 0.8}, {1, -1, 2.0}, {3, 1, 2.5}};
        default: return {};
    }
}

// Covalent radii for single, double and triple bonds (angstrom); 0 where the element has no
// multiple-bond reference.
struct Radii {
    double r1 = 0, r2 = 0, r3 = 0;
};

Radii radiiOf(int z) {
    switch (z) {
        case 5: return {0.85, 0.78, 0.73};
        case 6: return {0.75, 0.67, 0.60};
        case 7: return {0.71, 0.60, 0.54};
        case 8: return {0.63, 0.57, 0.53};
        case 14: return {1.16, 1.07, 1.02};
        case 15: return {1.11, 1.02, 0.94};
        case 16: return {1.03, 0.94, 0.95};
        case 32: return {1.21, 1.11, 1.14};
        case 33: return {1.21, 1.14, 1.06};
        case 34: return {1.16, 1.07, 1.07};
        default: return {};
    }
}

double distance(const AtomInput& a, const AtomInput& b) {
    const double dx = a.xyz[0] - b.xyz[0], dy = a.xyz[1] - b.xyz[1], dz = a.xyz[2] - b.xyz[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The bond order a length suggests, 1 to 3, by linear steps between the references; negative
// when there is no reference or no sensible length.
double orderFromLength(const AtomInput& a, const AtomInput& b) {
    if (!a.hasXyz || !b.hasXyz) return -1;
    const Radii ra = radiiOf(a.atomicNumber), rb = radiiOf(b.atomicNumber);
    if (ra.r1 == 0 || rb.r1 == 0) return -1;
    const double d = distance(a, b);
    if (!std::isfinite(d) || d < 0.5 || d > 3.5) return -1;
    const double s = ra.r1 + rb.r1, m = ra.r2 + rb.r2;
    const double t = std::min(ra.r3 + rb.r3, m - 0.01);
    if (d >= s) return 1;
    if (d >= m) return 1 + (s - d) / (s - m);
    if (d >= t) return 2 + (m - d) / (m - t);
    return 3;
}

double angleDegrees(const AtomInput& centre, const AtomInput& a, const AtomInput& b) {
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = a.xyz[at(k)] - centre.xyz[at(k)];
        v[k] = b.xyz[at(k)] - centre.xyz[at(k)];
    }
    const double nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const double nv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(nu > 1e-6) || !(nv > 1e-6)) return -1;
    double c = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (nu * nv);
    c = std::clamp(c, -1.0, 1.0);
    return qx::portable::acos(c) * 180.0 / 3.14159265358979323846;
}

struct Neighbour {
    int atom;
    int bond;
};

// The storage of one leaf evaluation, allocated once per molecule and reused by every leaf of
// every conjugated system: the copies per atom, the pi bonds per bond, the gadgets, the owner
// of each copy and the weighted matching itself.
struct Workspace {
    WeightedMatching matching;
    std::vector<int> firstCopy;
    std::vector<int> extra;
    std::vector<int> gadgetBond;
    std::vector<int> owner;
};

struct Problem {
    const std::vector<AtomInput>& atoms;
    std::vector<std::pair<int, int>> bonds;  // unique, lower atom first
    std::vector<std::vector<Neighbour>> adjacent;
    std::vector<std::vector<State>> states;  // empty: the atom takes no part
    std::vector<std::array<double, kMaxExtraPerBond + 1>> lengthCost;  // per bond, per extra order
    std::vector<int> extra;                                          // the result per bond
    // Index of an atom and of a bond within the component being searched.
    std::vector<int> localAtom;
    std::vector<int> localBond;
    // Marks of the ring search, one stamp per search.
    std::vector<int> visitStamp;
    int stamp = 0;
    Workspace workspace;
};

// Whether the two neighbours of a two-coordinate atom are joined, not through it, by a path of
// at most five bonds (a ring of at most seven atoms). The search visits a bounded number of
// atoms, so crowded or huge graphs cost no more than small ones.
bool inSmallRing(Problem& p, int atom) {
    const auto& nb = p.adjacent[at(atom)];
    if (nb.size() != 2) return false;
    const int start = nb[0].atom, goal = nb[1].atom;
    if (p.visitStamp.size() != p.atoms.size()) p.visitStamp.assign(p.atoms.size(), 0);
    const int stamp = ++p.stamp;
    std::vector<std::pair<int, int>> frontier{{start, 0}};  // atom, bonds from start
    p.visitStamp[at(atom)] = stamp;
    p.visitStamp[at(start)] = stamp;
    for (std::size_t head = 0; head < frontier.size() && frontier.size() < 512; ++head) {
        const auto [v, depth] = frontier[head];
        if (depth >= 5) continue;
        for (const Neighbour& x : p.adjacent[at(v)]) {
            if (x.atom == goal) return true;
            if (p.visitStamp[at(x.atom)] == stamp) continue;
            p.visitStamp[at(x.atom)] = stamp;
            frontier.emplace_back(x.atom, depth + 1);
        }
    }
    return false;
}

void buildStates(Problem& p) {
    const int n = static_cast<int>(p.atoms.size());
    p.states.assign(at(n), {});
    for (int i = 0; i < n; ++i) {
        const AtomInput& a = p.atoms[at(i)];
        if (a.atomicNumber < 0) continue;
        const std::vector<Valence> table = valencesOf(a.atomicNumber);
        if (table.empty()) continue;
        const int degree = static_cast<int>(p.adjacent[at(i)].size());
        std::vector<State>& out = p.states[at(i)];
        for (const Valence& v : table) {
            const int need = v.valence - degree;
            if (need < 0 || need > kMaxNeed) continue;
            double cost = v.cost;
            if ((a.atomicNumber == 16 || a.atomicNumber == 34 || a.atomicNumber == 52) && degree == 2 && v.valence > 2 &&
                v.charge == 0) {
                cost += kTwoCoordinateHypervalentCost;
            }
            out.push_back({v.valence, v.charge, cost, need});
        }
        // More neighbours than any state allows (a bridging hydrogen, a crowded atom): no pi
        // bond, at a cost that says the atom is not understood.
        if (out.empty()) out.push_back({degree, 0, 5.0, 0});

        // Geometry of the atom itself.
        if (a.atomicNumber != 6 && a.atomicNumber != 7) continue;
        const auto& nb = p.adjacent[at(i)];
        bool allXyz = a.hasXyz;
        for (const Neighbour& x : nb) allXyz = allXyz && p.atoms[at(x.atom)].hasXyz;
        if (!allXyz) {
            // Without coordinates the ring still tells: no linear atom fits in a ring of up to
            // seven atoms.
            if (degree == 2 && inSmallRing(p, i)) {
                for (State& s : out) {
                    if (s.need >= 2) s.cost += kBentLinearCost;
                }
            }
            continue;
        }
        if (degree == 2) {
            const double angle = angleDegrees(a, p.atoms[at(nb[0].atom)], p.atoms[at(nb[1].atom)]);
            if (angle < 0) continue;
            for (State& s : out) {
                if (angle > 160 && s.need < 2) s.cost += kAngleCost;
                if (angle < 150 && s.need >= 2) s.cost += kBentLinearCost;
            }
        } else if (degree == 3 && a.atomicNumber == 7) {
            double sum = 0;
            bool ok = true;
            for (int x = 0; x < 3; ++x) {
                const double angle = angleDegrees(a, p.atoms[at(nb[at(x)].atom)], p.atoms[at(nb[at((x + 1) % 3)].atom)]);
                ok = ok && angle >= 0;
                sum += angle;
            }
            if (!ok) continue;
            for (State& s : out) {
                if (sum < 340 && s.need >= 1) s.cost += kAngleCost;
            }
        }
    }
    for (auto& s : p.states) {
        std::stable_sort(s.begin(), s.end(), [](const State& x, const State& y) {
            return x.cost < y.cost || (x.cost == y.cost && x.need < y.need);
        });
    }
}

int maxNeedOf(const std::vector<State>& s) {
    int m = 0;
    for (const State& x : s) m = std::max(m, x.need);
    return m;
}

// Drops states that ask for more pi bonds than the neighbours could ever give, until nothing
// changes. An atom keeps at least its state with the fewest pi bonds.
void pruneStates(Problem& p) {
    const int n = static_cast<int>(p.atoms.size());
    std::vector<int> work(at(n));
    std::iota(work.begin(), work.end(), 0);
    std::vector<char> queued(at(n), 1);
    while (!work.empty()) {
        const int i = work.back();
        work.pop_back();
        queued[at(i)] = 0;
        std::vector<State>& s = p.states[at(i)];
        if (s.empty()) continue;
        int room = 0;
        for (const Neighbour& x : p.adjacent[at(i)]) {
            room += std::min(kMaxExtraPerBond, maxNeedOf(p.states[at(x.atom)]));
        }
        const int before = maxNeedOf(s);
        if (before <= room) continue;
        int fewest = s.front().need;
        for (const State& x : s) fewest = std::min(fewest, x.need);
        const int limit = std::max(room, fewest);
        s.erase(std::remove_if(s.begin(), s.end(), [&](const State& x) { return x.need > limit; }), s.end());
        if (maxNeedOf(s) < before) {
            for (const Neighbour& x : p.adjacent[at(i)]) {
                if (queued[at(x.atom)] == 0) {
                    queued[at(x.atom)] = 1;
                    work.push_back(x.atom);
                }
            }
        }
    }
}

// How far the bond i-j is from planar: the mean squared sine of the dihedral angles between
// the substituents of i and those of j, 0 for a flat bond, about 0.4 for a biaryl twisted by 40
// degrees. A pi bond needs its substituents in one plane. Substituents in line with the bond
// (the neighbours of a linear atom) set no plane and are left out; -1 when no pair is left.
double twistOf(const Problem& p, int i, int j) {
    const AtomInput& a = p.atoms[at(i)];
    const AtomInput& b = p.atoms[at(j)];
    if (!a.hasXyz || !b.hasXyz) return -1;
    auto sub = [](const AtomInput& x, const AtomInput& y) {
        return std::array<double, 3>{x.xyz[0] - y.xyz[0], x.xyz[1] - y.xyz[1], x.xyz[2] - y.xyz[2]};
    };
    auto cross = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
        return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    };
    auto dot = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
        return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    const std::array<double, 3> axis = sub(b, a);
    const double axis2 = dot(axis, axis);
    if (!(axis2 > 1e-6)) return -1;
    // Normals of the planes (substituent, i, j) and (i, j, substituent), kept when the
    // substituent is off the bond line by more than about 15 degrees.
    auto normals = [&](int centre, int other) {
        std::vector<std::array<double, 3>> out;
        const AtomInput& c = p.atoms[at(centre)];
        for (const Neighbour& x : p.adjacent[at(centre)]) {
            if (x.atom == other || !p.atoms[at(x.atom)].hasXyz) continue;
            const std::array<double, 3> arm = sub(p.atoms[at(x.atom)], c);
            const std::array<double, 3> n = cross(arm, axis);
            const double arm2 = dot(arm, arm);
            if (!(arm2 > 1e-6) || dot(n, n) < 0.067 * arm2 * axis2) continue;
            out.push_back(n);
            if (out.size() == 4) break;
        }
        return out;
    };
    const auto ni = normals(i, j), nj = normals(j, i);
    if (ni.empty() || nj.empty()) return -1;
    double sum = 0;
    for (const auto& u : ni) {
        for (const auto& v : nj) {
            const double c = dot(u, v);
            sum += 1.0 - c * c / (dot(u, u) * dot(v, v));
        }
    }
    return sum / static_cast<double>(ni.size() * nj.size());
}

// Per bond and per extra order: how badly the length fits, and for a double bond how badly a
// twisted bond fits.
void buildLengthCosts(Problem& p) {
    p.lengthCost.assign(p.bonds.size(), {0, 0, 0});
    for (std::size_t b = 0; b < p.bonds.size(); ++b) {
        const double o = orderFromLength(p.atoms[at(p.bonds[b].first)], p.atoms[at(p.bonds[b].second)]);
        if (o >= 0) {
            for (int k = 0; k <= kMaxExtraPerBond; ++k) {
                const double x = std::fabs(o - (k + 1));
                p.lengthCost[b][at(k)] =
                    std::min(kLengthWeight * x + kLengthSteepWeight * std::max(0.0, x - kLengthKnee), kLengthCostCap);
            }
        }
        const double twist = twistOf(p, p.bonds[b].first, p.bonds[b].second);
        if (twist > kTwistKnee) p.lengthCost[b][1] += kTwistWeight * (twist - kTwistKnee);
    }
}

// One conjugated system: the atoms that may take pi bonds and are joined by bonds.
struct Component {
    std::vector<int> atoms;
    std::vector<int> bonds;  // both ends in atoms
};

class ComponentSearch {
public:
    ComponentSearch(Problem& p, const Component& c, long long& leavesLeft, long long& workLeft)
        : p_(p), c_(c), leavesLeft_(leavesLeft), workLeft_(workLeft) {
        for (std::size_t k = 0; k < c.atoms.size(); ++k) p.localAtom[at(c.atoms[k])] = static_cast<int>(k);
        for (std::size_t k = 0; k < c.bonds.size(); ++k) p.localBond[at(c.bonds[k])] = static_cast<int>(k);
        choice_.assign(c.atoms.size(), 0);
        for (std::size_t k = 0; k < c.atoms.size(); ++k) {
            if (p.states[at(c.atoms[k])].size() > 1) ambiguous_.push_back(static_cast<int>(k));
        }
        restMin_.assign(ambiguous_.size() + 1, 0);
        for (std::size_t k = ambiguous_.size(); k-- > 0;) {
            restMin_[k] = restMin_[k + 1] + p.states[at(c.atoms[at(ambiguous_[k])])].front().cost;
        }
        for (const int b : c.bonds) {
            const auto& lc = p.lengthCost[at(b)];
            lengthFloor_ += *std::min_element(lc.begin(), lc.end());
        }
        // Seeding order: the bonds whose length looks most like a multiple bond first.
        seedOrder_ = c.bonds;
        std::stable_sort(seedOrder_.begin(), seedOrder_.end(), [&](int x, int y) {
            const auto& a = p.lengthCost[at(x)];
            const auto& b = p.lengthCost[at(y)];
            return (a[0] - a[1]) > (b[0] - b[1]);
        });
        bestExtra_.assign(c.bonds.size(), 0);
    }

    void run() {
        double fixed = 0;
        for (std::size_t k = 0; k < c_.atoms.size(); ++k) {
            if (p_.states[at(c_.atoms[k])].size() == 1) fixed += p_.states[at(c_.atoms[k])].front().cost;
        }
        improveLocally(fixed);
        std::fill(choice_.begin(), choice_.end(), 0);
        search(0, fixed);
        // A search cut short by the budget whose best still leaves atoms without their bonds
        // has not decided this system: the best solution seen that gives every atom its bonds
        // is taken instead, and without one the bonds stay single rather than half right.
        if (stopped_ && bestMissing_ > 0) {
            if (!haveComplete_) return;
            bestExtra_ = completeExtra_;
        }
        for (std::size_t k = 0; k < c_.bonds.size(); ++k) p_.extra[at(c_.bonds[k])] = bestExtra_[k];
    }

private:
    // A good first solution makes the bound prune: from the cheapest states, change one atom's
    // state at a time while that lowers the total (a nitro group needs two such steps: N+, then
    // O-), until no single change helps.
    void improveLocally(double fixed) {
        auto stateCost = [&] {
            workLeft_ -= static_cast<long long>(ambiguous_.size());
            double c = fixed;
            for (const int k : ambiguous_) c += p_.states[at(c_.atoms[at(k)])][at(choice_[at(k)])].cost;
            return c;
        };
        double current = evaluate(stateCost());
        for (int round = 0; round < 8 && !stopped_; ++round) {
            bool improved = false;
            for (const int k : ambiguous_) {
                const int count = static_cast<int>(p_.states[at(c_.atoms[at(k)])].size());
                for (int s = 0; s < count && !stopped_; ++s) {
                    const int old = choice_[at(k)];
                    if (s == old) continue;
                    choice_[at(k)] = s;
                    // The states and the lengths alone already cost as much: no need to look.
                    if (stateCost() + lengthFloor_ >= current - 1e-9) {
                        choice_[at(k)] = old;
                        continue;
                    }
                    const double cost = evaluate(stateCost());
                    if (cost < current - 1e-9) {
                        current = cost;
                        improved = true;
                    } else {
                        choice_[at(k)] = old;
                    }
                }
            }
            if (!improved) break;
        }
    }

    void search(std::size_t depth, double partial) {
        if (stopped_) return;
        if (--workLeft_ <= 0) {
            stopped_ = true;
            return;
        }
        if (depth == ambiguous_.size()) {
            evaluate(partial);
            return;
        }
        const int k = ambiguous_[depth];
        const auto& states = p_.states[at(c_.atoms[at(k)])];
        for (std::size_t s = 0; s < states.size(); ++s) {
            const double bound = partial + states[s].cost + restMin_[depth + 1] + lengthFloor_;
            // States are sorted by cost: once one cannot win, none after it can.
            if (haveBest_ && bound >= bestCost_ - 1e-9) break;
            choice_[at(k)] = static_cast<int>(s);
            search(depth + 1, partial + states[s].cost);
            if (stopped_) return;
        }
    }

    int localOf(int atom) const { return p_.localAtom[at(atom)]; }

    // The total cost of the current states with the best pi bonds for them; the best so far
    // is kept.
    double evaluate(double stateCost) {
        const std::size_t m = c_.atoms.size();
        std::vector<int>& firstCopy = p_.workspace.firstCopy;
        firstCopy.assign(m + 1, 0);
        int charge = 0;
        for (std::size_t k = 0; k < m; ++k) {
            const State& s = p_.states[at(c_.atoms[k])][at(choice_[k])];
            firstCopy[k + 1] = firstCopy[k] + s.need;
            charge += s.charge;
        }
        const int copies = firstCopy[m];
        // What the leaf costs at least, before any matching: the states, the net charge, the
        // lengths at their best, and the missing bonds no matching can avoid (an odd number of
        // copies leaves one free; an atom needing more than its bonds can take misses the
        // rest). A leaf that cannot beat the best so far (nor, while it may be complete, the
        // best complete one) is not solved: it would change neither.
        int unavoidable = 0;
        for (std::size_t k = 0; k < m; ++k) {
            const int need = firstCopy[k + 1] - firstCopy[k];
            if (need == 0) continue;
            int room = 0;
            for (const Neighbour& nb : p_.adjacent[at(c_.atoms[k])]) {
                const int j = localOf(nb.atom);
                if (j < 0) continue;
                room += std::min({kMaxExtraPerBond, need, firstCopy[at(j) + 1] - firstCopy[at(j)]});
            }
            unavoidable += std::max(0, need - room);
        }
        unavoidable = std::max(unavoidable, copies % 2);
        const double floor = stateCost + kMissingBondCost * unavoidable + kNetChargeCost * std::abs(charge) + lengthFloor_;
        workLeft_ -= static_cast<long long>(m) + 2 * static_cast<long long>(c_.bonds.size());
        if (haveBest_ && floor - 1e-7 >= bestCost_ - 1e-9 &&
            (unavoidable > 0 || (haveComplete_ && floor - 1e-7 >= completeCost_ - 1e-9))) {
            if (workLeft_ <= 0) stopped_ = true;
            return floor;
        }
        std::vector<int>& extra = p_.workspace.extra;
        extra.assign(c_.bonds.size(), 0);
        int missing = 0;
        long long used = 0;
        if (!placeByWeight(firstCopy, extra, missing, used)) {
            stopped_ = true;
            placeByCardinality(firstCopy, extra, missing, used);
        }
        double cost = stateCost + kMissingBondCost * missing + kNetChargeCost * std::abs(charge);
        for (std::size_t bi = 0; bi < c_.bonds.size(); ++bi) {
            if (extra[bi] > kMaxExtraPerBond) {
                cost += kMissingBondCost * (extra[bi] - kMaxExtraPerBond);
                extra[bi] = kMaxExtraPerBond;
            }
            cost += bondCost(bi)[at(extra[bi])];
        }
        if (!haveBest_ || cost < bestCost_ - 1e-9) {
            haveBest_ = true;
            bestCost_ = cost;
            bestExtra_ = extra;
            bestMissing_ = missing;
        }
        if (missing == 0 && (!haveComplete_ || cost < completeCost_ - 1e-9)) {
            haveComplete_ = true;
            completeCost_ = cost;
            completeExtra_ = extra;
        }
        --leavesLeft_;
        workLeft_ -= used + static_cast<long long>(copies) + static_cast<long long>(m) * 4;
        if (leavesLeft_ <= 0 || workLeft_ <= 0) stopped_ = true;
        return cost;
    }

    // What the bond's geometry and the current states of its atoms say against each order: the
    // lengths and twist, and a pi bond from a hypervalent sulfur-group atom to carbon (thiophene
    // is no S(IV) ring; sulfoxides, sulfones and sulfur diimides bind oxygen and nitrogen).
    std::array<double, kMaxExtraPerBond + 1> bondCost(std::size_t bi) const {
        std::array<double, kMaxExtraPerBond + 1> c = p_.lengthCost[at(c_.bonds[bi])];
        const auto [i, j] = p_.bonds[at(c_.bonds[bi])];
        auto hypervalent = [&](int atom) {
            const int z = p_.atoms[at(atom)].atomicNumber;
            if (z != 16 && z != 34 && z != 52) return false;
            const State& st = p_.states[at(atom)][at(choice_[at(localOf(atom))])];
            return st.valence > 2 && st.charge == 0;
        };
        const bool toCarbon = (hypervalent(i) && p_.atoms[at(j)].atomicNumber == 6) ||
                              (hypervalent(j) && p_.atoms[at(i)].atomicNumber == 6);
        if (toCarbon) {
            for (int k = 1; k <= kMaxExtraPerBond; ++k) c[at(k)] += kHypervalentCarbonPiCost * k;
        }
        return c;
    }

    // The weight of one pi bond on bond b, the second one when second is set: two missing
    // bonds saved, less what the bond's geometry says against one more unit of order. A second
    // pi bond never weighs more than the first, so that a matching takes them in order.
    static std::int64_t piWeight(const std::array<double, kMaxExtraPerBond + 1>& lc, bool second) {
        double marginal = lc[1] - lc[0];
        if (second) marginal = std::max(marginal, lc[2] - lc[1]);
        const double w = (2 * kMissingBondCost - marginal) * kWeightScale;
        return std::max<std::int64_t>(static_cast<std::int64_t>(w + 0.5), 1);
    }

    // Places the pi bonds by a maximum-weight matching over one vertex per missing bond of
    // each atom: edges between copies of bonded atoms weigh piWeight. A bond whose two atoms
    // both miss two or more bonds can take two pi bonds (a triple bond); each of those is a
    // gadget of two extra vertices u - v (always matched: u to a copy of the first atom and v to
    // one of the second when the pi bond is placed, u to v when not), so that the second pi bond
    // weighs its own piWeight. False when the matching ran out of work.
    bool placeByWeight(const std::vector<int>& firstCopy, std::vector<int>& extra, int& missing, long long& used) {
        const std::size_t m = c_.atoms.size();
        const int copies = firstCopy[m];
        std::vector<int>& gadgetBond = p_.workspace.gadgetBond;  // per gadget: the component bond
        gadgetBond.clear();
        for (std::size_t bi = 0; bi < c_.bonds.size(); ++bi) {
            const int b = c_.bonds[bi];
            const int i = localOf(p_.bonds[at(b)].first), j = localOf(p_.bonds[at(b)].second);
            if (firstCopy[at(i) + 1] - firstCopy[at(i)] >= 2 && firstCopy[at(j) + 1] - firstCopy[at(j)] >= 2) {
                gadgetBond.push_back(static_cast<int>(bi));
                gadgetBond.push_back(static_cast<int>(bi));
            }
        }
        const int vertices = copies + 2 * static_cast<int>(gadgetBond.size());
        WeightedMatching& matching = p_.workspace.matching;
        matching.reset(vertices);
        // Larger than any half pi weight, so that a gadget never lends one vertex alone.
        const auto hold = static_cast<std::int64_t>(4 * kMissingBondCost * kWeightScale);
        std::size_t nextGadget = 0;
        for (std::size_t bi = 0; bi < c_.bonds.size(); ++bi) {
            const int b = c_.bonds[bi];
            const int i = localOf(p_.bonds[at(b)].first), j = localOf(p_.bonds[at(b)].second);
            const auto lc = bondCost(bi);
            if (nextGadget < gadgetBond.size() && gadgetBond[nextGadget] == static_cast<int>(bi)) {
                for (int g = 0; g < 2; ++g, ++nextGadget) {
                    const int u = copies + 2 * static_cast<int>(nextGadget), v = u + 1;
                    const std::int64_t half = piWeight(lc, g == 1);
                    matching.addEdge(u, v, 2 * hold);
                    for (int x = firstCopy[at(i)]; x < firstCopy[at(i) + 1]; ++x) matching.addEdge(u, x, hold + half);
                    for (int y = firstCopy[at(j)]; y < firstCopy[at(j) + 1]; ++y) matching.addEdge(v, y, hold + half);
                }
                continue;
            }
            const std::int64_t w = piWeight(lc, false);
            for (int x = firstCopy[at(i)]; x < firstCopy[at(i) + 1]; ++x) {
                for (int y = firstCopy[at(j)]; y < firstCopy[at(j) + 1]; ++y) matching.addEdge(x, y, 2 * w);
            }
        }
        // The graph: one unit per vertex and edge. A step of the weighted search costs a few
        // times a step of the cardinality one.
        used += vertices + static_cast<long long>(matching.edgeCount());
        long long budget = std::max<long long>(workLeft_ - used, 0) / kWeightedStepCost;
        const long long before = budget;
        const bool done = matching.solve(budget);
        used += (before - budget) * kWeightedStepCost;
        if (!done) return false;

        std::vector<int>& owner = p_.workspace.owner;
        copyOwners(firstCopy, owner);
        for (int x = 0; x < copies; ++x) {
            const int y = matching.mate(x);
            if (y == -1) {
                ++missing;
            } else if (y >= copies) {
                // A gadget's first vertex counts its pi bond once.
                if ((y - copies) % 2 == 0) ++extra[at(gadgetBond[at((y - copies) / 2)])];
            } else if (y > x) {
                addPiBond(owner[at(x)], owner[at(y)], extra);
            }
        }
        return true;
    }

    void addPiBond(int localI, int localJ, std::vector<int>& extra) const {
        const int j = c_.atoms[at(localJ)];
        for (const Neighbour& nb : p_.adjacent[at(c_.atoms[at(localI)])]) {
            if (nb.atom == j) {
                ++extra[at(p_.localBond[at(nb.bond)])];
                return;
            }
        }
    }

    // The largest matching, seeded with the bonds whose length looks most like a multiple
    // bond: bounded by copies times edges, for systems too large for the weighted search.
    void placeByCardinality(const std::vector<int>& firstCopy, std::vector<int>& extra, int& missing, long long& used) {
        const std::size_t m = c_.atoms.size();
        const int copies = firstCopy[m];
        std::fill(extra.begin(), extra.end(), 0);
        missing = 0;
        Matching matching(copies);
        long long edges = 0;
        for (const int b : c_.bonds) {
            const int i = localOf(p_.bonds[at(b)].first), j = localOf(p_.bonds[at(b)].second);
            for (int x = firstCopy[at(i)]; x < firstCopy[at(i) + 1]; ++x) {
                for (int y = firstCopy[at(j)]; y < firstCopy[at(j) + 1]; ++y) {
                    matching.addEdge(x, y);
                    ++edges;
                }
            }
        }
        for (const int b : seedOrder_) {
            const int i = localOf(p_.bonds[at(b)].first), j = localOf(p_.bonds[at(b)].second);
            int x = firstCopy[at(i)], y = firstCopy[at(j)];
            while (x < firstCopy[at(i) + 1] && matching.mate(x) != -1) ++x;
            while (y < firstCopy[at(j) + 1] && matching.mate(y) != -1) ++y;
            if (x < firstCopy[at(i) + 1] && y < firstCopy[at(j) + 1]) matching.seed(x, y);
        }
        matching.solve();
        used += static_cast<long long>(copies) * (edges + 1);
        std::vector<int>& owner = p_.workspace.owner;
        copyOwners(firstCopy, owner);
        for (int x = 0; x < copies; ++x) {
            const int y = matching.mate(x);
            if (y == -1) {
                ++missing;
            } else if (y > x) {
                addPiBond(owner[at(x)], owner[at(y)], extra);
            }
        }
    }

    Problem& p_;
    const Component& c_;
    long long& leavesLeft_;
    long long& workLeft_;
    std::vector<int> choice_;                      // state index per component atom
    std::vector<int> ambiguous_;                   // component atoms with more than one state
    std::vector<double> restMin_;
    std::vector<int> seedOrder_;
    double lengthFloor_ = 0;
    bool haveBest_ = false;
    bool stopped_ = false;
    double bestCost_ = 0;
    int bestMissing_ = 0;
    // The best solution in which no atom misses a bond.
    bool haveComplete_ = false;
    double completeCost_ = 0;
    std::vector<int> completeExtra_;
    std::vector<int> bestExtra_;
};

std::vector<Component> findComponents(const Problem& p) {
    const int n = static_cast<int>(p.atoms.size());
    std::vector<int> componentOf(at(n), -1);
    std::vector<Component> out;
    for (int start = 0; start < n; ++start) {
        if (componentOf[at(start)] != -1 || maxNeedOf(p.states[at(start)]) == 0) continue;
        const int id = static_cast<int>(out.size());
        out.emplace_back();
        componentOf[at(start)] = id;
        // Breadth-first order keeps the atoms of one region together in the search.
        std::size_t head = 0;
        std::vector<int>& list = out.back().atoms;
        list.push_back(start);
        while (head < list.size()) {
            const int i = list[head++];
            for (const Neighbour& x : p.adjacent[at(i)]) {
                if (maxNeedOf(p.states[at(x.atom)]) == 0) continue;
                if (componentOf[at(x.atom)] == -1) {
                    componentOf[at(x.atom)] = id;
                    list.push_back(x.atom);
                }
                if (i < x.atom) out.back().bonds.push_back(x.bond);
            }
        }
    }
    return out;
}

}  // namespace

std::vector<int> perceiveBondOrders(const std::vector<AtomInput>& atoms, const std::vector<BondInput>& bonds,
                                    const PerceptionLimits& limits) {
    std::vector<int> orders(bonds.size(), 1);
    const int n = static_cast<int>(atoms.size());
    Problem p{atoms, {}, {}, {}, {}, {}, {}, {}, {}, 0, {}};

    // Unique bonds between atoms that have valence states; each input bond points at its own.
    std::vector<std::pair<std::pair<int, int>, int>> keyed;
    keyed.reserve(bonds.size());
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        int a = bonds[k].first, b = bonds[k].second;
        if (a < 0 || b < 0 || a >= n || b >= n || a == b) continue;
        if (valencesOf(atoms[at(a)].atomicNumber).empty() || valencesOf(atoms[at(b)].atomicNumber).empty()) continue;
        if (atoms[at(a)].atomicNumber < 0 || atoms[at(b)].atomicNumber < 0) continue;
        if (a > b) std::swap(a, b);
        keyed.push_back({{a, b}, static_cast<int>(k)});
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<int> bondOfInput(bonds.size(), -1);
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        if (k == 0 || keyed[k].first != keyed[k - 1].first) p.bonds.push_back(keyed[k].first);
        bondOfInput[at(keyed[k].second)] = static_cast<int>(p.bonds.size()) - 1;
    }
    p.adjacent.assign(at(n), {});
    for (std::size_t b = 0; b < p.bonds.size(); ++b) {
        p.adjacent[at(p.bonds[b].first)].push_back({p.bonds[b].second, static_cast<int>(b)});
        p.adjacent[at(p.bonds[b].second)].push_back({p.bonds[b].first, static_cast<int>(b)});
    }

    buildStates(p);
    pruneStates(p);
    buildLengthCosts(p);
    p.extra.assign(p.bonds.size(), 0);
    p.localAtom.assign(at(n), -1);
    p.localBond.assign(p.bonds.size(), -1);

    // Each system gets an equal share of the leaves the systems before it left over, and at
    // least a few leaves of its own; of the work, a share of what is left in proportion to its
    // atoms, and at least its own atoms' allowance. So one large system cannot starve the
    // others, and the whole stays within twice the allowance per atom.
    const std::vector<Component> components = findComponents(p);
    const long long perAtom = std::max<long long>(limits.workPerAtom, 0);
    long long leavesLeft = limits.leafBudget;
    long long workLeft = perAtom * static_cast<long long>(n);
    long long atomsLeft = 0;
    for (const Component& c : components) atomsLeft += static_cast<long long>(c.atoms.size());
    for (std::size_t k = 0; k < components.size(); ++k) {
        const auto remaining = static_cast<long long>(components.size() - k);
        const auto size = static_cast<long long>(components[k].atoms.size());
        const long long leafShare = std::max<long long>(leavesLeft / remaining, 64);
        const long long workShare = std::max(workLeft / atomsLeft * size, perAtom * size);
        atomsLeft -= size;
        long long leaves = leafShare;
        long long work = workShare;
        ComponentSearch search(p, components[k], leaves, work);
        search.run();
        leavesLeft = std::max<long long>(leavesLeft - (leafShare - leaves), 0);
        workLeft = std::max<long long>(workLeft - (workShare - work), 0);
    }

    for (std::size_t k = 0; k < bonds.size(); ++k) {
        const int b = bondOfInput[k];
        if (b >= 0) orders[k] = 1 + p.extra[at(b)];
    }
    return orders;
}

}  // namespace qxmin
