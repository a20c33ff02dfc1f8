// The operators generated from Hall symbols, their text, the lookup of a setting by its
// Hermann-Mauguin symbol and the cell, and the table rows' settings. That every one of the 530
// settings gives spglib's operators is checked through qxext by
// tests/formats/cif/every_setting.py; the table itself by make_hall_settings.py --check.

#include "geometry/space_group_symmetry.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "geometry/hall_settings.hpp"

namespace {

using qx::SymmetryOperation;

// Keeps the generator's order, so callers can compare the whole list position by position. A
// symbol that does not parse gives an empty list, which no expected list here equals, so the
// failure shows as a plain mismatch.
std::vector<std::string> textsOf(std::string_view hall) {
    std::vector<std::string> out;
    const auto ops = qx::operationsOfHallSymbol(hall);
    if (!ops) return out;
    for (const SymmetryOperation& op : *ops) out.push_back(qx::operationText(op));
    return out;
}

TEST(HallSymbol, SmallGroupsInFullAndInOrder) {
    struct Case {
        std::string_view hall;
        std::vector<std::string> operators;
    };
    // Translations are reduced modulo 1. In "P 31 2c (0 0 1)" the twofold has c = 1/2, and moving
    // the origin by 1/12 along z adds 2/12 because z changes sign: 1/2 + 1/6 = 2/3. Combined with
    // the screw's 1/3 that makes 1, written as plain "-z", and with 2/3 it makes 4/3, written as
    // "-z+1/3".
    const Case cases[] = {
        {"P 1", {"x, y, z"}},
        {"-P 1", {"x, y, z", "-x, -y, -z"}},
        {"P 2yb", {"x, y, z", "-x, y+1/2, -z"}},
        // the first matrix's axis is z; a centred lattice repeats the representatives per centring
        {"C 2y", {"x, y, z", "-x, y, -z", "x+1/2, y+1/2, z", "-x+1/2, y+1/2, -z"}},
        {"-C 1", {"x, y, z", "-x, -y, -z", "x+1/2, y+1/2, z", "-x+1/2, -y+1/2, -z"}},
        // the screw and the origin shift (in twelfths): P 31 2 1 seen from (0 0 1/12)
        {"P 31 2c (0 0 1)", {"x, y, z", "-y, x-y, z+1/3", "-y, -x, -z+2/3", "-x+y, -x, z+2/3", "x, x-y, -z",
                             "-x+y, y, -z+1/3"}},
        // the body diagonal and the face diagonal of z
        {"P 3*", {"x, y, z", "z, x, y", "y, z, x"}},
        {"P 3 2\"", {"x, y, z", "-y, x-y, z", "y, x, -z", "-x+y, -x, z", "-x, -x+y, -z", "x-y, -y, -z"}},
        // improper matrices and quarter translations
        {"P -4", {"x, y, z", "y, -x, -z", "-x, -y, z", "-y, x, -z"}},
        {"P 4w", {"x, y, z", "-y, x, z+1/4", "-x, -y, z+1/2", "y, -x, z+3/4"}},
        {"P 61", {"x, y, z", "x-y, x, z+1/6", "-y, x-y, z+1/3", "-x, -y, z+1/2", "-x+y, -x, z+2/3", "y, -x+y, z+5/6"}},
    };
    for (const Case& c : cases) {
        const auto got = textsOf(c.hall);
        EXPECT_EQ(got, c.operators) << c.hall;
    }
}

TEST(HallSymbol, OrdersOfLargeGroupsAndTheirSets) {
    struct Case {
        std::string_view hall;
        std::size_t order;
    };
    // The order is the number of point operations times the lattice points per cell: 48 x 4 = 192
    // for F, 48 x 2 = 96 for I, 12 x 3 = 36 for R. The last symbol has stray spaces before,
    // between and after its parts, which must not matter.
    const Case cases[] = {
        {"F 4d 2 3 -1d", 192}, {"-F 4vw 2vw 3", 192}, {"-F 4 2 3", 192}, {"-I 4bd 2c 3", 96},
        {"-R 3 2\"", 36},      {"-P 3* 2", 12},       {"P 6c 2c", 12},   {"  -P  2ybc  ", 4},
    };
    for (const Case& c : cases) {
        const auto ops = qx::operationsOfHallSymbol(c.hall);
        ASSERT_TRUE(ops.has_value()) << c.hall;
        EXPECT_EQ(ops->size(), c.order) << c.hall;
        // The size alone would also be right if one operator were repeated and another lost; the
        // set shows that all are distinct.
        EXPECT_EQ(std::set<SymmetryOperation>(ops->begin(), ops->end()).size(), ops->size()) << c.hall;
        EXPECT_EQ(qx::operationText(ops->front()), "x, y, z") << c.hall;
    }
    // the two origins of Fd-3m: one group seen from two points, two sets of operators
    const auto origin1 = *qx::operationsOfHallSymbol("F 4d 2 3 -1d");
    // Dereferencing without a check relies on the loop above: both symbols are among its cases,
    // and its ASSERT leaves the test if either fails to parse.
    const auto origin2 = *qx::operationsOfHallSymbol("-F 4vw 2vw 3");
    // Compared as sets, so a mere difference in the order of generation cannot make the two
    // origins look different.
    EXPECT_NE(std::set<SymmetryOperation>(origin1.begin(), origin1.end()),
              std::set<SymmetryOperation>(origin2.begin(), origin2.end()));
}

TEST(HallSymbol, TextsThatAreNoHallSymbolGiveNone) {
    // Among the reasons for refusal: no matrix after the lattice letter, an unknown lattice
    // letter, a missing space, a rotation of order 5, an unknown translation letter, too many
    // matrices, and an origin shift that is unclosed, not last or not numeric. Hermann-Mauguin
    // symbols such as "P 21/c" must be refused too.
    for (const std::string_view bad : {"", "-", "P", "Q 1", "P2", "P 5", "P 2q", "P 22", "P 2xy", "P 2 2 2 2 2", "P 2 (0 0",
                                       "P 2 (0 0 1) 2", "P 2 (0 0 x)", "P 4 2 5", "P 2 3\"", "P 6 3*", "P 1n",
                                       "P 4(2)", "P 21/c", "Fm-3m"}) {
        EXPECT_FALSE(qx::operationsOfHallSymbol(bad).has_value()) << "'" << bad << "'";
    }
}

TEST(OperationText, SignsFractionsAndHexagonalTerms) {
    struct Case {
        // Nine matrix entries row by row, then the translation in 24ths: 12 is 1/2, 16 is 2/3 and
        // 2 is 1/12. This is a finer unit than the twelfths of a Hall symbol's origin shift.
        SymmetryOperation op;
        std::string_view text;
    };
    const Case cases[] = {
        {{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}}, "x, y, z"},
        {{{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {12, 12, 12}}, "-x+1/2, y+1/2, -z+1/2"},
        {{{1, -1, 0, 1, 0, 0, 0, 0, 1}, {16, 8, 4}}, "x-y+2/3, x+1/3, z+1/6"},
        {{{-1, 1, 0, 0, 1, 0, 0, 0, -1}, {2, 18, 20}}, "-x+y+1/12, y+3/4, -z+5/6"},
        {{{0, 0, 1, 1, 0, 0, 0, 1, 0}, {0, 6, 0}}, "z, x+1/4, y"},
    };
    for (const Case& c : cases) EXPECT_EQ(qx::operationText(c.op), c.text);
    // Each operator stands on its own line behind two spaces, with no line break after the last.
    EXPECT_EQ(qx::symmetryTextOf(*qx::operationsOfHallSymbol("-P 1")), "  x, y, z\n  -x, -y, -z");
}

// Lengths a, b, c, then alpha, beta, gamma in degrees. The letter in a monoclinic name is the
// unique axis, whose angle is the one off 90: beta for b, gamma for c, alpha for a.
constexpr qx::CellShape kMonoclinicB{7, 8, 9, 90, 100, 90};
constexpr qx::CellShape kMonoclinicC{7, 8, 9, 90, 90, 100};
constexpr qx::CellShape kMonoclinicA{7, 8, 9, 100, 90, 90};
constexpr qx::CellShape kOrthogonal{7, 8, 9, 90, 90, 90};
constexpr qx::CellShape kHexagonal{7, 7, 9, 90, 90, 120};
constexpr qx::CellShape kRhombohedral{7, 7, 7, 80, 80, 80};
constexpr qx::CellShape kCubic{8, 8, 8, 90, 90, 90};

TEST(FindHallSetting, SymbolsInAnySettingAndTheCellsChoice) {
    struct Case {
        std::string_view symbol;
        qx::CellShape cell;
        std::string_view hall;  // empty: none
    };
    // A subscript may be written "21", "2(1)" or "2_1", and spaces and letter case are free. A
    // short monoclinic symbol leaves the axis to the cell: "P 21/n" gives "-P 2yn" when beta is
    // 100, but "-P 2n" when gamma is.
    const Case cases[] = {
        {"P 21/n", kMonoclinicB, "-P 2yn"},
        {"P 21/n", kMonoclinicC, "-P 2n"},
        {"P 1 21/n 1", kMonoclinicC, "-P 2yn"},  // a full symbol leaves nothing to the cell
        {"P21/a", kMonoclinicB, "-P 2yab"},
        {"P 2(1)/b 1 1", kMonoclinicA, "-P 2xab"},
        {"P 2_1/b 1 1", kMonoclinicA, "-P 2xab"},
        {"I 2/a", kMonoclinicB, "-I 2ya"},
        {"Pbnm", kOrthogonal, "-P 2c 2ab"},
        {"P b n m", kOrthogonal, "-P 2c 2ab"},
        {"C m c e", kOrthogonal, "-C 2bc 2"},
        {"C 2/m 2/c 2_1/e", kOrthogonal, "-C 2bc 2"},
        // origins: the inversion centre unless the symbol says ":1"
        {"P n n n", kOrthogonal, "-P 2ab 2bc"},
        {"P n n n :1", kOrthogonal, "P 2 2 -1n"},
        {"Fd-3m:1", kCubic, "F 4d 2 3 -1d"},
        {"F d -3 m :2", kCubic, "-F 4vw 2vw 3"},
        {"Fd3m", kCubic, "-F 4vw 2vw 3"},
        // axes: the cell, or the symbol's ":H"/":R"
        {"R -3 m", kRhombohedral, "-P 3* 2"},
        {"R -3 m", kHexagonal, "-R 3 2\""},
        {"R -3 m :H", kRhombohedral, "-R 3 2\""},
        {"r -3 m :r", kHexagonal, "-P 3* 2"},
        // choice texts beyond origin and axes
        {"C 2/m 2/m 2/e :ba-c", kOrthogonal, "-C 2b 2b"},
        {"C 2/m 2/m 2/e", kOrthogonal, "-C 2b 2"},
        {"P 42/x", kCubic, ""},
        {"", kCubic, ""},
        {"P 21/n :1", kMonoclinicB, ""},
    };
    const auto settings = qx::hallSettings();
    for (const Case& c : cases) {
        const auto k = qx::findHallSetting(c.symbol, c.cell);
        // The result is an index into the settings. No result becomes an empty view, so found and
        // not found cases share one comparison.
        EXPECT_EQ(k ? settings[*k].hall : std::string_view{}, c.hall) << "'" << c.symbol << "'";
    }
}

TEST(TableRows, EachSettingRowHasItsOwnHallSymbol) {
    std::set<std::string> seen;
    int withSetting = 0;
    for (const qx::SpaceGroupRow& row : qx::spaceGroupTable()) {
        if (row.number == -1) continue;
        const std::string hall = qx::hallSymbolOfRow(row);
        // These two kinds of row have no Hall symbol and must say so with an empty string. The
        // centred triclinic rows do have one, for example "-C 1" for C -1.
        if (row.setting == qx::kUnknownSymmetry || row.setting == qx::kUniqueAxisA) {
            EXPECT_EQ(hall, "") << row.fullSymbol;
            continue;
        }
        ASSERT_NE(hall, "") << row.number << " " << row.fullSymbol;
        // The insertion fails on a repeated symbol. Two rows sharing one would make the search by
        // Hall symbol below ambiguous.
        EXPECT_TRUE(seen.insert(hall).second) << hall;
        ++withSetting;
        // the row is the one its own operators find
        const auto found = qx::findSpaceGroupByHall(hall);
        ASSERT_TRUE(found.has_value()) << hall;
        EXPECT_EQ(qx::spaceGroupLabel(*found), qx::spaceGroupLabel(row)) << hall;
    }
    // The three rows left out are the one of unknown symmetry and the unique-axis-a rows of groups
    // 14 and 15.
    EXPECT_EQ(withSetting, 284 - 3);

    struct Case {
        std::string_view hall;
        std::string_view label;
    };
    const Case cases[] = {
        {"-C 1", "C -1"},        {"I 1", "I 1"},          {"-P 2ybc", "P 1 2(1)/c 1"}, {"P 4 2", "P 4 2 2"},
        {"P 3*", "R 3 r"},       {"R 3", "R 3"},          {"-C 2bc 2", "C 2/m 2/c 2(1)/a"},
        {"-P 2ab 2bc", "P 2/n 2/n 2/n i"}, {"P 2 2 -1n", "P 2/n 2/n 2/n -i"},
    };
    for (const Case& c : cases) {
        const auto row = qx::findSpaceGroupByHall(c.hall);
        ASSERT_TRUE(row.has_value()) << c.hall;
        EXPECT_EQ(qx::spaceGroupLabel(*row), c.label) << c.hall;
    }
    // "-P 2yn" is a valid setting, found above for "P 21/n", but the table has no row for it. So a
    // lookup by Hall symbol can come back empty for a well-formed symbol as well as for a
    // malformed one such as "P 4 5".
    for (const std::string_view none : {"-P 2yn", "P 4 5", "P 2xab"}) {
        EXPECT_FALSE(qx::findSpaceGroupByHall(none).has_value()) << none;
    }
}

}  // namespace
