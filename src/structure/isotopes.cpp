/*
 * Answers two independent lookups, a whole-number mass by atomic number and a mass number by
 * hydrogen isotope letter, with 0 for no match.
 */
#include "structure/isotopes.hpp"

#include <array>

namespace qx {

namespace {

// Indexed by atomic number, so the leading 0 must stay. Entry 29, copper, is 64, its rounded
// average weight, though its stable isotopes are 63 and 65.
constexpr std::array<short, 113> kPeriodicTableMass = {
    0,                                                                                  //
    1,   4,   7,   9,   11,  12,  14,  16,  19,  20,  23,  24,  27,  28,  31,  32,  35,  40,   // H..Ar
    39,  40,  45,  48,  51,  52,  55,  56,  59,  59,  64,  65,  70,  73,  75,  79,  80,  84,   // K..Kr
    85,  88,  89,  91,  93,  96,  98,  101, 103, 106, 108, 112, 115, 119, 122, 128, 127, 131,  // Rb..Xe
    133, 137, 139, 140, 141, 144, 145, 150, 152, 157, 159, 163, 165, 167, 169, 173, 175,       // Cs..Lu
    178, 181, 184, 186, 190, 192, 195, 197, 201, 204, 207, 209, 209, 210, 222,                 // Hf..Rn
    223, 226, 227, 232, 231, 238, 237, 244, 243, 247, 247, 251, 252, 257, 258, 259, 262,       // Fr..Lr
    267, 268, 269, 270, 269, 278, 281, 281, 285,                                              // Rf..Cn
};

}  // namespace

int periodicTableMass(int z) noexcept {
    if (z < 1 || z >= static_cast<int>(kPeriodicTableMass.size())) return 0;
    return kPeriodicTableMass[static_cast<std::size_t>(z)];
}

// The whole symbol must match, so "Dy", "Tc" and plain "H" all give 0.
int hydrogenIsotopeOfSymbol(std::string_view symbol) noexcept {
    if (symbol == "D" || symbol == "d") return 2;
    if (symbol == "T" || symbol == "t") return 3;
    return 0;
}

}  // namespace qx
