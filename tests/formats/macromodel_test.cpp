/*
 * Runs the MacroModel reader over a peer-written fixture and over small texts put together from
 * generated atom lines. Each text goes through readStructures, which hands back the structures
 * read, the result of the last call and its message. The tests pin down which atom of a pair
 * supplies the bond, how names and types give elements, where one structure ends and the next
 * begins, and which line a failure names. Result -1 stands for a file that ends too early,
 * kNoMoreStructures for a regular end.
 */
#include "formats/macromodel.hpp"

#include <gtest/gtest.h>

#include "formats/failure_messages.hpp"
#include "formats/reader_support.hpp"
#include "support/test_support.hpp"

namespace {

using qxtest::readStructures;

// An atom line: type, six connection pairs, x y z, then a word, an integer, two numbers, a word
// and the atom name.
std::string atom(int type, std::vector<std::pair<int, int>> partners, double x, const std::string& name) {
    std::string line = std::to_string(type);
    // An atom line has six connection pairs whatever the number of partners, so missing ones are
    // filled with 0 0, which the reader takes as the end of the list.
    partners.resize(6, {0, 0});
    for (const auto& [k, o] : partners) line += "     " + std::to_string(k) + " " + std::to_string(o);
    line += "   " + std::to_string(x) + "  0.5 -0.25  A 0 0.0 0.0 X " + name + "\n";
    return line;
}

TEST(MacroModelReader, PeerWrittenFileGivesTheWritersMolecules) {
    // The writer leaves out the atom names: elements come from the atom types.
    const auto refs = qxtest::readRef(qxtest::dataPath("mmd/peers.ref"));
    const auto o = readStructures(&qx::readMacroModel, qxtest::readFile(qxtest::dataPath("mmd/peers.mmd")));
    EXPECT_EQ(o.last, qx::kNoMoreStructures);
    ASSERT_EQ(o.structures.size(), refs.size());
    // Without a lower limit, an empty reference list and an empty result would agree and the test
    // would check nothing.
    ASSERT_GE(refs.size(), 24U);
    for (std::size_t k = 0; k < refs.size(); ++k) qxtest::expectSameMolecule(o.structures[k].record, refs[k], 1e-4);
}

TEST(MacroModelReader, BondsComeFromTheLowerNumberedAtom) {
    // Partners are numbered from 1 here and from 0 in the record. Atom 1 gives 0-1 of order 2 and
    // 0-2 of order 1, atom 2 gives 1-3 of order 3; atom 3 stops at its 0 before reaching atom 4.
    const std::string text = "  4 [first name, energy]\n" + atom(3, {{2, 2}, {3, 1}}, 0, "C1") +
                             atom(3, {{1, 1}, {4, 3}}, 1, "CL2") +  // lists atom 1 again: no second bond
                             atom(41, {{1, 1}, {0, 0}, {4, 1}}, 2, "HB3") +  // a 0 ends the list
                             atom(15, {{2, 3}, {9, 1}}, 3, "1H");  // atom 9 of 4: dropped
    qxtest::QuietLog quiet;
    const auto o = readStructures(&qx::readMacroModel, text);
    ASSERT_EQ(o.structures.size(), 1U);
    // The name is the bracketed text up to the comma.
    EXPECT_EQ(o.structures[0].name, "first name");
    const qx::StructureRecord& r = o.structures[0].record;
    // Atoms 1 and 2 have the same type 3, yet give carbon and chlorine: when a name is present it
    // decides. "1H" begins with a digit and gives 0.
    EXPECT_EQ(r.atomicNumbers, (std::vector<int>{6, 17, 1, 0}));
    EXPECT_DOUBLE_EQ(r.coordinates[1][0], 1.0);
    EXPECT_DOUBLE_EQ(r.coordinates[1][2], -0.25);
    EXPECT_EQ(r.atomLabels[1].view(), "CL2");
    std::vector<std::array<int, 3>> bonds;
    for (const qx::Bond& b : r.bonds) bonds.push_back({b.first, b.second, b.order});
    EXPECT_EQ(bonds, (std::vector<std::array<int, 3>>{{0, 1, 2}, {0, 2, 1}, {1, 3, 3}}));
    ASSERT_EQ(quiet.lines().size(), 1U);
    EXPECT_EQ(quiet.lines()[0], "MacroModel structure 1, line 5, atom 4: bond to atom 9 of 4 skipped\n");
}

TEST(MacroModelReader, ElementsFromAtomNames) {
    struct Case {
        const char* name;
        int z;
    };
    // A name starting with H is hydrogen even where the letters spell another element, as in HG,
    // whereas CA is calcium and not an alpha carbon. CAR matches no element and gives 0.
    const Case cases[] = {{"H1", 1}, {"HA", 1}, {"HG", 1}, {"N", 7}, {"1H", 0}, {"C1", 6}, {"CL2", 17}, {"CA", 20}, {"Br", 35}, {"CAR", 0}};
    for (const Case& c : cases) {
        const auto o = readStructures(&qx::readMacroModel, "1\n" + atom(3, {}, 0, c.name), 1);
        ASSERT_EQ(o.structures.size(), 1U);
        EXPECT_EQ(o.structures[0].record.atomicNumbers[0], c.z) << c.name;
    }
    // The type table is tested directly, since the atoms above all carry names; a type without an
    // element, such as 61, gives 0.
    EXPECT_EQ(qx::macroModelTypeElement(2), 6);
    EXPECT_EQ(qx::macroModelTypeElement(26), 7);
    EXPECT_EQ(qx::macroModelTypeElement(16), 8);
    EXPECT_EQ(qx::macroModelTypeElement(57), 17);
    EXPECT_EQ(qx::macroModelTypeElement(61), 0);
}

TEST(MacroModelReader, StructureBoundaries) {
    const std::string one = "1 [a, b]\n" + atom(3, {}, 0, "C");
    auto o = readStructures(&qx::readMacroModel, one + "  0 no atoms\n" + one + "\n\n");
    ASSERT_EQ(o.structures.size(), 3U);  // the blank lines at the end are no header
    EXPECT_EQ(o.last, qx::kNoMoreStructures);
    EXPECT_EQ(o.structures[0].name, "a");
    // The header "0 no atoms" has no brackets, so its words are not taken as a name, and the count
    // of 0 still yields a structure.
    EXPECT_EQ(o.structures[1].name, "");
    EXPECT_EQ(o.structures[1].record.atomCount(), 0);
    EXPECT_EQ(o.structures[2].record.atomCount(), 1);
    // The file ends inside the atom lines; a count of 10^9 allocates nothing for absent atoms.
    EXPECT_EQ(readStructures(&qx::readMacroModel, "1000000000 [big]\n" + atom(3, {{2, 1}}, 0, "C")).last, -1);
    EXPECT_EQ(readStructures(&qx::readMacroModel, "").last, qx::kNoMoreStructures);
}

// Each failure names its reason and the line of the file, counted through the structures and
// blank lines before it.
TEST(MacroModelReader, FailuresNameTheirLine) {
    const std::string one = "  1 [a]\n" + atom(3, {}, 0, "C");
    const struct {
        std::string what;
        std::string text;
        std::string message;
    } cases[] = {
        {"a header alone", "  2 [x]\n", "line 1: the file ends after 0 of the 2 atoms declared on line 1"},
        {"a huge count", "1000000000 [big]\n" + atom(3, {{2, 1}}, 0, "C"),
         "line 2: the file ends after 1 of the 1000000000 atoms declared on line 1"},
        {"blank lines before the header", "\n  \n  2 [x]\n" + atom(3, {}, 0, "C"),
         "line 4: the file ends after 1 of the 2 atoms declared on line 3"},
        {"the second structure is cut", one + "  3 [b]\n" + atom(3, {}, 0, "C"),
         "line 4: the file ends after 1 of the 3 atoms declared on line 3"},
        {"a peer-written file cut in its second structure",
         qxtest::readFile(qxtest::dataPath("mmd/bad/second_structure_cut.mmd")),
         "line 20: the file ends after 6 of the 11 atoms declared on line 14"},
    };
    for (const auto& c : cases) {
        // The message starts with the last line of the file and ends with the line of the header
        // whose count was not met.
        const auto o = readStructures(&qx::readMacroModel, c.text);
        EXPECT_EQ(o.last, -1) << c.what;
        EXPECT_EQ(o.message, c.message) << c.what;
        qxtest::expectNamesALine(o.message, c.what);
    }
}

}  // namespace
