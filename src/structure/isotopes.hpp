#pragma once
// Isotopes as the structure files name them: the mass an element has in the periodic table, and
// the symbols D and T, which are hydrogen of mass 2 and 3.

#include <string_view>

namespace qx {

// The mass number an element has in the periodic table: its standard atomic weight rounded (for
// an element without a stable isotope the usual mass number), from which an MDL atom block's
// mass difference is counted. 0 outside 1..112.
int periodicTableMass(int z) noexcept;

// 2 for the symbol D (deuterium), 3 for T (tritium), in either case; 0 for any other text.
int hydrogenIsotopeOfSymbol(std::string_view symbol) noexcept;

}  // namespace qx
