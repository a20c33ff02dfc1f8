// The space-group table against spglib's settings of the International Tables, the rows spglib
// has no setting for against their written form, the lookup's setting choice, and the cell
// vectors.

#include "geometry/space_groups.hpp"
#include "geometry/portable_math.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace {

using qx::SpaceGroupRow;
using qx::Vec3;

// One data line of the settings file. The symbols are in spglib's spelling, and choice is the mark
// that tells apart settings with the same symbol, such as "b1", "2" or "H"; it is empty where
// there is nothing to choose.
struct SpglibSetting {
    int hall = 0;
    int number = 0;
    std::string shortSymbol, fullSymbol, schoenflies, choice;
};

// Reads the tab-separated settings, skipping blank lines, lines starting with '#' and lines of
// fewer than five fields. A first or second field that is not a number makes std::stoi throw,
// which fails the test.
std::vector<SpglibSetting> loadSpglib() {
    std::vector<SpglibSetting> out;
    std::istringstream in(qxtest::readFile(qxtest::dataPath("cif/spglib_settings.tsv")));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::string::size_type b = 0;
        // Splitting by hand keeps empty fields, so later columns do not move: "a", tab, tab, "b"
        // gives three fields, the middle one empty. The last field has no tab after it and ends
        // the loop.
        for (;;) {
            const auto e = line.find('\t', b);
            f.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
            if (e == std::string::npos) break;
            b = e + 1;
        }
        if (f.size() < 5) continue;
        // A line without the choice column has five fields; padding to six gives it an empty
        // choice and makes f[5] valid.
        f.resize(6);
        out.push_back({std::stoi(f[0]), std::stoi(f[1]), f[2], f[3], f[4], f[5]});
    }
    return out;
}

// Our notation into spglib's: "2(1)" is "2_1", "C2h(5)" is "C2h^5".
std::string subscriptsToSpglib(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a single character between parentheses counts as a subscript. For "2(1)/c" the
        // match is at index 1, "_1" is written, i moves to 3 and the loop's own step takes it to
        // the '/'. The length test keeps s[i + 2] inside the text.
        if (s[i] == '(' && i + 2 < s.size() && s[i + 2] == ')') {
            out += '_';
            out += s[i + 1];
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}
// Unlike a screw subscript, the number in parentheses can have two digits, so each parenthesis is
// handled on its own: '(' becomes '^' and ')' is dropped, whatever stands between them.
std::string schoenfliesToSpglib(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (c == '(') out += '^';
        else if (c != ')') out += c;
    }
    return out;
}

// The five groups whose glide symbol the current tables write as "e": our older names.
const std::map<int, std::pair<std::string, std::string>> kEGlide = {
    {39, {"Aem2", "A e m 2"}},           {41, {"Aea2", "A e a 2"}},
    {64, {"Cmce", "C 2/m 2/c 2_1/e"}}, {67, {"Cmme", "C 2/m 2/m 2/e"}},
    {68, {"Ccce", "C 2/c 2/c 2/e"}},
};

// The cubic groups of classes m-3 (200 to 206) and m-3m (221 to 230). Our short symbols for them
// leave out the bar, as in "Im3m", while spglib writes "Im-3m".
bool centrosymmetricCubic(int n) { return (n >= 200 && n <= 206) || (n >= 221 && n <= 230); }

// A monoclinic setting's short symbol: its full symbol without the "1" entries.
std::string monoclinicShort(const std::string& full) {
    std::istringstream in(full);
    std::string part, out;
    // Reading by words drops the spaces too: "P 1 2_1/c 1" becomes "P2_1/c".
    while (in >> part) {
        if (part != "1") out += part;
    }
    return out;
}

// Says whether spglib's choice text can stand for our setting code. For the monoclinic axes only
// the leading letter counts, with or without a minus, so several choices may fit and the full
// symbol has to decide between them. A code not listed fits nothing, and the caller then reports a
// row without a match.
bool choiceFits(int setting, const std::string& choice) {
    switch (setting) {
        case qx::kOnlySetting: return choice.empty();
        case qx::kUniqueAxisC: return !choice.empty() && (choice[0] == 'c' || choice.rfind("-c", 0) == 0);
        case qx::kUniqueAxisB: return !choice.empty() && (choice[0] == 'b' || choice.rfind("-b", 0) == 0);
        case qx::kOriginInversion: return choice == "2";
        case qx::kOriginOther: return choice == "1";
        case qx::kHexagonalAxes: return choice == "H";
        case qx::kRhombohedralAxes: return choice == "R";
        default: return false;
    }
}

bool spglibHasNoSetting(const SpaceGroupRow& row) {
    // The centred triclinic codes run downwards from the A-centred one, and the comparison takes
    // them all. The unique-axis-a code, -2, lies above that range and needs its own test.
    return row.setting == qx::kUniqueAxisA || row.setting == qx::kUnknownSymmetry || row.setting <= qx::kCentredA;
}

TEST(SpaceGroupTable, EveryRowSpglibKnowsAgreesWithIt) {
    const auto settings = loadSpglib();
    // A short or misread data file would otherwise show up only as rows without a match, so the
    // number of settings is checked first.
    ASSERT_EQ(settings.size(), 530U);
    int compared = 0;
    for (const SpaceGroupRow& row : qx::spaceGroupTable()) {
        if (row.number == -1 || spglibHasNoSetting(row)) continue;
        std::string full = subscriptsToSpglib(row.fullSymbol);
        std::string shortSymbol = subscriptsToSpglib(row.shortSymbol);
        // Only the short symbol needs the bar put in: "Im3m" becomes "Im-3m". The full symbol,
        // such as "I 4/m -3 2/m", already has it.
        if (centrosymmetricCubic(row.number)) {
            const auto three = shortSymbol.find('3');
            ASSERT_NE(three, std::string::npos) << row.shortSymbol;
            shortSymbol.insert(three, "-");
        }
        // Both symbols are replaced before the search, because the full symbol is part of the
        // match. Our own spelling for these groups is therefore not tested here but in the next
        // test.
        if (auto e = kEGlide.find(row.number); e != kEGlide.end()) {
            shortSymbol = e->second.first;
            full = e->second.second;
        }
        const SpglibSetting* match = nullptr;
        for (const auto& s : settings) {
            // Number and symbol are not enough: the two origin rows of group 48 have the same full
            // symbol and differ only in the choice.
            if (s.number == row.number && s.fullSymbol == full && choiceFits(row.setting, s.choice)) {
                match = &s;
                break;
            }
        }
        // Must be an ASSERT, since match is dereferenced below.
        ASSERT_NE(match, nullptr) << row.number << " " << row.fullSymbol << " setting " << row.setting;
        // In the monoclinic groups our short symbol follows the setting, as "P2(1)/b" for "P 1 1
        // 2(1)/b". The expected value is therefore made from the matched setting's full symbol
        // instead of spglib's short one.
        const bool monoclinic = row.number >= 3 && row.number <= 15;
        EXPECT_EQ(shortSymbol, monoclinic ? monoclinicShort(match->fullSymbol) : match->shortSymbol)
            << row.number << " " << row.fullSymbol;
        EXPECT_EQ(schoenfliesToSpglib(row.schoenflies), match->schoenflies) << row.number;
        ++compared;
    }
    // Left out are three rows of group 1 (I, C and unknown), five centred rows of group 2 and the
    // unique-axis-a rows of groups 14 and 15, which leaves 274. The count shows that the filter
    // above has not skipped more.
    EXPECT_EQ(compared, 284 - 3 - 5 - 2);  // all but the centred triclinic, unknown and unique-axis-a rows
}

// The older names of the e-glide groups, checked against the symbols they had.
TEST(SpaceGroupTable, EGlideGroupsKeepTheirOlderNames) {
    const std::map<int, std::pair<std::string_view, std::string_view>> older = {
        {39, {"Abm2", "A b m 2"}},           {41, {"Aba2", "A b a 2"}},
        {64, {"Cmca", "C 2/m 2/c 2(1)/a"}}, {67, {"Cmma", "C 2/m 2/m 2/a"}},
        {68, {"Ccca", "C 2/c 2/c 2/a"}},
    };
    // All rows of a group are checked, so both origin rows of group 68 must have the older names.
    for (const SpaceGroupRow& row : qx::spaceGroupTable()) {
        if (auto e = older.find(row.number); e != older.end()) {
            EXPECT_EQ(row.shortSymbol, e->second.first);
            EXPECT_EQ(row.fullSymbol, e->second.second);
        }
    }
}

TEST(SpaceGroupTable, CompositionAndRowsWithoutSpglibSetting) {
    const auto table = qx::spaceGroupTable();
    ASSERT_EQ(table.size(), 285U);
    // The row numbered -1 ends the table; loops over the rows stop at it.
    EXPECT_EQ(table.back().number, -1);

    // Groups with two rows for two origins, codes 3 and 4 below.
    const std::vector<int> origin = {48, 50, 59, 68, 70, 85, 86, 88, 125, 126, 129, 130, 133, 134, 137, 138, 141,
                                     142, 201, 203, 222, 224, 227, 228};
    // Groups with a row for hexagonal and a row for rhombohedral axes, codes 5 and 6 below.
    const std::vector<int> rhombohedral = {146, 148, 155, 160, 161, 166, 167};
    std::map<int, std::vector<int>> settings;
    int previous = 0;
    for (const SpaceGroupRow& row : table.first(284)) {
        // Numbers never go down, so the rows of a group stand together. The choice of setting
        // depends on this, as it moves from the matched row to a neighbour.
        EXPECT_GE(row.number, previous);
        previous = row.number;
        settings[row.number].push_back(row.setting);
        EXPECT_LE(row.shortSymbol.size(), 15U);
        EXPECT_LE(row.schoenflies.size(), 15U);
        EXPECT_LE(row.fullSymbol.size(), 27U);
    }
    ASSERT_EQ(settings.size(), 230U);
    for (const auto& [n, codes] : settings) {
        // The order of the codes matters as much as their presence. The lookup matches the first
        // row of a group and steps on: one row for unique axis b, the second origin or
        // rhombohedral axes, two rows for unique axis a. Swapping two rows would silently return
        // the wrong setting.
        std::vector<int> expected = {0};
        if (n == 1) expected = {0, -9, -7, -99};
        else if (n == 2) expected = {0, -5, -6, -7, -8, -9};
        else if (n == 14 || n == 15) expected = {1, 2, -2};
        else if (n <= 15) expected = {1, 2};
        else if (std::find(origin.begin(), origin.end(), n) != origin.end()) expected = {3, 4};
        else if (std::find(rhombohedral.begin(), rhombohedral.end(), n) != rhombohedral.end()) expected = {5, 6};
        EXPECT_EQ(codes, expected) << "group " << n;
    }

    // The rows no spglib setting describes, as they are written.
    struct Row {
        int number;
        std::string_view shortSymbol, schoenflies, fullSymbol;
        int setting;
    };
    const Row written[] = {
        {1, "P1", "C1(1)", "P 1", 0},
        {1, "I1", "C1(1)", "I 1", -9},
        {1, "C1", "C1(1)", "C 1", -7},
        {1, "P1?", "P1<unknown>", "P1<unknown>", -99},
        {2, "A-1", "Ci(1)", "A -1", -5},
        {2, "B-1", "Ci(1)", "B -1", -6},
        {2, "C-1", "Ci(1)", "C -1", -7},
        {2, "F-1", "Ci(1)", "F -1", -8},
        {2, "I-1", "Ci(1)", "I -1", -9},
        {14, "P2(1)/b", "C2h(5)", "P 1 1 2(1)/b", 1},
        {14, "P2(1)/c", "C2h(5)", "P 1 2(1)/c 1", 2},
        {14, "P2(1)/a", "C2h(5)", "P 2(1)/a 1 1", -2},
        {15, "A2/a", "C2h(6)", "A 2/a 1 1", -2},
        {48, "Pnnn", "D2h(2)", "P 2/n 2/n 2/n", 3},
        {48, "Pnnn", "D2h(2)", "P 2/n 2/n 2/n", 4},
        {146, "R3", "C3(4)", "R 3", 5},
        {146, "R3", "C3(4)", "R 3", 6},
        {229, "Im3m", "Oh(9)", "I 4/m -3 2/m", 0},
    };
    for (const Row& w : written) {
        bool found = false;
        for (const SpaceGroupRow& row : table) {
            // The setting must be part of the key, because the pairs for groups 48 and 146 are
            // alike in every symbol.
            if (row.number == w.number && row.setting == w.setting && row.fullSymbol == w.fullSymbol) {
                EXPECT_EQ(row.shortSymbol, w.shortSymbol);
                EXPECT_EQ(row.schoenflies, w.schoenflies);
                found = true;
            }
        }
        EXPECT_TRUE(found) << w.number << " " << w.fullSymbol;
    }
}

// Lengths, then angles in degrees.
struct Cell {
    double a, b, c, alpha, beta, gamma;
};

struct Vectors {
    Vec3 a{}, b{}, c{};
};

// The return value 0 is expected even for a cell with a zero length, which some tests below pass
// in. Such a cell is turned down later, when its shape is needed to choose a setting.
Vectors vectorsOf(const Cell& cell) {
    Vectors v;
    EXPECT_EQ(qx::cellVectors(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma, v.a, v.b, v.c), 0);
    return v;
}

double length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
// In degrees, using the standard library's acos so that the check does not lean on the project's
// own maths. Both vectors must have a length above zero.
double angle(const Vec3& u, const Vec3& v) {
    return std::acos((u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (length(u) * length(v))) * 180.0 / M_PI;
}

// An angle of 90 degrees skips its cosine: the cosine would be 0 by the bound anyway.
TEST(CellVectors, RightAnglesGiveTheCosineTheBoundMakesZero) {
    // Pi/2 has no exact double, so the cosine comes out near 6e-17 instead of 0. Its square is far
    // below the 1e-10 bound.
    const double cosine = qx::portable::cos(90.0 * qx::kRadiansPerDegree);
    EXPECT_NE(cosine, 0.0);
    EXPECT_LT(cosine * cosine, 1e-10);
}

// The convention is c along z, b in the yz plane and a with a positive x component. For gamma =
// 120 and a = 5, that puts b on the y axis and gives a = (5 sin 120, 5 cos 120, 0) = (4.330127,
// -2.5, 0).
TEST(CellVectors, AxesFollowTheConventionAndKeepTheCell) {
    const Vectors cube = vectorsOf({10, 10, 10, 90, 90, 90});
    EXPECT_EQ(cube.a, (Vec3{10, 0, 0}));
    EXPECT_EQ(cube.b, (Vec3{0, 10, 0}));
    EXPECT_EQ(cube.c, (Vec3{0, 0, 10}));

    const Vectors hexagonal = vectorsOf({5, 6, 7, 90, 90, 120});
    EXPECT_EQ(hexagonal.c, (Vec3{0, 0, 7}));
    EXPECT_EQ(hexagonal.b, (Vec3{0, 6, 0}));
    EXPECT_NEAR(hexagonal.a[0], 4.330127, 1e-6);
    EXPECT_NEAR(hexagonal.a[1], -2.5, 1e-12);
    EXPECT_EQ(hexagonal.a[2], 0.0);

    // For general cells the lengths and angles are measured back from the vectors, which tests the
    // cell itself whatever the orientation. The last two checks fix the orientation.
    for (const Cell& cell : {Cell{5.1, 6.2, 7.3, 81, 95, 103}, Cell{12, 9, 4, 90, 107.5, 90}, Cell{5, 5, 5, 80, 80, 80}}) {
        const Vectors v = vectorsOf(cell);
        EXPECT_NEAR(length(v.a), cell.a, 1e-9);
        EXPECT_NEAR(length(v.b), cell.b, 1e-9);
        EXPECT_NEAR(length(v.c), cell.c, 1e-9);
        EXPECT_NEAR(angle(v.b, v.c), cell.alpha, 1e-9);
        EXPECT_NEAR(angle(v.a, v.c), cell.beta, 1e-9);
        EXPECT_NEAR(angle(v.a, v.b), cell.gamma, 1e-9);
        EXPECT_GT(v.a[0], 0.0);
        EXPECT_EQ(v.b[0], 0.0);
    }
}

// The label findSpaceGroup chooses for a name and a cell, or "none", with what it wrote on
// standard error.
struct Lookup {
    std::string label;
    std::string errors;
};

// The vectors are made before the capture starts, so that errors holds only what the lookup
// writes. GoogleTest allows one capture of standard error at a time, so this must not be called
// while another is running.
Lookup lookUp(std::string_view name, const Cell& cell) {
    const Vectors v = vectorsOf(cell);
    testing::internal::CaptureStderr();
    const auto row = qx::findSpaceGroup(name, v.a, v.b, v.c);
    Lookup out{row ? qx::spaceGroupLabel(*row) : "none", testing::internal::GetCapturedStderr()};
    return out;
}

// As in the names of the settings, the letter is the unique axis: beta is off 90 for b, gamma for
// c, alpha for a.
constexpr Cell kMonoclinicB{7, 8, 9, 90, 105, 90};
constexpr Cell kMonoclinicC{7, 8, 9, 90, 90, 120};
constexpr Cell kMonoclinicA{7, 8, 9, 100, 90, 90};
constexpr Cell kOrthogonal{7, 8, 9, 90, 90, 90};
constexpr Cell kRhombohedral{5, 5, 5, 80, 80, 80};
constexpr Cell kHexagonal{5, 5, 9, 90, 90, 120};
constexpr Cell kCubic{10, 10, 10, 90, 90, 90};

// Compared as the whole output, line break included, so a second message or a changed word fails.
constexpr const char* kInversionWarning = "WARNING: assuming space group has the inversion operator\n";

TEST(FindSpaceGroup, NamesCellsAndMarksChooseTheSetting) {
    struct Case {
        std::string_view name;
        Cell cell;
        std::string_view label;
        std::string_view errors;
    };
    // A short name or number first matches a group's first row, and the cell may then move it.
    // "14" starts at the unique-axis-c row: gamma = 120 keeps it, beta = 105 moves it one row on,
    // and with both at 90 it goes two rows on to unique axis a. "P 21/c" matches the unique-axis-b
    // row directly, which no cell changes.
    const Case cases[] = {
        // the P 21/c family by short form; the setting-2 row keeps any proper cell
        {"P 21/c", kMonoclinicB, "P 1 2(1)/c 1", ""},
        {"P21/c", kMonoclinicC, "P 1 2(1)/c 1", ""},
        {"p21/c", kOrthogonal, "P 1 2(1)/c 1", ""},
        {"P2(1)/c", kMonoclinicA, "P 1 2(1)/c 1", ""},
        {"  P 1 21/c 1 ", kMonoclinicB, "P 1 2(1)/c 1", ""},  // full symbol, parentheses left out
        {"P 1 2(1)/c 1", kMonoclinicC, "P 1 2(1)/c 1", ""},   // full symbol: no setting choice
        // number 14: the three unique axes
        {"14", kMonoclinicB, "P 1 2(1)/c 1", ""},
        {"14", kMonoclinicC, "P 1 1 2(1)/b", ""},
        {"14", kMonoclinicA, "P 2(1)/a 1 1", ""},
        {"C2h(5)", kMonoclinicB, "P 1 2(1)/c 1", ""},
        {"15", kMonoclinicA, "A 2/a 1 1", ""},
        {"C2/c", kMonoclinicB, "C 1 2/c 1", ""},
        {"B2/b", kMonoclinicB, "C 1 2/c 1", ""},  // unique-axis-c name, unique-axis-b cell
        {"P2/m", kOrthogonal, "P 1 1 2/m", ""},   // no unique-axis-a row for group 10
        // numbers with a 0 in them
        {"10", kMonoclinicB, "P 1 2/m 1", ""},
        {"60", kOrthogonal, "P 2(1)/b 2/c 2(1)/n", ""},
        {"230", kCubic, "I 4(1)/a -3 2/d", ""},
        // R3 on both axes, whatever the axis mark says
        {"R3", kRhombohedral, "R 3 r", ""},
        {"R3", kHexagonal, "R 3", ""},
        {"R 3 r", kHexagonal, "R 3", ""},
        {"R -3", kRhombohedral, "R -3 r", ""},
        {"167", kRhombohedral, "R -3 2/c r", ""},
        // origin marks
        {"Fd3m", kCubic, "F 4(1)/d -3 2/m i", kInversionWarning},
        {"Fd3m -i", kCubic, "F 4(1)/d -3 2/m -i", ""},
        {"Fd3m i", kCubic, "F 4(1)/d -3 2/m i", ""},
        {"F 4(1)/d -3 2/m", kCubic, "F 4(1)/d -3 2/m i", kInversionWarning},
        {"48", kOrthogonal, "P 2/n 2/n 2/n i", kInversionWarning},
        // current notation's cubic bar
        {"F d -3 m", kCubic, "F 4(1)/d -3 2/m i", kInversionWarning},
        {"Pm-3m", kCubic, "P 4/m -3 2/m", ""},
        {"Ia-3d", kCubic, "I 4(1)/a -3 2/d", ""},
        {"P a -3", kCubic, "P 2(1)/a -3", ""},
        {"R-3", kHexagonal, "R -3", ""},   // not cubic: the bar stays
        {"P-3", kHexagonal, "P -3", ""},
        // other forms
        {"P1", kCubic, "P 1", ""},
        {"P1?", kCubic, "P 1", ""},
        {"P1<unknown>", kCubic, "P1<unknown>", ""},
        {"Oh(7) -i", kCubic, "F 4(1)/d -3 2/m -i", ""},
        {"P 21 21 21", kOrthogonal, "P 2(1) 2(1) 2(1)", ""},
        {"Pnma", kOrthogonal, "P 2(1)/n 2(1)/m 2(1)/a", ""},
        {"I1", kCubic, "I 1", ""},
        // no row: none and no message
        {"P 42/x", kCubic, "none", ""},
        {"", kCubic, "none", ""},
        {"P 21/n", kMonoclinicB, "none", ""},
        {"-P 2ybc", kMonoclinicB, "none", ""},  // a Hall symbol
    };
    for (const Case& c : cases) {
        const Lookup got = lookUp(c.name, c.cell);
        EXPECT_EQ(got.label, c.label) << "'" << c.name << "'";
        EXPECT_EQ(got.errors, c.errors) << "'" << c.name << "'";
    }
}

TEST(FindSpaceGroup, DegenerateCellGivesNoneWhenTheSettingIsChosen) {
    const Vec3 zero{0, 0, 0};
    const Vec3 nan{std::nan(""), 0, 0};
    // A zero length, a length just below a thousandth and a non-number must all be refused.
    // "P21/c" is a short name, so the lookup needs the cell's shape even though the matched row
    // would not change.
    for (const Vec3& bad : {zero, Vec3{0.0009, 0, 0}, nan}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(qx::findSpaceGroup("P21/c", bad, Vec3{0, 1, 0}, Vec3{0, 0, 1}).has_value());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to determine space group setting for 'P21/c'.\n");
    }
    // A full-symbol match of a row without a choice never looks at the cell.
    testing::internal::CaptureStderr();
    const auto row = qx::findSpaceGroup("P 1 2(1)/c 1", zero, zero, zero);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->setting, qx::kUniqueAxisB);
}

// The right-angle test decides from the cosine when it can: the same answers as the angle
// itself over cosines of every size, densely around the bound sin(0.01 degrees) either side of
// the cut-over points, and for a non-number.
TEST(IsRightAngleCosine, DecidesAsTheAngleDoes) {
    // A fixed start value gives the same sequence in every run, so a failure can be repeated.
    std::uint64_t state = 0x853C49E6748FEA9BULL;
    const auto unit = [&] {
        // Dropping 11 of 64 bits leaves 53, the precision of a double, so each value is exact and
        // lies in [0, 1).
        return static_cast<double>(qxtest::nextRandom(state) >> 11) * 0x1p-53;
    };
    // The quick test is held against the slow path through the angle. An ASSERT inside the lambda
    // leaves only the lambda; the loops go on and may report further cosines.
    const auto same = [](double c) {
        ASSERT_EQ(qx::isRightAngleCosine(c), qx::isRightAngle(qx::angleOfCosine(c))) << std::hexfloat << c;
    };
    // An angle 0.01 degrees away from 90 has a cosine of size sin(0.01 degrees), about 1.7453e-4.
    const double bound = std::sin(0.01 * M_PI / 180.0);
    for (int i = 0; i < 50000; ++i) {
        // Three scales: all cosines, those within 5e-4 of zero, and those within two millionths of
        // the bound relative to its size, with alternating sign.
        same(2 * unit() - 1);
        same((unit() - 0.5) * 1e-3);
        same(bound * (1 + (unit() - 0.5) * 4e-6) * (i % 2 == 0 ? 1 : -1));
    }
    int inside = 0;
    // The two literals lie just below and just above the bound, about 1e-10 away on either side,
    // and their negatives do the same for the other sign.
    for (const double start : {bound, -bound, 1.7453282e-4, 1.7453302e-4, -1.7453282e-4, -1.7453302e-4}) {
        double up = start, down = start;
        for (int k = 0; k < 2000; ++k) {
            same(up);
            same(down);
            inside += qx::isRightAngleCosine(up) ? 1 : 0;
            // Stepping to the neighbouring double leaves no value untested within 2000 steps
            // either way of each start.
            up = std::nextafter(up, 1.0);
            down = std::nextafter(down, -1.0);
        }
    }
    // Without this, two tests that both always said no would agree and pass.
    EXPECT_GT(inside, 0);
    same(std::nan(""));
    same(0.0);
    same(1.0);
    same(-1.0);
}

// The lookup compares each row's names as it reads them: the same labels and messages as
// building every compact name (the rule written out with strings here), for every name of
// every row, lower case and spaced out, with origin and axis marks, in cells of every setting
// and cells a hair inside and outside the right-angle tolerance.
std::string compactOf(std::string_view text, bool dropParentheses) {
    std::string out;
    for (const char c : text) {
        // "P 2(1)/c" becomes "P2(1)/c", or "P21/c" when parentheses are dropped too.
        if (c == ' ' || (dropParentheses && (c == '(' || c == ')'))) continue;
        out.push_back(c);
    }
    return out;
}
bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, hence the cast from a
        // possibly signed char.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// A second, plainer form of the lookup to compare with. It strips the marks from the name, takes
// the first row that matches, and then lets the cell or the origin mark move to a neighbouring
// row. It returns the expected message instead of writing it, so it can run while standard error
// is being captured.
Lookup lookUpByStrings(std::string_view name, const Cell& cell) {
    const Vectors v = vectorsOf(cell);
    const auto table = qx::spaceGroupTable();
    // The limit of 38 characters counts spaces, since it applies before they are removed. The
    // marks are then taken off from the end inwards: '?', a ":" choice, "i" or "-i", and last "r".
    std::string compact = compactOf(name.substr(0, std::min<std::size_t>(name.size(), 38)), false);
    if (!compact.empty() && compact.back() == '?') compact.pop_back();
    int origin = 0;  // 1 inversion, 2 other
    if (compact.size() >= 2 && compact[compact.size() - 2] == ':') {
        const char choice = static_cast<char>(std::toupper(static_cast<unsigned char>(compact.back())));
        if (choice == '1' || choice == '2' || choice == 'H' || choice == 'R') {
            compact.resize(compact.size() - 2);
            // The digits are crossed: choice "1" is the other origin (2 here) and choice "2" the
            // inversion centre (1 here). H and R are removed but choose nothing, because the cell
            // decides the axes.
            origin = choice == '1' ? 2 : choice == '2' ? 1 : 0;
        }
    }
    // Only a lower-case i is a mark. "Fd3m -i" is "Fd3m-i" by now; it loses the i, then the minus,
    // and ends as "Fd3m" with origin 2.
    if (origin == 0 && !compact.empty() && compact.back() == 'i') {
        compact.pop_back();
        origin = 1;
        if (!compact.empty() && compact.back() == '-') {
            compact.pop_back();
            origin = 2;
        }
    }
    if (!compact.empty() && compact.back() == 'r') compact.pop_back();
    // Made from the untouched name, with inner spaces and marks kept, for the exact comparison
    // with a full symbol below. A name of blanks only becomes empty.
    std::string trimmed(name);
    trimmed.erase(0, trimmed.find_first_not_of(' '));
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    std::string cubic;
    bool changed = false;
    // The name without a bar before a 3, for current cubic notation: "Fd-3m" becomes "Fd3m". It is
    // cleared when nothing was dropped, so that it adds no comparison of its own.
    for (std::size_t i = 0; i < compact.size(); ++i) {
        if (compact[i] == '-' && i + 1 < compact.size() && compact[i + 1] == '3') {
            changed = true;
            continue;
        }
        cubic.push_back(compact[i]);
    }
    if (!changed) cubic.clear();
    std::size_t h = 0;
    bool byShortForm = false, found = false;
    for (; table[h].number != -1; ++h) {
        const SpaceGroupRow& row = table[h];
        const std::string shortCompact = compactOf(row.shortSymbol, false), shortBare = compactOf(row.shortSymbol, true);
        // The form without the bar counts only from group 195, the first cubic one. Otherwise
        // "R-3" would match "R3", group 146, before its own row is reached.
        if (sameNoCase(compact, std::to_string(row.number)) || sameNoCase(compact, shortCompact) ||
            sameNoCase(compact, shortBare) || sameNoCase(compact, compactOf(row.schoenflies, false)) ||
            (row.number >= 195 && !cubic.empty() && (sameNoCase(cubic, shortCompact) || sameNoCase(cubic, shortBare)))) {
            // A short name never selects a unique-axis-a row directly, and the full symbol of that
            // row is not tried either. Such a row is reached by its full symbol or by the step of
            // two rows below.
            if (row.setting == qx::kUniqueAxisA) continue;
            byShortForm = found = true;
            break;
        }
        std::string bare;  // the full symbol without its parentheses
        for (const char c : row.fullSymbol) {
            if (c != '(' && c != ')') bare.push_back(c);
        }
        // The second comparison is stricter than the first: it needs the same letter case and
        // spacing, and allows only the parentheses to be missing, as in "P 1 21/c 1".
        if (sameNoCase(compact, compactOf(row.fullSymbol, false)) || (!name.empty() && trimmed == bare)) {
            found = true;
            break;
        }
    }
    if (!found) return {"none", ""};
    const int setting = table[h].setting;
    // A full symbol names its row, so the cell is not looked at. The exceptions are the first row
    // of an origin pair and of an axes pair, whose partner has the same full symbol.
    if (!byShortForm && setting != qx::kOriginInversion && setting != qx::kHexagonalAxes) {
        return {qx::spaceGroupLabel(table[h]), ""};
    }
    const auto shape = qx::cellShape(v.a, v.b, v.c);
    if (!shape) return {"none", "Unable to determine space group setting for '" + std::string(name) + "'.\n"};
    std::string errors;
    // A right gamma means the cell does not have c as its unique axis. Beta then decides for b,
    // and if it is right as well, the row two further on is taken if it is for unique axis a.
    // Group 10 has no such row, so "P2/m" in an orthogonal cell stays with unique axis c.
    if (setting == qx::kUniqueAxisC && qx::isRightAngle(shape->gamma)) {
        if (!qx::isRightAngle(shape->beta)) {
            ++h;
        } else if (table[h + 2].setting == qx::kUniqueAxisA) {
            h += 2;
        }
    } else if (setting == qx::kHexagonalAxes && qx::isRhombohedral(*shape)) {
        ++h;
    } else if (setting == qx::kOriginInversion) {
        // The warning appears only when the name had no origin mark; an explicit "i" gives the
        // same row silently.
        if (origin == 0) errors = kInversionWarning;
        if (origin == 2) ++h;
    }
    return {qx::spaceGroupLabel(table[h]), errors};
}

TEST(FindSpaceGroup, ComparingNamesAsReadMatchesBuildingThem) {
    const double hair = 1e-9;
    // Two cells have one angle 1e-9 degrees beyond the 0.01 tolerance, where a slightly different
    // right-angle test would pick another row. The last has a zero length, so it brings out the
    // message whenever a setting must be chosen.
    const Cell cells[] = {kMonoclinicB, kMonoclinicA, kRhombohedral, kHexagonal, {7, 8, 9, 90, 89.99 - hair, 90},
                          {7, 8, 9, 90, 90, 90.01 + hair}, {0, 8, 9, 90, 90, 90}};
    int compared = 0;
    for (const SpaceGroupRow& row : qx::spaceGroupTable()) {
        if (row.number == -1) break;
        std::vector<std::string> names = {std::to_string(row.number), std::string(row.shortSymbol),
                                          compactOf(row.shortSymbol, true), std::string(row.schoenflies),
                                          std::string(row.fullSymbol), compactOf(row.fullSymbol, true)};
        // The count is taken before the loop because the vector grows inside it. Four variants of
        // each of the six names give 30 names per row.
        for (std::size_t i = 0, n = names.size(); i < n; ++i) {
            std::string lower, spaced = " ";
            for (const char c : names[i]) {
                lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
                spaced += c;
                spaced += ' ';
            }
            names.push_back(lower);
            names.push_back(spaced);
            names.push_back(names[i] + " -i");
            names.push_back(names[i] + " r?");
        }
        for (const std::string& name : names) {
            std::string labels, expectedLabels, expectedErrors;
            // One capture covers all the cells of a name, so the messages are compared as one
            // joined text, in the order of the cells.
            testing::internal::CaptureStderr();
            for (const Cell& cell : cells) {
                const Vectors v = vectorsOf(cell);
                const auto row = qx::findSpaceGroup(name, v.a, v.b, v.c);
                labels += (row ? qx::spaceGroupLabel(*row) : "none") + "|";
                const Lookup expected = lookUpByStrings(name, cell);
                expectedLabels += expected.label + "|";
                expectedErrors += expected.errors;
                ++compared;
            }
            ASSERT_EQ(testing::internal::GetCapturedStderr(), expectedErrors) << "'" << name << "'";
            ASSERT_EQ(labels, expectedLabels) << "'" << name << "'";
        }
    }
    // Guards against a loop that ends early: 284 rows x 30 names x 7 cells is 59640 comparisons.
    EXPECT_GT(compared, 20000);
}

TEST(NearlyEqual, RelativeTolerance) {
    EXPECT_TRUE(qx::nearlyEqual(5.0, 5.0));
    // The tolerance is 0.0007 times the value times (1 + the sum of both), so it grows faster than
    // the values. For 5 and 5.04 it is about 0.0386, less than the difference of 0.04; for 80 and
    // 90 it is about 9.58, less than 10.
    EXPECT_TRUE(qx::nearlyEqual(5.0, 5.038));   // 0.0007 * 5 * 11.038 = 0.0386
    EXPECT_FALSE(qx::nearlyEqual(5.0, 5.04));
    EXPECT_TRUE(qx::nearlyEqual(80.0, 84.0));   // angles: 0.0007 * 80 * 165 = 9.24
    EXPECT_FALSE(qx::nearlyEqual(80.0, 90.0));
}

}  // namespace

// The memo of the last lookup gives what the lookup gives, message and all, whether the name
// and cell repeat the last ones or not: every row's names, each looked up twice running and
// then after another name or another cell.
TEST(SpaceGroupMemo, AgreesWithTheLookup) {
    const Cell cells[] = {kMonoclinicB, kMonoclinicA, kMonoclinicC, kRhombohedral, kHexagonal, kOrthogonal,
                          {0, 8, 9, 90, 90, 90}};
    // One memo serves the whole test, so each call meets whatever the previous name and cell left
    // in it.
    qx::SpaceGroupMemo memo;
    int compared = 0;
    for (const SpaceGroupRow& row : qx::spaceGroupTable()) {
        if (row.number == -1) break;
        const std::string names[] = {std::to_string(row.number), std::string(row.shortSymbol),
                                     std::string(row.schoenflies), std::string(row.fullSymbol),
                                     std::string(row.shortSymbol) + " -i", std::string(row.fullSymbol) + " r"};
        for (const std::string& name : names) {
            for (const Cell& cell : cells) {
                const Vectors v = vectorsOf(cell);
                // Taken before the capture below starts, because lookUp makes a capture of its
                // own.
                const Lookup expected = lookUp(name, cell);
                // The second round repeats name and cell exactly. It must write the warning or
                // error again, not just return the remembered row.
                for (int repeat = 0; repeat < 2; ++repeat) {
                    testing::internal::CaptureStderr();
                    const auto found = memo.find(name, v.a, v.b, v.c);
                    const std::string errors = testing::internal::GetCapturedStderr();
                    ASSERT_EQ(found ? qx::spaceGroupLabel(*found) : "none", expected.label) << name;
                    ASSERT_EQ(errors, expected.errors) << name;
                    ++compared;
                }
            }
        }
    }
    // The full loops make 284 x 6 x 7 x 2 = 23856 comparisons.
    EXPECT_GT(compared, 10000);
}

// The memo of the last cell gives cellVectors' vectors bit for bit, whether the six numbers
// repeat the last ones or differ (by the sign of a zero too).
TEST(CellVectorsMemo, AgreesWithCellVectors) {
    // The order is the test: a cell twice running, then changes of one or more numbers, an angle
    // 1e-7 away from 90 followed by exactly 90, and -0.0 followed by 0.0. A memo that compared its
    // key with == would take the last two for the same cell.
    const Cell cells[] = {kMonoclinicB, kMonoclinicB, kMonoclinicA, kRhombohedral, kHexagonal, kOrthogonal,
                          {7, 8, 9, 90, 90, 90.0000001}, {7, 8, 9, 90, 90, 90}, {-0.0, 8, 9, 90, 90, 90},
                          {0.0, 8, 9, 90, 90, 90}, {41.2, 52.3, 63.4, 90, 101.5, 90}, {41.2, 52.3, 63.4, 90, 101.5, 90}};
    qx::CellVectorsMemo memo;
    for (const Cell& cell : cells) {
        Vec3 a{}, b{}, c{}, ea{}, eb{}, ec{};
        memo.vectors(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma, a, b, c);
        qx::cellVectors(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma, ea, eb, ec);
        for (std::size_t k = 0; k < 3; ++k) {
            // Compared as bits because EXPECT_EQ on doubles holds -0.0 and 0.0 to be equal and
            // would miss a wrong sign.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a[k]), std::bit_cast<std::uint64_t>(ea[k]));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(b[k]), std::bit_cast<std::uint64_t>(eb[k]));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(c[k]), std::bit_cast<std::uint64_t>(ec[k]));
        }
    }
}
