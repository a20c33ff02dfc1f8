// Single bonds from geometry: the grid finds every close pair wherever the atoms are, and the
// rules that keep a contact from being a bond.

#include "bonds/connectivity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

using qx::Bond;
using qx::Vec3;

struct Atoms {
    std::vector<int> numbers;
    std::vector<Vec3> xyz;
    void add(int z, double x, double y, double w) {
        numbers.push_back(z);
        xyz.push_back({x, y, w});
    }
};

std::vector<std::pair<int, int>> pairs(const std::vector<Bond>& bonds) {
    std::vector<std::pair<int, int>> out;
    for (const Bond& b : bonds) out.emplace_back(b.first, b.second);
    return out;
}

// Benzene (C-C 1.39, C-H 1.09) at an offset.
void addBenzene(Atoms& a, double dx, double dy, double dz) {
    for (int k = 0; k < 6; ++k) {
        const double angle = k * 3.14159265358979 / 3;
        a.add(6, dx + 1.39 * std::cos(angle), dy + 1.39 * std::sin(angle), dz);
    }
    for (int k = 0; k < 6; ++k) {
        const double angle = k * 3.14159265358979 / 3;
        a.add(1, dx + 2.48 * std::cos(angle), dy + 2.48 * std::sin(angle), dz);
    }
}

// Copies far apart, at negative coordinates and where the grid's cell indices wrap: each copy
// has the same twelve bonds as benzene alone, and no bond joins two copies.
TEST(Connectivity, GridFindsTheSameBondsAnywhere) {
    Atoms one;
    addBenzene(one, 0, 0, 0);
    const std::vector<Bond> alone = qx::bondsFromGeometry(one.numbers, one.xyz);
    ASSERT_EQ(alone.size(), 12u);
    const std::vector<Vec3> offsets = {{0, 0, 0}, {-1e4, 3, -7}, {3.3e6, 0, 0}, {0, 5.3 * 2097152.0, 0}, {1e7, 1e7, -1e7},
                                       {2.0, 0, 10.0}};
    Atoms many;
    for (const Vec3& o : offsets) addBenzene(many, o[0], o[1], o[2]);
    const std::vector<Bond> bonds = qx::bondsFromGeometry(many.numbers, many.xyz);
    std::vector<std::pair<int, int>> expected;
    for (int copy = 0; copy < static_cast<int>(offsets.size()); ++copy) {
        for (const Bond& b : alone) expected.emplace_back(b.first + 12 * copy, b.second + 12 * copy);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pairs(bonds), expected);
    // A caesium atom far away widens the cells to its reach: the ring is still no crowd.
    Atoms withCaesium = one;
    withCaesium.add(55, 30, 30, 30);
    EXPECT_EQ(pairs(qx::bondsFromGeometry(withCaesium.numbers, withCaesium.xyz)), pairs(alone));
}

struct ContactCase {
    const char* what;
    Atoms atoms;
    std::vector<std::pair<int, int>> bonds;
};

Atoms methaneWithFifthHydrogen() {
    Atoms a;
    a.add(6, 0, 0, 0);
    a.add(1, 0.629, 0.629, 0.629);
    a.add(1, -0.629, -0.629, 0.629);
    a.add(1, -0.629, 0.629, -0.629);
    a.add(1, 0.629, -0.629, -0.629);
    a.add(1, 0, 0, -1.35);  // closer than C's radius sum + tolerance, but carbon is full
    return a;
}

Atoms square(double side) {
    Atoms a;
    a.add(6, 0, 0, 0);
    a.add(6, side, 0, 0);
    a.add(6, side, side, 0);
    a.add(6, 0, side, 0);
    return a;
}

Atoms triangle(double side) {
    Atoms a;
    a.add(6, 0, 0, 0);
    a.add(6, side, 0, 0);
    a.add(6, side / 2, side * 0.8660254, 0);
    return a;
}

Atoms hydrogenBetween() {
    Atoms a;
    a.add(8, 0, 0, 0);
    a.add(1, 0.97, 0, 0);
    a.add(8, 2.1, 0, 0);  // the hydrogen bond's acceptor, 1.13 A from H
    return a;
}

Atoms sodiumNearWater() {
    Atoms a;
    a.add(11, 0, 0, 0);
    a.add(8, 2.40, 0, 0);  // within 1.1 times Na + O
    a.add(8, 0, 3.10, 0);  // beyond
    return a;
}

Atoms nonFinite() {
    Atoms a;
    a.add(6, 0, 0, 0);
    a.add(6, std::numeric_limits<double>::quiet_NaN(), 0, 0);
    a.add(8, 1.2, 0, 0);
    a.add(0, 0.5, 0, 0);  // a dummy atom
    return a;
}

// Thirty carbons within a cube of 1.2 A: no molecule, no bonds (and no pairs by the square).
Atoms crowded() {
    Atoms a;
    for (int k = 0; k < 30; ++k) a.add(6, 0.4 * (k % 3), 0.4 * (k / 3 % 3), 0.4 * (k / 9));
    return a;
}

TEST(Connectivity, ContactsThatAreNoBonds) {
    const std::vector<ContactCase> cases = {
        {"a full carbon takes no fifth hydrogen", methaneWithFifthHydrogen(), {{0, 1}, {0, 2}, {0, 3}, {0, 4}}},
        {"a four-membered ring's diagonals are 1,3 contacts", square(1.42), {{0, 1}, {0, 3}, {1, 2}, {2, 3}}},
        {"a three-membered ring is bonded all round", triangle(1.51), {{0, 1}, {0, 2}, {1, 2}}},
        {"hydrogen bonds only to its nearest atom", hydrogenBetween(), {{0, 1}}},
        {"a metal bonds within its radii only", sodiumNearWater(), {{0, 1}}},
        {"no bonds for a non-finite coordinate or a dummy atom", nonFinite(), {{0, 2}}},
        {"atoms crowded beyond matter get none", crowded(), {}},
    };
    for (const ContactCase& c : cases) {
        EXPECT_EQ(pairs(qx::bondsFromGeometry(c.atoms.numbers, c.atoms.xyz)), c.bonds) << c.what;
    }
}

}  // namespace
