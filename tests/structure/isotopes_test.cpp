#include "structure/isotopes.hpp"

#include <gtest/gtest.h>

#include "text/strings.hpp"

namespace qx {
namespace {

// Every element has a mass, between its atomic number and three times it, and the masses rise
// with the atomic number where the periodic table's do: a table that lost or shifted an entry
// breaks this for the elements after it.
TEST(Isotopes, EveryElementHasAPeriodicTableMass) {
    for (int z = 1; z <= kMaxElement; ++z) {
        const int mass = periodicTableMass(z);
        EXPECT_GE(mass, z) << elementSymbol(z);
        EXPECT_LE(mass, 3 * z) << elementSymbol(z);
        // Masses grow with the atomic number but for K, I, Pa, Np, Am and Hs, which are lighter
        // than the element before them.
        const bool inversion = z == 19 || z == 53 || z == 91 || z == 93 || z == 95 || z == 108;
        if (z > 1 && !inversion) {
            EXPECT_GE(mass, periodicTableMass(z - 1)) << elementSymbol(z);
        }
    }
    EXPECT_EQ(periodicTableMass(0), 0);
    EXPECT_EQ(periodicTableMass(kMaxElement + 1), 0);
    // The masses that mass differences most often count from.
    EXPECT_EQ(periodicTableMass(1), 1);
    EXPECT_EQ(periodicTableMass(6), 12);
    EXPECT_EQ(periodicTableMass(17), 35);
    EXPECT_EQ(periodicTableMass(35), 80);
    EXPECT_EQ(periodicTableMass(92), 238);
}

TEST(Isotopes, DAndTAreHydrogenIsotopes) {
    struct Case {
        const char* symbol;
        int mass;
    };
    for (const Case c : {Case{"D", 2}, Case{"d", 2}, Case{"T", 3}, Case{"t", 3}, Case{"H", 0}, Case{"Db", 0}, Case{"Ta", 0},
                         Case{"", 0}, Case{"DD", 0}}) {
        EXPECT_EQ(hydrogenIsotopeOfSymbol(c.symbol), c.mass) << c.symbol;
    }
}

}  // namespace
}  // namespace qx
