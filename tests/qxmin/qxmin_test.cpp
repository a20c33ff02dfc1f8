// The bond-order module through its five exported entry points, loaded from the built library
// as the plug-in loads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/platform.hpp"
#include "qxmin/qxmin.h"
#include "text/numbers.hpp"
#include "text/strings.hpp"
#include "support/test_support.hpp"

// The matchings are compiled in here as the module compiles them: the module itself exports
// only its five entry points.
#include "qxmin/matching.cpp"

namespace {

std::string moduleFolder() {
    const std::string plugin = QX_PLUGIN_PATH;
    return plugin.substr(0, plugin.find_last_of('/') + 1);
}

struct Module {
    CreateMmMoleculeFunction create = nullptr;
    SetMmAtomFunction setAtom = nullptr;
    SetMmBondFunction setBond = nullptr;
    GenerateMultiBondsFunction generate = nullptr;
    FreeMmMoleculeFunction release = nullptr;
    bool ok = false;
};

const Module& module() {
    static const Module m = [] {
        Module x;
        std::string error;
        void* lib = qx::platform::openLibrary(moduleFolder() + qx::platform::sharedLibraryName("QxMin"), error);
        if (lib == nullptr) return x;
        x.create = reinterpret_cast<CreateMmMoleculeFunction>(qx::platform::findSymbol(lib, "createMmMolecule"));
        x.setAtom = reinterpret_cast<SetMmAtomFunction>(qx::platform::findSymbol(lib, "setMmAtom"));
        x.setBond = reinterpret_cast<SetMmBondFunction>(qx::platform::findSymbol(lib, "setMmBond"));
        x.generate = reinterpret_cast<GenerateMultiBondsFunction>(qx::platform::findSymbol(lib, "generateMultiBonds"));
        x.release = reinterpret_cast<FreeMmMoleculeFunction>(qx::platform::findSymbol(lib, "freeMmMolecule"));
        x.ok = x.create && x.setAtom && x.setBond && x.generate && x.release;
        return x;
    }();
    return m;
}

struct Molecule {
    std::string name;
    std::vector<int> elements;
    std::vector<std::array<double, 3>> xyz;  // empty: no geometry
    std::vector<std::pair<int, int>> bonds;  // counted from 1
    std::vector<int> orders;                 // reference orders, when known
};

// Runs the module the way the plug-in does; the result array has guard entries after the
// bonds, which must come back untouched.
std::vector<int> perceive(const Molecule& m) {
    const Module& q = module();
    const int n = static_cast<int>(m.elements.size());
    void* mol = q.create(n + 1, 1, "", 0);
    EXPECT_NE(mol, nullptr);
    if (mol == nullptr) return {};
    for (int i = 0; i < n; ++i) {
        q.setAtom(mol, i + 1, m.elements[static_cast<std::size_t>(i)], 0, 0,
                  m.xyz.empty() ? nullptr : m.xyz[static_cast<std::size_t>(i)].data(), 0);
    }
    for (const auto& [a, b] : m.bonds) q.setBond(mol, a, b, 1);
    std::vector<int> out(m.bonds.size() + 16, -7);
    const int written = q.generate(mol, out.data(), 0);
    q.release(mol);
    EXPECT_EQ(written, static_cast<int>(m.bonds.size()));
    for (std::size_t k = m.bonds.size(); k < out.size(); ++k) EXPECT_EQ(out[k], -7) << "entry past the bonds written";
    out.resize(m.bonds.size());
    return out;
}

// Sum of bond orders per atom: the same for every Kekule structure of a neutral molecule, so it
// tells a right answer from a wrong one without caring which Kekule form came out.
std::vector<int> valences(const Molecule& m, const std::vector<int>& orders) {
    std::vector<int> v(m.elements.size(), 0);
    for (std::size_t k = 0; k < m.bonds.size() && k < orders.size(); ++k) {
        v[static_cast<std::size_t>(m.bonds[k].first - 1)] += orders[k];
        v[static_cast<std::size_t>(m.bonds[k].second - 1)] += orders[k];
    }
    return v;
}

// The reference set: V2000 records with the SMILES and CHARGED properties.
std::vector<Molecule> readReferenceSet(std::vector<bool>& chargedFlags) {
    std::ifstream in(qxtest::dataPath("mm3/bond_order_reference.sdf"));
    std::vector<Molecule> out;
    std::string line;
    while (std::getline(in, line)) {
        Molecule m;
        m.name = line;
        std::getline(in, line);
        std::getline(in, line);
        std::getline(in, line);
        const int atoms = qx::parseInt(qx::column(line, 0, 3));
        const int bonds = qx::parseInt(qx::column(line, 3, 3));
        for (int i = 0; i < atoms && std::getline(in, line); ++i) {
            m.xyz.push_back({qx::parseDouble(qx::column(line, 0, 10)), qx::parseDouble(qx::column(line, 10, 10)),
                             qx::parseDouble(qx::column(line, 20, 10))});
            m.elements.push_back(qx::elementNumber(qx::trim(qx::column(line, 31, 3))));
        }
        for (int i = 0; i < bonds && std::getline(in, line); ++i) {
            m.bonds.emplace_back(qx::parseInt(qx::column(line, 0, 3)), qx::parseInt(qx::column(line, 3, 3)));
            m.orders.push_back(qx::parseInt(qx::column(line, 6, 3)));
        }
        bool isCharged = false;
        while (std::getline(in, line) && line != "$$$$") {
            if (line.rfind(">  <CHARGED>", 0) == 0) {
                std::getline(in, line);
                isCharged = line == "1";
            }
        }
        chargedFlags.push_back(isCharged);
        out.push_back(std::move(m));
    }
    return out;
}

Molecule fromConnectivity(std::string name, std::vector<int> elements, std::vector<std::pair<int, int>> bonds) {
    Molecule m;
    m.name = std::move(name);
    m.elements = std::move(elements);
    m.bonds = std::move(bonds);
    return m;
}

class QxMinTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!module().ok) GTEST_FAIL() << "libQxMin not found beside the plug-in";
    }
};

// Every neutral molecule of the reference set gets the reference's bond-order sum on every atom:
// the right double and triple bonds, in one of the right Kekule forms.
TEST_F(QxMinTest, NeutralReferenceMoleculesGetTheirValences) {
    std::vector<bool> charged;
    const std::vector<Molecule> set = readReferenceSet(charged);
    ASSERT_GE(set.size(), 300u);
    int neutral = 0, right = 0;
    std::string wrong;
    for (std::size_t k = 0; k < set.size(); ++k) {
        if (charged[k]) continue;
        ++neutral;
        const std::vector<int> got = perceive(set[k]);
        if (valences(set[k], got) == valences(set[k], set[k].orders)) {
            ++right;
        } else {
            wrong += " " + set[k].name;
        }
    }
    // At most one miss in the neutral set (99.7% of it); the full judgement by SMILES and
    // resonance forms runs in the accuracy test.
    EXPECT_GE(right, neutral - 1) << "wrong:" << wrong;
}

// Molecules perceived together, as one input of several conjugated systems (each pair of
// consecutive reference molecules, the second moved 100 angstrom away), get the orders each
// gets alone: the storage one system's search leaves behind changes nothing for the next.
TEST_F(QxMinTest, SystemsPerceivedTogetherGetTheirOrdersAlone) {
    std::vector<bool> charged;
    const std::vector<Molecule> set = readReferenceSet(charged);
    ASSERT_GE(set.size(), 300u);
    for (std::size_t k = 0; k + 1 < set.size(); k += 2) {
        const Molecule& a = set[k];
        const Molecule& b = set[k + 1];
        Molecule both = a;
        const int shift = static_cast<int>(a.elements.size());
        for (std::size_t i = 0; i < b.elements.size(); ++i) {
            both.elements.push_back(b.elements[i]);
            both.xyz.push_back({b.xyz[i][0] + 100.0, b.xyz[i][1], b.xyz[i][2]});
        }
        for (const auto& [x, y] : b.bonds) both.bonds.emplace_back(x + shift, y + shift);
        std::vector<int> alone = perceive(a);
        const std::vector<int> second = perceive(b);
        alone.insert(alone.end(), second.begin(), second.end());
        EXPECT_EQ(perceive(both), alone) << a.name << " with " << b.name;
    }
}

// Without coordinates the elements and connectivity alone decide.
TEST_F(QxMinTest, ConnectivityAloneGivesTheMultipleBonds) {
    struct Case {
        Molecule m;
        std::vector<int> valence;  // expected bond-order sum per atom
    };
    const std::vector<Case> cases = {
        // benzene: six C, six H
        {fromConnectivity("benzene", {6, 6, 6, 6, 6, 6, 1, 1, 1, 1, 1, 1},
                          {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}, {2, 8}, {3, 9}, {4, 10}, {5, 11}, {6, 12}}),
         {4, 4, 4, 4, 4, 4, 1, 1, 1, 1, 1, 1}},
        // acetonitrile C-C#N
        {fromConnectivity("acetonitrile", {6, 6, 7, 1, 1, 1}, {{1, 2}, {2, 3}, {1, 4}, {1, 5}, {1, 6}}), {4, 4, 3, 1, 1, 1}},
        // dimethyl sulfoxide: S=O, not S+-O-
        {fromConnectivity("dmso", {16, 8, 6, 6, 1, 1, 1, 1, 1, 1},
                          {{1, 2}, {1, 3}, {1, 4}, {3, 5}, {3, 6}, {3, 7}, {4, 8}, {4, 9}, {4, 10}}),
         {4, 2, 4, 4, 1, 1, 1, 1, 1, 1}},
        // dimethyl sulfide stays single
        {fromConnectivity("thioether", {16, 6, 6, 1, 1, 1, 1, 1, 1}, {{1, 2}, {1, 3}, {2, 4}, {2, 5}, {2, 6}, {3, 7}, {3, 8}, {3, 9}}),
         {2, 4, 4, 1, 1, 1, 1, 1, 1}},
        // nitromethane: one N=O, one N-O (the zwitterion, not two anions)
        {fromConnectivity("nitromethane", {7, 8, 8, 6, 1, 1, 1}, {{1, 2}, {1, 3}, {1, 4}, {4, 5}, {4, 6}, {4, 7}}),
         {4, 0, 0, 4, 1, 1, 1}},
        // allene H2C=C=CH2
        {fromConnectivity("allene", {6, 6, 6, 1, 1, 1, 1}, {{1, 2}, {2, 3}, {1, 4}, {1, 5}, {3, 6}, {3, 7}}), {4, 4, 4, 1, 1, 1, 1}},
        // pyrrole: the NH nitrogen keeps three single bonds
        {fromConnectivity("pyrrole", {7, 6, 6, 6, 6, 1, 1, 1, 1, 1},
                          {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {1, 6}, {2, 7}, {3, 8}, {4, 9}, {5, 10}}),
         {3, 4, 4, 4, 4, 1, 1, 1, 1, 1}},
        // tetrazolate anion, ring C1 N2 N3 N4 N5
        {fromConnectivity("tetrazolate", {6, 7, 7, 7, 7, 1}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {1, 6}}), {4, 0, 0, 0, 0, 1}},
        // methyl phosphate dimethyl ester: P=O
        {fromConnectivity("phosphate", {15, 8, 8, 8, 8, 6, 6, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                          {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {3, 6}, {4, 7}, {5, 8}, {6, 9}, {6, 10}, {6, 11}, {7, 12}, {7, 13}, {7, 14},
                           {8, 15}, {8, 16}, {8, 17}}),
         {5, 2, 2, 2, 2, 4, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const std::vector<int> got = valences(c.m, perceive(c.m));
        if (c.m.name == "tetrazolate") {
            // One nitrogen carries the charge with two bonds; none is made linear N+ in the ring.
            ASSERT_EQ(got.size(), c.valence.size());
            EXPECT_EQ(got[0], 4);
            EXPECT_EQ(got[1] + got[2] + got[3] + got[4], 11) << got[1] << got[2] << got[3] << got[4];
            for (int k = 1; k <= 4; ++k) EXPECT_LE(got[static_cast<std::size_t>(k)], 3);
            continue;
        }
        std::vector<int> expected = c.valence;
        if (c.m.name == "nitromethane") {
            // The two oxygens share one double bond between them.
            ASSERT_EQ(got.size(), expected.size());
            EXPECT_EQ(got[0], 4);
            EXPECT_EQ(got[1] + got[2], 3) << "nitro oxygens";
            continue;
        }
        EXPECT_EQ(got, expected) << c.m.name;
    }
}

// With coordinates the lengths choose among the Kekule forms: a benzene ring drawn with
// alternating short and long sides (either way round) gets its double bonds on the short ones.
TEST_F(QxMinTest, BondLengthsChooseTheKekuleForm) {
    for (const bool shortFirst : {true, false}) {
        // Sides turn by 60 degrees each: the hexagon closes for any two alternating lengths.
        const double h = 0.8660254037844386;
        const std::array<std::array<double, 2>, 6> direction = {{{1, 0}, {0.5, h}, {-0.5, h}, {-1, 0}, {-0.5, -h}, {0.5, -h}}};
        Molecule m;
        std::array<double, 2> point{0, 0};
        for (int k = 0; k < 6; ++k) {
            m.elements.push_back(6);
            m.xyz.push_back({point[0], point[1], 0});
            const double length = (k % 2 == 0) == shortFirst ? 1.34 : 1.48;
            const auto& d = direction[static_cast<std::size_t>(k)];
            point = {point[0] + length * d[0], point[1] + length * d[1]};
            m.bonds.emplace_back(k + 1, (k + 1) % 6 + 1);
        }
        double cx = 0, cy = 0;
        for (const auto& p : m.xyz) {
            cx += p[0] / 6;
            cy += p[1] / 6;
        }
        for (int k = 0; k < 6; ++k) {
            const auto p = m.xyz[static_cast<std::size_t>(k)];
            const double dx = p[0] - cx, dy = p[1] - cy, d = std::sqrt(dx * dx + dy * dy);
            m.elements.push_back(1);
            m.xyz.push_back({p[0] + 1.09 * dx / d, p[1] + 1.09 * dy / d, 0});
            m.bonds.emplace_back(k + 1, 7 + k);
        }
        const std::vector<int> got = perceive(m);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(got[static_cast<std::size_t>(k)], (k % 2 == 0) == shortFirst ? 2 : 1) << "ring bond " << k;
        }
    }
}

// Bonds to metals and dummy atoms stay single, and so does a bond the module cannot decide;
// duplicate bonds get the same order, refused bonds keep their entry.
TEST_F(QxMinTest, OddInputKeepsSingleBondsAndItsEntries) {
    // Pyridine N bound to iron: the ring still gets its three double bonds, the Fe-N bond stays 1.
    Molecule py = fromConnectivity("pyridine-Fe", {7, 6, 6, 6, 6, 6, 1, 1, 1, 1, 1, 26},
                                   {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {2, 7}, {3, 8}, {4, 9}, {5, 10}, {6, 11}, {1, 12}});
    std::vector<int> got = perceive(py);
    EXPECT_EQ(got.back(), 1);
    EXPECT_EQ(valences(py, got)[0], 4);  // N: two ring bonds (one double) + the metal bond

    // Ethylene with a duplicated C=C bond, a self bond, an out-of-range atom and a dummy atom.
    Molecule odd = fromConnectivity("odd", {6, 6, 1, 1, 1, 1, 0},
                                    {{1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}, {2, 1}, {3, 3}, {1, 99}, {2, 7}});
    got = perceive(odd);
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[0], 2);
    EXPECT_EQ(got[5], 2) << "the repeated bond gets the same order";
    EXPECT_EQ(got[6], 1);
    EXPECT_EQ(got[7], 1);
    EXPECT_EQ(got[8], 1);

    // A carbon with eight neighbours, and hydrogen with two.
    Molecule crowded = fromConnectivity("crowded", {6, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                        {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {9, 10}, {10, 2}});
    got = perceive(crowded);
    for (const int o : got) EXPECT_EQ(o, 1);
}

TEST_F(QxMinTest, EntryPointsRefuseBadArguments) {
    const Module& q = module();
    EXPECT_EQ(q.create(0, 1, "", 0), nullptr);
    EXPECT_EQ(q.create(-5, 1, "", 0), nullptr);
    EXPECT_EQ(q.create(2000000000, 1, "", 0), nullptr);
    EXPECT_EQ(q.setAtom(nullptr, 1, 6, 0, 0, nullptr, 0), -1);
    EXPECT_EQ(q.setBond(nullptr, 1, 2, 1), -1);
    int dummy = 0;
    EXPECT_EQ(q.generate(nullptr, &dummy, 0), -1);
    q.release(nullptr);

    void* mol = q.create(3, 1, nullptr, 0);  // atoms 1 and 2
    ASSERT_NE(mol, nullptr);
    EXPECT_EQ(q.setAtom(mol, 0, 6, 0, 0, nullptr, 0), -1);
    EXPECT_EQ(q.setAtom(mol, 3, 6, 0, 0, nullptr, 0), -1);
    EXPECT_EQ(q.setAtom(mol, 1, 6, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(q.setBond(mol, 1, 3, 1), -1);
    EXPECT_EQ(q.generate(mol, nullptr, 0), -1);
    std::array<int, 4> out{-7, -7, -7, -7};
    EXPECT_EQ(q.generate(mol, out.data(), 0), 1);  // the refused bond still has its entry
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -7);
    q.release(mol);

    // No atoms, no bonds: nothing written.
    mol = q.create(1, 1, "", 0);
    ASSERT_NE(mol, nullptr);
    EXPECT_EQ(q.generate(mol, out.data(), 0), 0);
    q.release(mol);
}

// Random graphs of random elements, with and without geometry, never crash, never write past
// the bonds and give orders 1..3 only; a large conjugated sheet finishes (the search is bounded).
TEST_F(QxMinTest, RandomAndLargeInputsStayBounded) {
    std::mt19937 rng(12345);
    const std::array<int, 12> elements = {1, 6, 6, 6, 7, 7, 8, 15, 16, 26, 0, 17};
    for (int trial = 0; trial < 300; ++trial) {
        Molecule m;
        const int n = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            m.elements.push_back(elements[rng() % elements.size()]);
            if (trial % 2 == 0) {
                m.xyz.push_back({static_cast<double>(rng() % 1000) / 100.0, static_cast<double>(rng() % 1000) / 100.0,
                                 static_cast<double>(rng() % 1000) / 100.0});
            }
        }
        const int b = static_cast<int>(rng() % static_cast<unsigned>(3 * n + 1));
        for (int k = 0; k < b; ++k) {
            m.bonds.emplace_back(1 + static_cast<int>(rng() % static_cast<unsigned>(n)),
                                 1 + static_cast<int>(rng() % static_cast<unsigned>(n)));
        }
        for (const int o : perceive(m)) EXPECT_TRUE(o >= 1 && o <= 3);
    }

    // A 60 x 60 honeycomb of carbons (rows joined at every other column), hydrogens where a
    // carbon has fewer than three neighbours: one conjugated system of 3600 atoms.
    Molecule sheet;
    const int side = 60;
    auto id = [&](int r, int c) { return r * side + c + 1; };
    for (int i = 0; i < side * side; ++i) sheet.elements.push_back(6);
    std::vector<int> degree(side * side + 1, 0);
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            if (c + 1 < side) sheet.bonds.emplace_back(id(r, c), id(r, c + 1));
            if (r + 1 < side && (r + c) % 2 == 0) sheet.bonds.emplace_back(id(r, c), id(r + 1, c));
        }
    }
    for (const auto& [a, b] : sheet.bonds) {
        ++degree[static_cast<std::size_t>(a)];
        ++degree[static_cast<std::size_t>(b)];
    }
    for (int i = 1; i <= side * side; ++i) {
        for (int k = degree[static_cast<std::size_t>(i)]; k < 3; ++k) {
            sheet.elements.push_back(1);
            sheet.bonds.emplace_back(i, static_cast<int>(sheet.elements.size()));
        }
    }
    const std::vector<int> got = perceive(sheet);
    int doubles = 0;
    for (const int o : got) doubles += o == 2 ? 1 : 0;
    EXPECT_EQ(doubles, side * side / 2) << "a perfect matching: one double bond per two carbons";
}

// The heaviest matching of a small graph by exhaustive search over vertex subsets (weight 1 on
// every edge: the largest matching). Of repeated edges the heaviest counts.
std::int64_t maximumWeightByBruteForce(int n, const std::vector<std::tuple<int, int, std::int64_t>>& edges) {
    std::vector<std::int64_t> weight(static_cast<std::size_t>(n * n), 0);
    for (const auto& [a, b, w] : edges) {
        if (a == b) continue;
        auto& x = weight[static_cast<std::size_t>(a * n + b)];
        x = std::max(x, w);
        weight[static_cast<std::size_t>(b * n + a)] = x;
    }
    std::vector<std::int64_t> best(std::size_t{1} << n, 0);
    for (std::uint32_t mask = 1; mask < (1u << n); ++mask) {
        const int v = __builtin_ctz(mask);
        const std::uint32_t rest = mask & ~(1u << v);
        std::int64_t b = best[rest];
        for (std::uint32_t m = rest; m != 0; m &= m - 1) {
            const int u = __builtin_ctz(m);
            const std::int64_t w = weight[static_cast<std::size_t>(v * n + u)];
            if (w > 0) b = std::max(b, w + best[rest & ~(1u << u)]);
        }
        best[mask] = b;
    }
    return best[(std::size_t{1} << n) - 1];
}

// Carbons that each need one pi bond (three neighbours, hydrogens filling up): as many of them
// get a double bond as a largest matching of the carbon graph allows, on random graphs with
// odd cycles of every size (the blossom cases).
TEST_F(QxMinTest, PiBondsFollowALargestMatching) {
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 400; ++trial) {
        const int n = 2 + static_cast<int>(rng() % 15);
        std::vector<std::pair<int, int>> edges;
        std::vector<int> degree(static_cast<std::size_t>(n), 0);
        const int tries = n * 2;
        for (int k = 0; k < tries; ++k) {
            const int a = static_cast<int>(rng() % static_cast<unsigned>(n));
            const int b = static_cast<int>(rng() % static_cast<unsigned>(n));
            if (a == b || degree[static_cast<std::size_t>(a)] >= 3 || degree[static_cast<std::size_t>(b)] >= 3) continue;
            if (std::find(edges.begin(), edges.end(), std::make_pair(std::min(a, b), std::max(a, b))) != edges.end()) continue;
            edges.emplace_back(std::min(a, b), std::max(a, b));
            ++degree[static_cast<std::size_t>(a)];
            ++degree[static_cast<std::size_t>(b)];
        }
        Molecule m;
        m.elements.assign(static_cast<std::size_t>(n), 6);
        for (const auto& [a, b] : edges) m.bonds.emplace_back(a + 1, b + 1);
        for (int i = 0; i < n; ++i) {
            for (int k = degree[static_cast<std::size_t>(i)]; k < 3; ++k) {
                m.elements.push_back(1);
                m.bonds.emplace_back(i + 1, static_cast<int>(m.elements.size()));
            }
        }
        const std::vector<int> orders = perceive(m);
        int doubles = 0;
        for (std::size_t k = 0; k < edges.size(); ++k) {
            EXPECT_LE(orders[k], 2);
            doubles += orders[k] == 2 ? 1 : 0;
        }
        std::vector<std::tuple<int, int, std::int64_t>> unit;
        for (const auto& [a, b] : edges) unit.emplace_back(a, b, 1);
        EXPECT_EQ(doubles, maximumWeightByBruteForce(n, unit)) << "trial " << trial;
    }
}

// The weighted matching against exhaustive search on random small graphs: dense and sparse,
// repeated edges and loops, weights all equal (the largest matching), in a narrow band (where
// blossoms form and are expanded again) and spread widely (where a heavy edge beats two light
// ones). The result must be a matching of existing edges with the maximum total weight.
TEST(QxMinMatching, WeightedMatchingHasMaximumWeight) {
    std::mt19937 rng(777);
    for (int trial = 0; trial < 600; ++trial) {
        const int n = 1 + static_cast<int>(rng() % 14);
        const int m = static_cast<int>(rng() % static_cast<unsigned>(4 * n + 1));
        const std::int64_t spread = std::array<std::int64_t, 4>{1, 3, 40, 100000}[static_cast<std::size_t>(trial % 4)];
        const std::int64_t floor = trial % 8 < 4 ? 1 : 20000;  // heavy, nearly equal weights
        std::vector<std::tuple<int, int, std::int64_t>> edges;
        qxmin::WeightedMatching matching(n);
        for (int k = 0; k < m; ++k) {
            const int a = static_cast<int>(rng() % static_cast<unsigned>(n));
            const int b = static_cast<int>(rng() % static_cast<unsigned>(n));
            const std::int64_t w = floor + static_cast<std::int64_t>(rng() % static_cast<unsigned>(spread));
            edges.emplace_back(a, b, w);
            matching.addEdge(a, b, w);
        }
        long long work = 1LL << 40;
        ASSERT_TRUE(matching.solve(work));
        std::int64_t total = 0;
        for (int v = 0; v < n; ++v) {
            const int u = matching.mate(v);
            if (u < 0) continue;
            ASSERT_EQ(matching.mate(u), v) << "trial " << trial;
            std::int64_t w = 0;
            for (const auto& [a, b, x] : edges) {
                if ((a == v && b == u) || (a == u && b == v)) w = std::max(w, x);
            }
            ASSERT_GT(w, 0) << "trial " << trial << ": matched along no edge";
            if (u > v) total += w;
        }
        EXPECT_EQ(total, maximumWeightByBruteForce(n, edges)) << "trial " << trial;
    }
}

// One matching reset and reused for many graphs (larger and smaller ones in turn, some searches
// cut short by their work in the middle of a stage, with blossoms still standing) gives exactly
// the mates and the verdict of a fresh matching for each graph: nothing of an earlier search
// leaks into the next.
TEST(QxMinMatching, ReusedWeightedMatchingForgetsEarlierSearches) {
    std::mt19937 rng(4242);
    qxmin::WeightedMatching reused;
    for (int trial = 0; trial < 400; ++trial) {
        const int n = 1 + static_cast<int>(rng() % (trial % 3 == 0 ? 40U : 12U));
        const int m = static_cast<int>(rng() % static_cast<unsigned>(3 * n + 1));
        const std::int64_t spread = std::array<std::int64_t, 3>{1, 7, 5000}[static_cast<std::size_t>(trial % 3)];
        qxmin::WeightedMatching fresh(n);
        reused.reset(n);
        for (int k = 0; k < m; ++k) {
            const int a = static_cast<int>(rng() % static_cast<unsigned>(n));
            const int b = static_cast<int>(rng() % static_cast<unsigned>(n));
            const std::int64_t w = 100 + static_cast<std::int64_t>(rng() % static_cast<unsigned>(spread));
            fresh.addEdge(a, b, w);
            reused.addEdge(a, b, w);
        }
        // Every fourth search runs out of work part way.
        const long long budget = trial % 4 == 1 ? 1 + static_cast<long long>(rng() % 200) : 1LL << 40;
        long long workFresh = budget, workReused = budget;
        const bool doneFresh = fresh.solve(workFresh);
        const bool doneReused = reused.solve(workReused);
        ASSERT_EQ(doneFresh, doneReused) << "trial " << trial;
        ASSERT_EQ(workFresh, workReused) << "trial " << trial;
        for (int v = 0; v < n; ++v) ASSERT_EQ(fresh.mate(v), reused.mate(v)) << "trial " << trial << " vertex " << v;
    }
}

// Out of work, the search stops and says so, leaving a valid (smaller) matching; with enough
// work a long odd-cycle chain (blossoms inside blossoms) is solved.
TEST(QxMinMatching, WeightedMatchingStopsWhenOutOfWork) {
    const int n = 3000;
    qxmin::WeightedMatching matching(n);
    for (int v = 0; v + 1 < n; ++v) matching.addEdge(v, v + 1, 10 + v % 7);
    for (int v = 0; v + 2 < n; v += 3) matching.addEdge(v, v + 2, 10 + v % 5);
    long long work = 1000;
    EXPECT_FALSE(matching.solve(work));
    for (int v = 0; v < n; ++v) {
        const int u = matching.mate(v);
        if (u >= 0) {
            EXPECT_EQ(matching.mate(u), v);
        }
    }
    qxmin::WeightedMatching again(n);
    for (int v = 0; v + 1 < n; ++v) again.addEdge(v, v + 1, 1);
    for (int v = 0; v + 2 < n; v += 3) again.addEdge(v, v + 2, 1);
    work = 1LL << 40;
    ASSERT_TRUE(again.solve(work));
    int matched = 0;
    for (int v = 0; v < n; ++v) matched += again.mate(v) >= 0 ? 1 : 0;
    EXPECT_EQ(matched, n);
}

}  // namespace
