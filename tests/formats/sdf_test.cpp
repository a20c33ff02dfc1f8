/*
 * Checks the SDF reader against molecules given as text, from fixture files written by another
 * program down to records of a few lines. Texts go through readStructures, which calls qx::readSdf
 * until it returns something other than success, and the tests compare the resulting records field
 * by field. Small builders lay out V2000 and V3000 records, so that a table of cases need only
 * state what differs from a plain molecule. QuietLog captures the reader's diagnostics, and many
 * cases check their number or exact wording, because a skipped entry must be reported as well as
 * ignored. The last test also sends fixtures through the writing side and reads the result again.
 */
#include "formats/sdf.hpp"

#include <gtest/gtest.h>

#include "formats/reader_support.hpp"
#include "support/test_support.hpp"

namespace {

using qxtest::readStructures;

// Ten lines, ending at "M  END" without the "$$$$" separator, so that tests can append data items
// or the separator themselves. Other tests depend on the exact length: the line count fixes the
// line numbers expected in diagnostics, and the three header lines take 22 characters (6 + 15 +
// 1), an offset used to cut them off.
constexpr const char* kWater =
    "water\n"
    "  program line\n"
    "\n"
    "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.1170 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.0000    0.7570   -0.4670 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.0000   -0.7570   -0.4670 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n"
    "  1  3  1  0\n"
    "M  END\n";

// Each .sdf fixture has a .ref file beside it that states the same molecules in plain form, in the
// same order, so structure k is compared with reference k.
TEST(SdfReader, PeerWrittenFilesGiveTheWritersMolecules) {
    for (const char* file : {"sdf/peers_v2000", "sdf/peers_v3000"}) {
        const auto refs = qxtest::readRef(qxtest::dataPath(std::string(file) + ".ref"));
        const auto o = readStructures(&qx::readSdf, qxtest::readFile(qxtest::dataPath(std::string(file) + ".sdf")));
        EXPECT_EQ(o.last, qx::kNoMoreStructures);
        ASSERT_EQ(o.structures.size(), refs.size()) << file;
        // readRef gives an empty list for a file it cannot open, and two empty lists would agree
        // in size. The lower bound keeps the test from passing without comparing a molecule.
        ASSERT_GE(refs.size(), 24U);
        for (std::size_t k = 0; k < refs.size(); ++k) {
            const auto& s = o.structures[k];
            EXPECT_EQ(s.name, refs[k].name);
            qxtest::expectSameMolecule(s.record, refs[k], 1e-4);
            std::string definitions;
            // The reference holds NAME=VALUE, while the record keeps all items in one string, each
            // indented by two blanks and ended by a line feed. Building the whole string also
            // checks the order of the items.
            for (const std::string& d : refs[k].data) definitions += "  " + d + "\n";
            EXPECT_EQ(s.record.cellDefinitions, definitions) << refs[k].name;
            EXPECT_EQ(s.record.comments, refs[k].name + "\nfrom SDF file: RDKit          3D\n");
            EXPECT_TRUE(s.record.keywords.empty());
            EXPECT_FALSE(s.record.hasLabels());
        }
    }
}

// The text stops after "M  END", so this also shows that the last record needs no "$$$$". Atom
// numbers in the file count from 1 and in the record from 0: the bond line "1 3 1" becomes first
// 0, second 2, order 1.
TEST(SdfReader, V2000Water) {
    const auto o = readStructures(&qx::readSdf, kWater);
    ASSERT_EQ(o.structures.size(), 1U);
    EXPECT_EQ(o.last, qx::kNoMoreStructures);
    const qx::StructureRecord& r = o.structures[0].record;
    EXPECT_EQ(r.atomicNumbers, (std::vector<int>{8, 1, 1}));
    EXPECT_DOUBLE_EQ(r.coordinates[2][1], -0.757);
    ASSERT_EQ(r.bondCount(), 2);
    EXPECT_EQ(r.bonds[1].first, 0);
    EXPECT_EQ(r.bonds[1].second, 2);
    EXPECT_EQ(r.bonds[1].order, 1);
    EXPECT_EQ(o.structures[0].name, "water");
    // The comments hold the first header line, then the second with a prefix and without its
    // leading blanks. The third header line is empty here and adds nothing.
    EXPECT_EQ(r.comments, "water\nfrom SDF file: program line\n");
    EXPECT_FALSE(r.hasAtomProperties());
    EXPECT_EQ(r.charge, 0);
    EXPECT_EQ(r.multiplicity, 1);
}

// One V2000 atom line: symbol, mass difference and charge code in their columns.
struct BlockAtom {
    const char* symbol;
    // An offset from the element's usual mass, not a mass: 1 on carbon gives isotope 13, and 0
    // means that no isotope is stated.
    int massDifference = 0;
    // Codes 1 to 3 and 5 to 7 stand for the charge 4 - code, so 1 is +3 and 7 is -3. Code 4 is a
    // doublet radical without charge, and 0 states nothing.
    int chargeCode = 0;
};

// Right-aligns a number in a fixed column: padded(12, 3) gives " 12". A number wider than the
// column is kept whole and would shift the columns after it. The size comparison comes first
// because the subtraction is unsigned and would wrap around.
std::string padded(int value, std::size_t width) {
    const std::string t = std::to_string(value);
    return std::string(t.size() < width ? width - t.size() : 0, ' ') + t;
}

std::string v2000Molecule(const std::vector<BlockAtom>& atoms, std::string_view propertyLines) {
    std::string text = "m\n\n\n" + padded(static_cast<int>(atoms.size()), 3) + "  0  0  0  0  0  0  0  0  0999 V2000\n";
    for (const BlockAtom& a : atoms) {
        std::string symbol = a.symbol;
        // The symbol field is three characters wide. Filling it up keeps the mass difference in
        // columns 35-36 and the charge code in columns 37-39, where a reader that goes by columns
        // looks for them.
        symbol.resize(3, ' ');
        text += "    0.0000    0.0000    0.0000 " + symbol + padded(a.massDifference, 2) + padded(a.chargeCode, 3) + "  0  0  0  0\n";
    }
    return text + std::string(propertyLines) + "M  END\n$$$$\n";
}

// One input and the properties expected from it. The V3000 test fills only the expected part, to
// share the comparison below.
struct PropertyCase {
    const char* what;
    std::vector<BlockAtom> atoms;
    const char* lines;                   // property lines before "M  END"
    std::vector<int> charges, isotopes, radicals;  // as stored: empty when no atom has one
    // The charge is the sum of the formal charges. The multiplicity is 1 plus the unpaired
    // electrons of all radicals, where code 1 (singlet) adds 0, code 2 (doublet) 1 and code 3
    // (triplet) 2.
    int charge, multiplicity;            // the native charge line
    std::size_t logged;                  // diagnostics
};

// Compares the stored properties only; the callers count the diagnostics, since the record does
// not hold them. The checks do not stop at the first difference, so a failing case shows all the
// fields that are wrong.
void expectProperties(const qx::StructureRecord& r, const PropertyCase& c) {
    EXPECT_EQ(r.formalCharges, c.charges) << c.what;
    EXPECT_EQ(r.isotopes, c.isotopes) << c.what;
    EXPECT_EQ(r.radicals, c.radicals) << c.what;
    EXPECT_EQ(r.charge, c.charge) << c.what;
    EXPECT_EQ(r.multiplicity, c.multiplicity) << c.what;
}

// The atom block's charge codes and mass differences, and the property lines, which replace
// them as MDL has it: any "M  CHG" or "M  RAD" line sets aside every charge and radical of the
// atom block, any "M  ISO" line every mass difference.
TEST(SdfReader, V2000ChargesIsotopesAndRadicals) {
    // Plain carbons for the cases in which only the property lines matter; whatever ends up in the
    // record must then come from those lines.
    const std::vector<BlockAtom> three = {{"C"}, {"C"}, {"C"}};
    // Masses are worked out as usual mass plus difference: Cl 35 + 2 = 37, Br 80 - 1 = 79.
    // Radicals 1, 2 and 3 together give 0 + 1 + 2 = 3 unpaired electrons, so multiplicity 4. A
    // list is empty when no atom has the property, which is why a charge of 0 expects {} and not
    // {0}. Entries that are out of range are dropped one by one with a diagnostic each, and the
    // good entries of the same line stay: of "1 1 40 -1" for three atoms, the charge +1 on atom 1
    // is kept.
    const PropertyCase cases[] = {
        {"charge codes 1..7", {{"C"}, {"C", 0, 1}, {"C", 0, 2}, {"C", 0, 3}, {"C", 0, 4}, {"C", 0, 5}, {"C", 0, 6}, {"C", 0, 7}}, "",
         {0, 3, 2, 1, 0, -1, -2, -3}, {}, {0, 0, 0, 0, 2, 0, 0, 0}, 0, 2, 0},
        {"mass differences from the periodic table's masses", {{"C", 1}, {"Cl", 2}, {"Br", -1}, {"H", 4}, {"N"}}, "",
         {}, {13, 37, 79, 5, 0}, {}, 0, 1, 0},
        {"M  CHG replaces the atom block's charges and radicals", {{"C", 0, 3}, {"C", 0, 4}, {"C"}}, "M  CHG  1   3  -1\n",
         {0, 0, -1}, {}, {}, -1, 1, 0},
        {"M  RAD replaces them too", {{"C", 0, 5}, {"C"}}, "M  RAD  1   2   3\n", {}, {}, {0, 3}, 0, 3, 0},
        {"an M  CHG of 0 leaves no charge", {{"N", 0, 3}}, "M  CHG  1   1   0\n", {}, {}, {}, 0, 1, 0},
        {"M  ISO replaces mass differences only", {{"C", 1, 5}, {"C", 2}}, "M  ISO  1   2  14\n", {-1, 0}, {0, 14}, {}, -1, 1, 0},
        {"charge, radical and isotope lines together", three, "M  CHG  2   1   1   3  -1\nM  RAD  1   2   2\nM  ISO  1   2  13\n",
         {1, 0, -1}, {0, 13, 0}, {0, 2, 0}, 0, 2, 0},
        {"more than 8 entries over two lines", std::vector<BlockAtom>(10, BlockAtom{"N"}),
         "M  CHG  8   1   1   2   1   3   1   4   1   5   1   6   1   7   1   8   1\nM  CHG  2   9  -1  10  -1\n",
         {1, 1, 1, 1, 1, 1, 1, 1, -1, -1}, {}, {}, 6, 1, 0},
        {"a later entry for the same atom wins", three, "M  CHG  1   1   1\nM  CHG  1   1  -2\n", {-2, 0, 0}, {}, {}, -2, 1, 0},
        {"singlet, doublet and triplet", three, "M  RAD  3   1   1   2   2   3   3\n", {}, {}, {1, 2, 3}, 0, 4, 0},
        {"an entry for an atom outside the molecule", three, "M  CHG  2   1   1  40  -1\nM  ISO  1   0  13\n", {1, 0, 0}, {}, {}, 1, 1, 2},
        {"values outside their ranges", three, "M  CHG  1   1  16\nM  ISO  1   2   0\nM  RAD  1   3   4\n", {}, {}, {}, 0, 1, 3},
        {"a count above the entries the line holds", three, "M  CHG  3   1   1   2  -1\n", {1, -1, 0}, {}, {}, 0, 1, 1},
        {"entries past the count are not read", three, "M  CHG  1   1   1   2  -1\n", {1, 0, 0}, {}, {}, 1, 1, 0},
        {"a line without a count", three, "M  CHG\nM  ISO  x\n", {}, {}, {}, 0, 1, 2},
        {"atom block codes outside their ranges", {{"C", 5}, {"C", 0, 8}, {"C", -4, -1}}, "", {}, {}, {}, 0, 1, 4},
        {"D and T are hydrogen isotopes", {{"D"}, {"T"}, {"H"}}, "", {}, {2, 3, 0}, {}, 0, 1, 0},
        {"an isotope line keeps D and T unless it names them", {{"D"}, {"T"}, {"C"}}, "M  ISO  2   2   2   3  13\n", {}, {2, 2, 13}, {}, 0, 1, 0},
    };
    for (const PropertyCase& c : cases) {
        // A new QuietLog in each round empties the shared list of captured lines, so the count at
        // the end belongs to this case alone.
        qxtest::QuietLog quiet;
        const auto o = readStructures(&qx::readSdf, v2000Molecule(c.atoms, c.lines));
        ASSERT_EQ(o.structures.size(), 1U) << c.what;
        const qx::StructureRecord& r = o.structures[0].record;
        ASSERT_EQ(r.atomCount(), static_cast<int>(c.atoms.size())) << c.what;
        expectProperties(r, c);
        EXPECT_EQ(quiet.lines().size(), c.logged) << c.what;
    }
}

TEST(SdfReader, PropertyEntriesOutsideTheMoleculeAreLoggedWithTheirLine) {
    qxtest::QuietLog quiet;
    std::vector<BlockAtom> atoms(12, BlockAtom{"C"});
    const auto o = readStructures(&qx::readSdf, v2000Molecule(atoms, "M  CHG  1  40   1\n"));
    ASSERT_EQ(o.structures.size(), 1U);
    EXPECT_FALSE(o.structures[0].record.hasAtomProperties());
    ASSERT_EQ(quiet.lines().size(), 1U);
    EXPECT_EQ(quiet.lines()[0], "SDF record 1, line 17: M  CHG entry for atom 40 of 12: skipped\n");
}

// The SDF reader ends a broken record where it can and notes what it skipped: each note names
// the record and the line of the file, counted through the records before it.
TEST(SdfReader, SkippedLinesNameTheirLineOfTheFile) {
    const std::string first = std::string(kWater) + "$$$$\n";  // 11 lines
    const struct {
        std::string what;
        std::string record;
        std::string note;
    } cases[] = {
        {"a bond to a missing atom", "b\n\n\n  1  1\n0 0 0 C 0\n  1  2  1\nM  END\n",
         "SDF record 2, line 17: bond 1-2 names an atom outside the 1 atoms: skipped\n"},
        {"a bond line without numbers", "b\n\n\n  1  1\n0 0 0 C 0\nx y\nM  END\n",
         "SDF record 2, line 17: bond line without three numbers: skipped\n"},
        {"a charge code out of range", "b\n\n\n  1  0\n    0.0000    0.0000    0.0000 C   0  9\nM  END\n",
         "SDF record 2, line 16: charge code 9 of atom 1: ignored\n"},
        {"a property entry for a missing atom", "b\n\n\n  1  0\n0 0 0 C 0\nM  ISO  1   5  13\nM  END\n",
         "SDF record 2, line 17: M  ISO entry for atom 5 of 1: skipped\n"},
        {"a V3000 key out of range, after a continued line",
         "b\n\n\n  0  0  0  0  0  0  0  0  0  0999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\n"
         "M  V30 1 C 0 0 0 0 -\nM  V30 CHG=99\nM  V30 END ATOM\nM  END\n",
         "SDF record 2, line 20: CHG=99 of atom 1: ignored\n"},
    };
    for (const auto& c : cases) {
        qxtest::QuietLog quiet;
        const auto o = readStructures(&qx::readSdf, first + c.record);
        EXPECT_EQ(o.structures.size(), 2U) << c.what;
        ASSERT_EQ(quiet.lines().size(), 1U) << c.what;
        EXPECT_EQ(quiet.lines()[0], c.note) << c.what;
    }
}

// Only the element is checked here: both symbols give atomic number 1. Their masses 2 and 3 are
// stored as isotopes, which the property cases cover.
TEST(SdfReader, DAndTAreHydrogen) {
    const auto o = readStructures(&qx::readSdf, v2000Molecule({{"D"}, {"T"}, {"C"}}, ""));
    ASSERT_EQ(o.structures.size(), 1U);
    EXPECT_EQ(o.structures[0].record.atomicNumbers, (std::vector<int>{1, 1, 6}));
}

// Numbers the atoms from 1 and puts each string behind its number, so a string starts with the
// symbol and may itself contain a line feed to form a continued line. The fourth line declares no
// atoms; the real number is on the COUNTS line. The text in after follows the closed CTAB block
// but still precedes "M  END", so it can hold property lines or a second atom block.
std::string v3000Molecule(const std::vector<std::string>& atomLines, std::string_view after) {
    std::string text = "v3\n\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS ";
    text += std::to_string(atomLines.size()) + " 0 0 0 0\nM  V30 BEGIN ATOM\n";
    for (std::size_t i = 0; i < atomLines.size(); ++i) text += "M  V30 " + std::to_string(i + 1) + " " + atomLines[i] + "\n";
    return text + "M  V30 END ATOM\nM  V30 END CTAB\n" + std::string(after) + "M  END\n$$$$\n";
}

// V3000 atom lines carry CHG=, RAD= and MASS= (an absolute mass) after the atom map.
TEST(SdfReader, V3000ChargesIsotopesAndRadicals) {
    struct Case {
        const char* what;
        std::vector<std::string> atoms;
        const char* after;  // lines between "M  V30 END CTAB" and "M  END"
        std::vector<int> charges, isotopes, radicals;
        int charge, multiplicity;
        std::size_t logged;
    };
    // Keys count only as words of their own: CHG=1 inside parentheses or MASS=13 inside quotes
    // must stay unread and unreported. Five diagnostics are expected for the bad values because
    // each key is judged alone: x, 13.5, 7, 16 and 0. In the last case the "M  CHG" line sets
    // aside both CHG=1 and RAD=2 of the nitrogen, while MASS=17 stays, since no "M  ISO" line is
    // present.
    const Case cases[] = {
        {"each key", {"N 0 0 0 0 CHG=1", "C 0 0 0 0 RAD=2", "C 0 0 0 0 MASS=13", "O 0 0 0 0"}, "", {1, 0, 0, 0}, {0, 0, 13, 0},
         {0, 2, 0, 0}, 1, 2, 0},
        {"keys among others, in any order and case", {"O 0 0 0 0 VAL=1 mass=18 Chg=-1", "C 0 0 0 0 CFG=2 RAD=3 CHG=-2"}, "",
         {-1, -2}, {18, 0}, {0, 3}, -3, 3, 0},
        {"an atom line without its atom map", {"N 0 0 0 CHG=1"}, "", {1}, {}, {}, 1, 1, 0},
        {"a line continued with \"-\"", {"N 0 0 0 0 -\nM  V30 CHG=1 MASS=15"}, "", {1}, {15}, {}, 1, 1, 0},
        {"no key inside a list or a quoted text", {"C 0 0 0 0 RGROUPS=(2 CHG=1 RAD=2) ATTCHPT=1", "C 0 0 0 0 ALIAS=\"a MASS=13\""}, "",
         {}, {}, {}, 0, 1, 0},
        {"values that are no whole number in range", {"C 0 0 0 0 CHG=x MASS=13.5", "C 0 0 0 0 RAD=7 CHG=16 MASS=0"}, "", {}, {}, {}, 0,
         1, 5},
        {"D and T", {"D 0 0 0 0", "T 0 0 0 0 CHG=1"}, "", {0, 1}, {2, 3}, {}, 1, 1, 0},
        {"a property line replaces the keys", {"N 0 0 0 0 CHG=1 RAD=2", "O 0 0 0 0 MASS=17"}, "M  CHG  1   2  -1\n", {0, -1}, {0, 17},
         {}, -1, 1, 0},
    };
    for (const Case& c : cases) {
        qxtest::QuietLog quiet;
        const auto o = readStructures(&qx::readSdf, v3000Molecule(c.atoms, c.after));
        ASSERT_EQ(o.structures.size(), 1U) << c.what;
        const qx::StructureRecord& r = o.structures[0].record;
        ASSERT_EQ(r.atomCount(), static_cast<int>(c.atoms.size())) << c.what;
        // The atoms and lines of the case stay empty, as expectProperties does not look at them.
        expectProperties(r, {c.what, {}, "", c.charges, c.isotopes, c.radicals, c.charge, c.multiplicity, c.logged});
        EXPECT_EQ(quiet.lines().size(), c.logged) << c.what;
    }
    // A second COUNTS line starts the atoms over, and their properties with them.
    const auto o = readStructures(&qx::readSdf, v3000Molecule({"N 0 0 0 0 CHG=1"}, "M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 END ATOM\n"));
    // The first block gives a nitrogen with charge +1. After the second COUNTS line only the
    // carbon may remain; a charge left over would be attached to the wrong atom.
    ASSERT_EQ(o.structures.size(), 1U);
    EXPECT_EQ(o.structures[0].record.atomicNumbers, std::vector<int>{6});
    EXPECT_FALSE(o.structures[0].record.hasAtomProperties());
    EXPECT_EQ(o.structures[0].record.charge, 0);
}

// The MDL columns: atom numbers above 99 touch in a bond line, coordinates can touch too.
TEST(SdfReader, V2000LinesAreReadByTheirColumns) {
    std::string text = "many\n\n\n120  2  0  0  0  0  0  0  0  0999 V2000\n";
    // Each coordinate fills its ten columns completely, so no blank separates the numbers and
    // splitting at blanks would see a single word.
    for (int i = 0; i < 120; ++i) text += "-1234.5678-2345.6789-3456.7891 Cl  0  0  0  0  0  0\n";
    // Three columns per number: "110115  4" is atoms 110 and 115 with type 4, stored as 109 and
    // 114, and "  1120  8" is atoms 1 and 120 with type 8, stored as 0 and 119.
    text += "110115  4  0\n  1120  8  0\nM  END\n$$$$\n";
    // Free-format lines of a hand-made file.
    text += "free\n\n\n  2  1\n1.5 -2.5 3.5 C\n0 0 0 N\n1 2 2\nM  END\n";
    const auto o = readStructures(&qx::readSdf, text);
    ASSERT_EQ(o.structures.size(), 2U);
    const qx::StructureRecord& r = o.structures[0].record;
    ASSERT_EQ(r.atomCount(), 120);
    EXPECT_EQ(r.atomicNumbers[119], 17);
    EXPECT_DOUBLE_EQ(r.coordinates[119][0], -1234.5678);
    EXPECT_DOUBLE_EQ(r.coordinates[119][1], -2345.6789);
    EXPECT_DOUBLE_EQ(r.coordinates[119][2], -3456.7891);
    ASSERT_EQ(r.bondCount(), 2);
    // MDL type 4 (aromatic) is code 5, the query type 8 code 4.
    EXPECT_EQ(r.bonds[0].first, 109);
    EXPECT_EQ(r.bonds[0].second, 114);
    EXPECT_EQ(r.bonds[0].order, 5);
    EXPECT_EQ(r.bonds[1].first, 0);
    EXPECT_EQ(r.bonds[1].second, 119);
    EXPECT_EQ(r.bonds[1].order, 4);
    // The second record has lines that do not fit the columns, so the reader has to fall back to
    // words separated by blanks. It follows a record read by columns, which shows that the choice
    // does not carry over.
    const qx::StructureRecord& f = o.structures[1].record;
    EXPECT_EQ(f.atomicNumbers, (std::vector<int>{6, 7}));
    EXPECT_DOUBLE_EQ(f.coordinates[0][1], -2.5);
    ASSERT_EQ(f.bondCount(), 1);
    EXPECT_EQ(f.bonds[0].order, 2);
}

TEST(SdfReader, V3000Block) {
    // The atom indices 10, 20 and 30 are labels, not positions: bonds must be translated through
    // them to 0, 1 and 2. The "-" of the second atom line is followed by blanks and must still
    // continue the line, or its z coordinate -0.467 would be lost.
    const char* text =
        "v3\n  x\n\n  0  0  0     0  0            999 V3000\n"
        "M  V30 BEGIN CTAB\n"
        "M  V30 COUNTS 3 3 0 0 0\n"
        "M  V30 BEGIN ATOM\n"
        "M  V30 10 O 0 0 0.117 0\n"
        "M  V30 20 H 0 0.757 -  \n"
        "M  V30 -0.467 0\n"  // a line ending in "-" continues on the next one
        "M  V30 30 H 0 -0.757 -0.467 0\n"
        "M  V30 END ATOM\n"
        "M  V30 BEGIN BOND\n"
        "M  V30 1 1 10 20\n"
        "M  V30 2 4 10 30\n"
        "M  V30 3 1 10 99\n"  // no atom has index 99
        "M  V30 END BOND\n"
        "M  V30 END CTAB\n"
        "M  END\n$$$$\n";
    qxtest::QuietLog quiet;
    const auto o = readStructures(&qx::readSdf, text);
    ASSERT_EQ(o.structures.size(), 1U);
    const qx::StructureRecord& r = o.structures[0].record;
    EXPECT_EQ(r.atomicNumbers, (std::vector<int>{8, 1, 1}));
    EXPECT_DOUBLE_EQ(r.coordinates[1][2], -0.467);
    ASSERT_EQ(r.bondCount(), 2);
    EXPECT_EQ(r.bonds[0].first, 0);
    EXPECT_EQ(r.bonds[0].second, 1);
    EXPECT_EQ(r.bonds[1].second, 2);
    EXPECT_EQ(r.bonds[1].order, 5);
    // The single diagnostic belongs to the bond to index 99; the two bonds before it are kept.
    EXPECT_EQ(quiet.lines().size(), 1U);
}

TEST(SdfReader, DataItems) {
    struct Case {
        const char* items;
        const char* definitions;
    };
    // The name is taken from the last pair of angle brackets, or from a DT number when there are
    // none; an unclosed bracket gives no item. Only the first word of the first value line is
    // kept, so "12.5 kcal/mol" becomes 12.5. An item without a value is left out and must not take
    // the next header as its value.
    const Case cases[] = {
        {"> <MW>\n18.015\n\n", "  MW=18.015\n"},
        {">  <E>  (1)\n12.5 kcal/mol\nsecond line\n\n", "  E=12.5\n"},
        {"> 25 DT13\n7\n\n", "  DT13=7\n"},
        {"> <A> <B>\n1\n\n", "  B=1\n"},
        {"> <A\n1\n\n", ""},
        {"> <EMPTY>\n\n> <X>\n2\n\n", "  X=2\n"},
        {"> <LAST>\nkept\n", "  LAST=kept\n"},  // the blank line before "$$$$" is missing
    };
    for (const Case& c : cases) {
        const std::string text = std::string(kWater) + c.items + "$$$$\n";
        const auto o = readStructures(&qx::readSdf, text);
        ASSERT_EQ(o.structures.size(), 1U) << c.items;
        EXPECT_EQ(o.structures[0].record.cellDefinitions, c.definitions) << c.items;
    }
}

// kWater + 22 skips the three header lines of the water text and starts at its counts line, so the
// first record gets the header written here instead.
TEST(SdfReader, HeaderLinesAndRecordBoundaries) {
    // A blank first line gives an empty name; an empty second line no "from SDF file" note.
    auto o = readStructures(&qx::readSdf, std::string("\n\ncomment\n") + (kWater + 22) + "$$$$\n" + kWater + "$$$$\n\n");
    ASSERT_EQ(o.structures.size(), 2U);  // the empty line after the last "$$$$" is no molecule
    EXPECT_EQ(o.last, qx::kNoMoreStructures);
    EXPECT_EQ(o.structures[0].name, "");
    // The empty name still gives its line feed, the empty second line gives nothing, and the third
    // line follows as it stands.
    EXPECT_EQ(o.structures[0].record.comments, "\ncomment\n");
    EXPECT_EQ(o.structures[0].record.atomCount(), 3);
    EXPECT_EQ(o.structures[1].name, "water");
    EXPECT_EQ(readStructures(&qx::readSdf, "").last, qx::kNoMoreStructures);
}

// Declared counts are only upper bounds: nothing is allocated for atoms the file does not hold,
// blocks cut short end at "M  END" or "$$$$", and a bond to an atom outside the molecule is
// dropped.
TEST(SdfReader, HostileCountsAndBonds) {
    // One log covers all three texts below, so the count at the end also shows that the first two,
    // which merely declare too much, cause no diagnostics.
    qxtest::QuietLog quiet;
    // The first record declares far more than its one atom line, and reading must stop at "M  END"
    // without taking lines of the next record. The second has neither "M  END" nor "$$$$" and ends
    // with the text.
    auto o = readStructures(&qx::readSdf, "big\n\n\n999999  0\n    0.0000    0.0000    0.0000 C   0  0\nM  END\n$$$$\nnext\n\n\n  1  0\n    1.0000    0.0000    0.0000 N   0\n");
    ASSERT_EQ(o.structures.size(), 2U);
    EXPECT_EQ(o.structures[0].record.atomCount(), 1);
    EXPECT_EQ(o.structures[1].name, "next");
    EXPECT_EQ(o.structures[1].record.atomicNumbers, std::vector<int>{7});

    o = readStructures(&qx::readSdf, "v3\n\n\n  0  0  0  0  0  0  0  0  0  0999 V3000\nM  V30 COUNTS 2000000000 2000000000\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0\nM  V30 END ATOM\nM  END\n");
    ASSERT_EQ(o.structures.size(), 1U);
    EXPECT_EQ(o.structures[0].record.atomCount(), 1);

    // Of the four bonds, 1-0, 1-3 and -1-2 name atoms outside 1 to 2 and are dropped with one
    // diagnostic each. Only 2-1 with order 2 is left.
    o = readStructures(&qx::readSdf, "b\n\n\n  2  4\n0 0 0 C\n1 0 0 C\n  1  0  1\n  1  3  1\n -1  2  1\n  2  1  2\nM  END\n");
    ASSERT_EQ(o.structures.size(), 1U);
    ASSERT_EQ(o.structures[0].record.bondCount(), 1);
    EXPECT_EQ(o.structures[0].record.bonds[0].order, 2);
    EXPECT_EQ(quiet.lines().size(), 3U);
}

// SDF in, SDF out, SDF in again: the same molecules (aromatic bonds stay aromatic), with the
// same formal charges, isotopes and radicals, each of them absent or covering every atom.
TEST(SdfReader, SdfRoundTripThroughTheProtocolKeepsTheMolecules) {
    // The reader keeps the first 60 characters of a data value's line and the SDF text puts a
    // blank before the value, so the SMILES items of the charged fixtures, some longer than 59
    // characters, come back shorter; their data items are not compared.
    struct File {
        const char* name;
        // Whether the data items survive the round trip and can be compared.
        bool sameData;
    };
    for (const auto [file, sameData] : {File{"sdf/peers_v2000.sdf", true}, File{"sdf/peers_v3000.sdf", true},
                                        File{"sdf/charged_v2000.sdf", false}, File{"sdf/charged_v3000.sdf", false}}) {
        const std::string path = qxtest::dataPath(file);
        const auto first = readStructures(&qx::readSdf, qxtest::readFile(path));
        // The same file is read through the protocol and comes back as one SDF text for each
        // structure.
        const auto out = qxtest::readAll(path, 2010, 65536, 256, "");
        ASSERT_EQ(out.texts.size(), first.structures.size()) << file;
        std::string again;
        // The separator is added here so that the joined texts form one file with a boundary after
        // each record.
        for (const std::string& t : out.texts) again += t + "$$$$\n";
        const auto second = readStructures(&qx::readSdf, again);
        ASSERT_EQ(second.structures.size(), first.structures.size()) << file;
        for (std::size_t k = 0; k < first.structures.size(); ++k) {
            const auto& a = first.structures[k].record;
            const auto& b = second.structures[k].record;
            EXPECT_EQ(second.structures[k].name, first.structures[k].name);
            EXPECT_EQ(a.atomicNumbers, b.atomicNumbers);
            ASSERT_EQ(a.coordinates.size(), b.coordinates.size());
            for (std::size_t i = 0; i < a.coordinates.size(); ++i) {
                // Rounding to four decimals moves a coordinate by at most 0.00005; the small
                // excess allows for floating-point error.
                for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(a.coordinates[i][c], b.coordinates[i][c], 5.1e-5);  // 4 decimals
            }
            ASSERT_EQ(a.bondCount(), b.bondCount());
            for (int j = 0; j < a.bondCount(); ++j) {
                EXPECT_EQ(a.bonds[static_cast<std::size_t>(j)].order, b.bonds[static_cast<std::size_t>(j)].order);
            }
            if (sameData) {
                EXPECT_EQ(a.cellDefinitions, b.cellDefinitions);
            }
            // The three lists have the same type, so pointers to members let one loop check them
            // all. A list must be empty or as long as the atom list, because its entries are
            // matched to atoms by position.
            for (const auto property : {&qx::StructureRecord::formalCharges, &qx::StructureRecord::isotopes, &qx::StructureRecord::radicals}) {
                EXPECT_EQ(a.*property, b.*property) << file << " " << first.structures[k].name;
                EXPECT_TRUE((a.*property).empty() || (a.*property).size() == a.atomicNumbers.size());
            }
            EXPECT_EQ(a.charge, b.charge);
            EXPECT_EQ(a.multiplicity, b.multiplicity);
        }
    }
    qx::StructureRecord aromatic;
    const auto o = readStructures(&qx::readSdf, "a\n\n\n  2  1\n0 0 0 C\n1 0 0 C\n  1  2  4\nM  END\n");
    ASSERT_EQ(o.structures.size(), 1U);
    // The loop above only compares two readings with each other, so a wrong code given by both
    // would go unnoticed. This pins the value itself: type 4 in the file is order 5 in the record.
    EXPECT_EQ(o.structures[0].record.bonds[0].order, 5);
}

}  // namespace
