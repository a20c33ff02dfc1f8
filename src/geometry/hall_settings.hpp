#pragma once
// The 530 Hall settings of the International Tables (src/geometry/hall_settings.cpp, generated
// by tests/geometry/make_hall_settings.py from spglib's database): for each, the group's number,
// the Hall symbol its operators are generated from, and the Hermann-Mauguin symbols by which a
// file may name it.

#include <span>
#include <string_view>

namespace qx {

struct HallSetting {
    int number = 0;               // International Tables number 1..230
    std::string_view hall;        // "-P 2yn"
    std::string_view fullSymbol;  // "P 1 2_1/n 1"
    std::string_view shortSymbol; // the setting's own short symbol: "P 2_1/n", "P b n m", "F d -3 m"
    std::string_view choice;      // "" or origin "1"/"2", axes "H"/"R", cell and axes "b2", "-c1", "1cab"
};

// Row k is Hall number k + 1.
std::span<const HallSetting> hallSettings() noexcept;

}  // namespace qx
