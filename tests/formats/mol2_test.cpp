/*
 * Checks the mol2 reader at three levels: the functions that turn a type or a line into values,
 * whole texts through readStructures, and files through the host protocol with readAll. Most texts
 * come from one helper with a fixed layout, which the expected line numbers depend on. Larger
 * inputs are generated from fixed seeds, with the expected result worked out alongside by a
 * simpler route, so a failure can be repeated. A block cut short by another record is accepted,
 * while a file that ends before the declared counts are met gives -1.
 */
#include "formats/mol2.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "formats/failure_messages.hpp"
#include "formats/reader_support.hpp"
#include "support/test_support.hpp"

namespace {

using qxtest::readStructures;

std::string molecule(const std::string& name, const std::string& counts, const std::string& atoms, const std::string& bonds) {
    return "@<TRIPOS>MOLECULE\n" + name + "\n" + counts + "\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n" + atoms +
           "@<TRIPOS>BOND\n" + bonds;
}

TEST(Mol2Reader, PeerWrittenFileGivesTheWritersMolecules) {
    const auto refs = qxtest::readRef(qxtest::dataPath("mol2/peers.ref"));
    const auto o = readStructures(&qx::readMol2, qxtest::readFile(qxtest::dataPath("mol2/peers.mol2")));
    EXPECT_EQ(o.last, qx::kNoMoreStructures);
    ASSERT_EQ(o.structures.size(), refs.size());
    // Keeps the comparison from passing on two empty lists.
    ASSERT_GE(refs.size(), 24U);
    for (std::size_t k = 0; k < refs.size(); ++k) {
        EXPECT_EQ(o.structures[k].name, refs[k].name);
        qxtest::expectSameMolecule(o.structures[k].record, refs[k], 1e-4);
    }
}

// mol2 in, mol2 out, mol2 in again: the same molecules.
TEST(Mol2Reader, Mol2RoundTripThroughTheProtocolKeepsTheMolecules) {
    const std::string path = qxtest::dataPath("mol2/peers.mol2");
    const auto first = readStructures(&qx::readMol2, qxtest::readFile(path));
    // Mode 1002 makes the plug-in write mol2 text, which is joined and fed to the same reader once
    // more.
    const auto second = readStructures(&qx::readMol2, qxtest::joined(qxtest::readAll(path, 1002, 65536, 256, "")));
    ASSERT_EQ(second.structures.size(), first.structures.size());
    for (std::size_t k = 0; k < first.structures.size(); ++k) {
        const auto& a = first.structures[k].record;
        const auto& b = second.structures[k].record;
        EXPECT_EQ(second.structures[k].name, first.structures[k].name);
        EXPECT_EQ(a.atomicNumbers, b.atomicNumbers);
        // Coordinates are compared exactly, without a tolerance, so the written text must carry
        // enough digits to give back the same numbers.
        EXPECT_EQ(a.coordinates, b.coordinates);
        // The loop below indexes both bond lists with one counter, so a differing count has to
        // stop the test here.
        ASSERT_EQ(a.bondCount(), b.bondCount());
        for (std::size_t j = 0; j < a.bonds.size(); ++j) EXPECT_EQ(a.bonds[j].order, b.bonds[j].order);
    }
}

TEST(Mol2Reader, AtomTypes) {
    struct Case {
        const char* type;
        int z;
    };
    // What follows a dot does not affect the element: Cu.1 is copper and C.AR is carbon. Case does
    // matter for two-letter types: CA is calcium but ca carbon, Na sodium but na nitrogen. Hal
    // gives 105, while Db, the symbol with that atomic number, gives 0, as do unknown types, LP,
    // Du and the empty type.
    const Case cases[] = {
        {"C.ar", 6}, {"c.ar", 6}, {"C.AR", 6}, {"c.Ar", 6}, {"N.pl3", 7}, {"S.O2", 16}, {"", 0}, {"LP", 0},
        {"Du", 0},   {"Na", 11},  {"K", 19},   {"H", 1},     {"Cl", 17},   {"Hal", 105}, {"Cu.1", 29}, {"C.cat", 6},
        {"O.co2", 8}, {"Fe", 26}, {"Any", 0},  {"CA", 20},   {"Lr", 103},  {"Rf", 104},  {"Db", 0},    {"Xx", 0},
        // Lower-case force-field types have their real elements.
        {"ca", 6},   {"c3", 6},   {"hc", 1},   {"ha", 1},    {"ho", 1},    {"os", 8},    {"oh", 8},    {"no", 7},
        {"n3", 7},   {"na", 7},   {"cl", 17},  {"br", 35},   {"s6", 16},   {"p5", 15},
        // Deuterium and tritium.
        {"D", 1},    {"T", 1},    {"d", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(qx::mol2Element(c.type), c.z) << c.type;
}

// The reader's elements are mol2Element's of each atom's type, however the types of a molecule
// follow one another (the reader remembers the types it has met).
TEST(Mol2Reader, ElementsOfEveryTypeInAnyOrder) {
    // Neighbours that differ only in case, such as Cl and cl or CA and ca, are included because a
    // memory of types that ignored case would mix up CA and ca.
    const char* const types[] = {"C.ar", "c.ar", "C.3", "C.2", "C", "Cl", "cl", "ca", "CA", "c3", "H", "h1", "N.pl3",
                                 "n3", "D", "T", "Hal", "O.co2", "o", "LP", "Du", "Fe", "Any", "s6", "S.O2", "p5"};
    // The seed must not be zero: the shift and xor steps below would then return zero for ever and
    // pick the same type each time.
    std::uint64_t state = 0x853C49E6748FEA9BULL;
    std::string atoms;
    std::vector<int> expected;
    for (int i = 0; i < 400; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const char* type = types[state % std::size(types)];
        atoms += std::to_string(i + 1) + " A" + std::to_string(i) + " 0.5 -1.25 2 " + type + " 1 RES 0.1\n";
        // The expected element comes from mol2Element itself, so this test covers only the
        // reader's handling of types; the table is covered by the test above.
        expected.push_back(qx::mol2Element(type));
    }
    // The declared count has to equal the number of atom lines generated, here 400, since a larger
    // one would make the read fail at the end of the file.
    const auto o = readStructures(&qx::readMol2, molecule("types", "400 0", atoms, ""));
    ASSERT_EQ(o.structures.size(), 1u);
    EXPECT_EQ(o.structures[0].record.atomicNumbers, expected);
}

// An atom whose name an earlier atom of the molecule has (ignoring case) gets no label; over
// thousands of names, so that the set of names grows several times.
TEST(Mol2Reader, RepeatedNamesIgnoringCaseOverManyAtoms) {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    std::string atoms;
    std::set<std::string> seen;
    std::vector<std::string> expected;
    for (int i = 0; i < 5000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // 5000 atoms draw from 3000 numbers, so repeats are certain, and the next line varies the
        // case of the first letter so that some of them differ only in that.
        std::string name = "Ab" + std::to_string(state % 3000);
        if ((state >> 20) % 2 == 0) name[0] = 'a';
        if ((state >> 21) % 7 == 0) name = "AVeryLongAtomName" + std::to_string(state % 5);  // cut to 15 characters
        atoms += std::to_string(i + 1) + " " + name + " 0 0 0 C.3\n";
        // The name is cut before it is compared. The long names differ only in their last digit,
        // beyond character 15, so all of them become "AVeryLongAtomNa" and only the first keeps a
        // label.
        std::string key = name.substr(0, 15);
        // The cast is needed because tolower is undefined for negative values other than EOF,
        // which a signed char can hold.
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // insert reports true only for a key not yet in the set: the first atom keeps its name in
        // its own case, later ones expect an empty label.
        expected.push_back(seen.insert(key).second ? name.substr(0, 15) : std::string());
    }
    const auto o = readStructures(&qx::readMol2, molecule("names", "5000 0", atoms, ""));
    ASSERT_EQ(o.structures.size(), 1u);
    const qx::StructureRecord& r = o.structures[0].record;
    ASSERT_EQ(r.atomLabels.size(), expected.size());
    // An assertion that stops at the first difference, as one wrong decision about a repeat could
    // otherwise print thousands of lines.
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(r.atomLabels[i].view(), expected[i]) << i;
}

// The one-pass scan of the common atom and bond lines gives the general scan's fields, or
// declines the line; over lines of every kind of number, word and separator.
TEST(Mol2Reader, CommonLinesScanAsTheGeneralScanScansThem) {
    const char* const ids[] = {"1", "  12", "007", "-3", "+4", "x", "", "1.5", "99999999999999999999"};
    const char* const words[] = {"C1", "H", "N.ar", "", " ", "1"};
    const char* const numbers[] = {"-3.613400000", "5.158800000", "11.045", "0", "-0.0", ".5", "5.", "1e3", "+1.5",
                                   "nan", "-", "1.2.3", "1234567890123456", "0.1234567890123456", "12x", "7"};
    const char* const separators[] = {" ", "     ", "\t", " \t ", ""};
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    const auto pick = [&](std::size_t n) {
        return static_cast<std::size_t>(qxtest::nextRandom(state) % n);
    };
    // Half of the draws take one of the first entries of a table, which are the ordinary forms,
    // and the rest take any entry. Drawing evenly from whole tables would leave few lines in which
    // every field is ordinary, and the quick scan would seldom accept one.
    const auto part = [&](std::size_t n, std::size_t plain) { return pick(2) == 0 ? pick(plain) : pick(n); };
    int taken = 0;
    for (int i = 0; i < 60000; ++i) {
        std::string atom = std::string(separators[part(std::size(separators), 2)]) + ids[part(std::size(ids), 3)];
        atom += std::string(separators[part(std::size(separators), 2)]) + words[part(std::size(words), 3)];
        for (int k = 0; k < 3; ++k) atom += std::string(separators[part(std::size(separators), 2)]) + numbers[part(std::size(numbers), 4)];
        atom += std::string(separators[part(std::size(separators), 2)]) + words[part(std::size(words), 3)];
        if (pick(2) == 0) atom += " 1 RES 0.0000";
        qx::Mol2AtomFields fast;
        // Declining is always allowed, since only accepted lines are compared; accepting a line
        // and reading it differently from the general scan is what fails.
        if (qx::scanCommonMol2AtomLine(atom, fast)) {
            ++taken;
            const qx::Mol2AtomFields general = qx::scanMol2AtomLine(atom);
            ASSERT_EQ(fast.name, general.name) << atom;
            ASSERT_EQ(fast.type, general.type) << atom;
            for (const auto& [a, b] : {std::pair{fast.x, general.x}, {fast.y, general.y}, {fast.z, general.z}}) {
                // Comparing bytes is stricter than ==: it tells -0.0 from 0, and both are among
                // the numbers above.
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << atom;
            }
        }
        // A bond line is built from three ids and a type word, with the same mix of ordinary and
        // odd parts as the atom line.
        std::string bond;
        for (int k = 0; k < 3; ++k) bond += std::string(separators[part(std::size(separators), 2)]) + ids[part(std::size(ids), 3)];
        bond += std::string(separators[part(std::size(separators), 2)]) + words[part(std::size(words), 3)];
        qx::Mol2BondFields fastBond;
        if (qx::scanCommonMol2BondLine(bond, fastBond)) {
            const qx::Mol2BondFields general = qx::scanMol2BondLine(bond);
            ASSERT_EQ(fastBond.first, general.first) << bond;
            ASSERT_EQ(fastBond.second, general.second) << bond;
            ASSERT_EQ(fastBond.type, general.type) << bond;
        }
    }
    // A quick scan that declined everything would pass every comparison above, so at least 3001 of
    // the 60000 atom lines must have been accepted. Bond lines are not counted.
    EXPECT_GT(taken, 3000);
}

// D and T are hydrogen of mass 2 and 3; the charge column holds partial charges, which give no
// formal charge and leave the total at 0.
TEST(Mol2Reader, HydrogenIsotopesAndPartialCharges) {
    // The charges add up to 1.0 and H1 alone has 1.0000, so a reader that took the column for
    // formal charges would show it in the checks below.
    const std::string text = molecule("heavy water", "4 2",
                                      "1 O1 0 0 0 O.3 1 HOH -0.8340\n"
                                      "2 D1 0.9572 0 0 D 1 HOH 0.4170\n"
                                      "3 T1 -0.2400 0.9266 0 T 1 HOH 0.4170\n"
                                      "4 H1 0 0 3 H 1 HOH 1.0000\n",
                                      "1 1 2 1\n2 1 3 1\n");
    const auto o = readStructures(&qx::readMol2, text);
    ASSERT_EQ(o.structures.size(), 1U);
    const qx::StructureRecord& r = o.structures[0].record;
    EXPECT_EQ(r.atomicNumbers, (std::vector<int>{8, 1, 1, 1}));
    std::vector<int> isotopes;
    for (int i = 0; i < r.atomCount(); ++i) isotopes.push_back(r.isotope(i));
    // 0 means that no isotope is given, as for the oxygen and the plain H; D gives 2 and T gives
    // 3, though all three have atomic number 1.
    EXPECT_EQ(isotopes, (std::vector<int>{0, 2, 3, 0}));
    EXPECT_TRUE(r.formalCharges.empty());
    EXPECT_TRUE(r.radicals.empty());
    EXPECT_EQ(r.charge, 0);
    EXPECT_EQ(r.multiplicity, 1);
    // Without D or T nothing is allocated.
    const auto plain = readStructures(&qx::readMol2, molecule("water", "2 1", "1 O 0 0 0 O.3\n2 H 1 0 0 H 1 HOH 0.4\n", "1 1 2 1\n"));
    ASSERT_EQ(plain.structures.size(), 1U);
    EXPECT_FALSE(plain.structures[0].record.hasAtomProperties());
}

TEST(Mol2Reader, LabelsAndBonds) {
    const std::string text = molecule("  name with blanks   ", "5 7",
                                      "1 C1 0 0 0 C.3\n"
                                      "2 c1 1.5 0 0 C.3\n"  // the same name ignoring case: no label
                                      "3 AVeryLongAtomName 0 1.5 0 O.2\n"
                                      "4 N 0 0 1.5 N.ar\n"
                                      "5 H 1 1 1 H\n",
                                      "1 1 2 1\n2 1 3 2\n3 1 4 nc\n4 4 5 xyz\n5 2 4 ar\n6 3 4 am\n7 1 9 1\n");
    qxtest::QuietLog quiet;
    const auto o = readStructures(&qx::readMol2, text);
    ASSERT_EQ(o.structures.size(), 1U);
    // Blanks before the name are kept and those after it are dropped.
    EXPECT_EQ(o.structures[0].name, "  name with blanks");
    const qx::StructureRecord& r = o.structures[0].record;
    EXPECT_EQ(r.atomicNumbers, (std::vector<int>{6, 6, 8, 7, 1}));
    EXPECT_DOUBLE_EQ(r.coordinates[3][2], 1.5);
    ASSERT_EQ(r.atomLabels.size(), 5U);
    EXPECT_EQ(r.atomLabels[0].view(), "C1");
    EXPECT_EQ(r.atomLabels[1].view(), "");
    EXPECT_EQ(r.atomLabels[2].view(), "AVeryLongAtomNa");
    // "nc" is no bond, an unlisted type is single, a bond to atom 9 of 5 is dropped.
    std::vector<std::array<int, 3>> bonds;
    // The record counts atoms from 0, so the line "2 4 ar" becomes 1-3 with order 5, the value for
    // aromatic bonds. The type am gives order 1, like the unlisted xyz.
    for (const qx::Bond& b : r.bonds) bonds.push_back({b.first, b.second, b.order});
    EXPECT_EQ(bonds, (std::vector<std::array<int, 3>>{{0, 1, 1}, {0, 2, 2}, {3, 4, 1}, {1, 3, 5}, {2, 3, 1}}));
    // Only the bond to atom 9 is logged. The nc line is left out and the xyz line made single
    // without a note.
    EXPECT_EQ(quiet.lines().size(), 1U);
}

TEST(Mol2Reader, MoleculeBoundaries) {
    const std::string one = molecule("one", "1 0", "1 O 0 0 0 O.3\n", "");
    const std::string two = molecule("two", "2 1", "1 O 0 0 0 O.3\n2 H 1 0 0 H\n", "1 1 2 1\n");
    // The SUBSTRUCTURE record after the last molecule must not be taken for a third one or for a
    // failure.
    auto o = readStructures(&qx::readMol2, one + two + "@<TRIPOS>SUBSTRUCTURE\n1 RES 1\n");
    ASSERT_EQ(o.structures.size(), 2U);
    EXPECT_EQ(o.last, qx::kNoMoreStructures);
    EXPECT_EQ(o.structures[1].name, "two");
    EXPECT_EQ(o.structures[1].record.bondCount(), 1);

    // No BOND record, and counts larger than the blocks: the next molecule is not swallowed.
    const std::string noBonds = "@<TRIPOS>MOLECULE\nlone\n1 0\n\n@<TRIPOS>ATOM\n1 Na 0 0 0 Na\n";
    // Declares 5 atoms and 9 bonds but holds 2 and 1. The BOND record ends the atom block and the
    // next MOLECULE record ends the bond block, so the molecule is kept with what it has.
    const std::string overcounted = molecule("over", "5 9", "1 O 0 0 0 O.3\n2 H 1 0 0 H\n", "1 1 2 1\n");
    o = readStructures(&qx::readMol2, noBonds + overcounted + two);
    ASSERT_EQ(o.structures.size(), 3U);
    EXPECT_EQ(o.structures[0].record.atomicNumbers, std::vector<int>{11});
    EXPECT_EQ(o.structures[1].record.atomCount(), 2);
    EXPECT_EQ(o.structures[1].record.bondCount(), 1);
    EXPECT_EQ(o.structures[2].name, "two");

    // The file ends inside the atom block; a count of 10^9 allocates nothing for absent atoms.
    EXPECT_EQ(readStructures(&qx::readMol2, "@<TRIPOS>MOLECULE\nx\n1000000000 0\n@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n").last, -1);
    // Here one of three bonds is present and the file ends, with no record to close the block:
    // that is a failure, unlike the overcounted molecule above.
    EXPECT_EQ(readStructures(&qx::readMol2, molecule("b", "1 3", "1 C 0 0 0 C.3\n", "1 1 1 1\n")).last, -1);
    // Text without a MOLECULE record counts as a regular end and not as an error, just like the
    // empty text below.
    EXPECT_EQ(readStructures(&qx::readMol2, "no molecule here\n").last, qx::kNoMoreStructures);
    EXPECT_EQ(readStructures(&qx::readMol2, "").last, qx::kNoMoreStructures);
}

TEST(Mol2Reader, ReadThroughTheProtocol) {
    const std::string path = qxtest::writeTempFile(
        "two.mol2_", molecule("one", "1 0", "1 O 0 0 0 O.3\n", "") + molecule("two", "1 0", "1 N 0 0 0 N.3\n", ""));
    const auto r = qxtest::readAll(path, 2, 65536, 256, "");
    ASSERT_EQ(r.texts.size(), 2U);
    EXPECT_EQ(r.names[1], "two");
    // The text returned in mode 2 starts the atom line with the atomic number, 7 for the nitrogen,
    // followed by the x coordinate.
    EXPECT_NE(r.texts[1].find("\n 7   0.000000000"), std::string::npos);
    const auto bad = qxtest::readAll(qxtest::writeTempFile("cut.mol2_", "@<TRIPOS>MOLECULE\nx\n2 0\n@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n"), 2, 65536, 256, "");
    // The next check reads errors[0], so an empty list has to stop the test first.
    ASSERT_FALSE(bad.errors.empty());
    // Through the protocol the reader's message arrives behind a prefix that gives the result code
    // and the format.
    EXPECT_EQ(bad.errors[0],
              " Problem [-1] reading sybyl mol2 format: line 5: the file ends after 1 of the 2 atoms declared on line 3");
}

// Each failure names its reason and the line of the file, counted through the molecules before
// it (a MOLECULE line kept for the next molecule is counted once).
TEST(Mol2Reader, FailuresNameTheirLine) {
    const std::string good = molecule("one", "1 0", "1 O 0 0 0 O.3\n", "");  // 9 lines
    const std::string cutByNext = molecule("a", "1 2", "1 C 0 0 0 C.3\n", "");  // 9 lines, then the next MOLECULE
    const struct {
        std::string what;
        std::string text;
        std::string message;
    } cases[] = {
        {"the atom block ends early", "@<TRIPOS>MOLECULE\nx\n2 0\n@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n",
         "line 5: the file ends after 1 of the 2 atoms declared on line 3"},
        {"nothing after the ATOM record", "@<TRIPOS>MOLECULE\nx\n2 0\n@<TRIPOS>ATOM\n",
         "line 4: the file ends after 0 of the 2 atoms declared on line 3"},
        {"the bond block ends early", molecule("b", "1 3", "1 C 0 0 0 C.3\n", "1 1 1 1\n"),
         "line 10: the file ends after 1 of the 3 bonds declared on line 3"},
        {"no ATOM record", "@<TRIPOS>MOLECULE\nx\n2 0\nSMALL\n",
         "line 4: the file ends before the @<TRIPOS>ATOM record of the 2 atoms declared on line 3"},
        {"no BOND record", "@<TRIPOS>MOLECULE\nx\n1 1\n@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n\n",
         "line 6: the file ends before the @<TRIPOS>BOND record of the 1 bond declared on line 3"},
        {"the second molecule is cut", good + "@<TRIPOS>MOLECULE\ny\n3 0\n@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n",
         "line 14: the file ends after 1 of the 3 atoms declared on line 12"},
        {"after a molecule cut short by the next", cutByNext + "@<TRIPOS>MOLECULE\nb\n2 0\n@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n",
         "line 14: the file ends after 1 of the 2 atoms declared on line 12"},
        {"CRLF line ends", "@<TRIPOS>MOLECULE\r\nx\r\n2 0\r\n@<TRIPOS>ATOM\r\n1 C 0 0 0 C.3\r\n",
         "line 5: the file ends after 1 of the 2 atoms declared on line 3"},
        {"a peer-written file cut in its second molecule",
         qxtest::readFile(qxtest::dataPath("mol2/bad/second_molecule_cut.mol2")),
         "line 45: the file ends after 6 of the 11 atoms declared on line 35"},
    };
    for (const auto& c : cases) {
        const auto o = readStructures(&qx::readMol2, c.text);
        EXPECT_EQ(o.last, -1) << c.what;
        EXPECT_EQ(o.message, c.message) << c.what;
        qxtest::expectNamesALine(o.message, c.what);
    }
}

// A bond to an atom outside the molecule is skipped with a note of its line in the file.
TEST(Mol2Reader, SkippedBondsNameTheirLine) {
    // Has to exist before the read, because it collects the lines logged while it is alive.
    qxtest::QuietLog quiet;
    const std::string one = molecule("one", "1 0", "1 O 0 0 0 O.3\n", "");
    const auto o = readStructures(&qx::readMol2, one + molecule("two", "2 1", "1 O 0 0 0 O.3\n2 H 1 0 0 H\n", "1 1 7 1\n"));
    ASSERT_EQ(o.structures.size(), 2U);
    ASSERT_EQ(quiet.lines().size(), 1U);
    EXPECT_EQ(quiet.lines()[0], "mol2 molecule 2, line 20: bond 1-7 names an atom outside the 2 atoms: skipped\n");
}

}  // namespace
