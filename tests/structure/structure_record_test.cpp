#include <gtest/gtest.h>

#include "structure/structure_record.hpp"
#include "text/strings.hpp"

namespace qx {
namespace {

std::vector<std::string> labelsOf(const StructureRecord& r) {
    std::vector<std::string> out;
    for (const auto& l : r.atomLabels) out.emplace_back(l.view());
    return out;
}

TEST(StructureRecord, ClearEmptiesEverything) {
    StructureRecord record;
    addAtom(record, 6, 0, 0, 0, "C");
    record.bonds.push_back({0, 0, 1});
    appendComment(record, "note\n");
    appendCellDefinition(record, "A=1");
    record.charge = -1;
    record.multiplicity = 3;
    record.setKeywords("OPT");
    record.archiveText.emplace("x");
    record.unitCell = UnitCell{};
    record.spaceGroupText.emplace("P1");
    record.symmetryText.emplace("x,y,z");
    record.setFormalCharge(0, -1);
    record.setIsotope(0, 13);
    record.setRadical(0, StructureRecord::kRadicalDoublet);
    record.clear();
    const StructureRecord& r = record;
    EXPECT_EQ(r.atomCount(), 0);
    EXPECT_EQ(r.bondCount(), 0);
    EXPECT_FALSE(r.hasLabels());
    EXPECT_EQ(r.commentsCapacity, 0);
    EXPECT_EQ(r.cellDefinitionsCapacity, 0);
    EXPECT_EQ(r.charge, 0);
    EXPECT_EQ(r.multiplicity, 1);
    EXPECT_TRUE(r.keywords.empty());
    EXPECT_FALSE(r.archiveText || r.unitCell || r.spaceGroupText || r.symmetryText);
    EXPECT_FALSE(r.hasAtomProperties());
    EXPECT_EQ(r.formalCharge(0), 0);
}

// The per-atom properties cost nothing until an atom gets a value other than 0, then cover the
// atoms; atoms outside the record are refused and read as 0.
TEST(StructureRecord, AtomPropertiesAreAllocatedForTheFirstValueOnly) {
    StructureRecord r;
    for (int i = 0; i < 5; ++i) addAtom(r, 6, 0, 0, 0, "");
    EXPECT_TRUE(r.setFormalCharge(1, 0));
    EXPECT_TRUE(r.setIsotope(4, 0));
    EXPECT_FALSE(r.hasAtomProperties());
    EXPECT_FALSE(r.setFormalCharge(5, 1));
    EXPECT_FALSE(r.setRadical(-1, 2));
    EXPECT_FALSE(r.hasAtomProperties());
    EXPECT_TRUE(r.setFormalCharge(3, -2));
    EXPECT_EQ(r.formalCharges, (std::vector<int>{0, 0, 0, -2, 0}));
    EXPECT_TRUE(r.isotopes.empty() && r.radicals.empty());
    addAtom(r, 7, 0, 0, 0, "");  // an atom past the property's end reads 0 until it gets a value
    EXPECT_EQ(r.formalCharge(5), 0);
    EXPECT_TRUE(r.setFormalCharge(5, 1));
    EXPECT_EQ(r.formalCharges, (std::vector<int>{0, 0, 0, -2, 0, 1}));
    EXPECT_EQ(r.formalCharge(6), 0);
    EXPECT_EQ(r.formalCharge(-1), 0);
}

TEST(StructureRecord, TotalsFromTheAtoms) {
    struct Case {
        std::vector<int> charges;
        std::vector<int> radicals;
        int charge;
        int multiplicity;
    };
    const int s = StructureRecord::kRadicalSinglet, d = StructureRecord::kRadicalDoublet, t = StructureRecord::kRadicalTriplet;
    const Case cases[] = {
        {{}, {}, 4, 3},  // nothing on the atoms: the reader's own totals stay
        {{1, -1, 0}, {}, 0, 3},
        {{0, 0, -1}, {}, -1, 3},
        {{2, 0, 1}, {d, 0, 0}, 3, 2},
        {{}, {d, d, 0}, 4, 3},
        {{}, {t, 0, 0}, 4, 3},
        {{}, {s, 0, 0}, 4, 1},
        {{}, {t, d, s}, 4, 4},
        {{}, {0, 0, 0}, 4, 1},  // present but all 0: no unpaired electron
    };
    for (const Case& c : cases) {
        StructureRecord r;
        for (int i = 0; i < 3; ++i) addAtom(r, 6, 0, 0, 0, "");
        r.charge = 4;
        r.multiplicity = 3;
        r.formalCharges = c.charges;
        r.radicals = c.radicals;
        takeTotalsFromAtoms(r);
        EXPECT_EQ(r.charge, c.charge) << c.charges.size() << " " << c.radicals.size();
        EXPECT_EQ(r.multiplicity, c.multiplicity) << c.charges.size() << " " << c.radicals.size();
    }
}

TEST(AddAtom, LabelsFromTextOrElementAndMadeUnique) {
    StructureRecord r;
    // A record cleared after a structure forgets its labels: the second round is as the first.
    for (int round = 0; round < 2; ++round) {
        r.clear();
        addAtom(r, 8, 0, 0, 0, "12");  // a label beginning with a digit gives the element symbol
        addAtom(r, 1, 0, 0, 0, "");
        addAtom(r, 1, 0, 0, 0, "");
        addAtom(r, 6, 0, 0, 0, "CA");
        addAtom(r, 6, 0, 0, 0, "CA1");
        addAtom(r, 6, 0, 0, 0, "CA");
        addAtom(r, 6, 0, 0, 0, "CA1");  // three characters or more are not made unique
        addAtom(r, 6, 0, 0, 0, "abcdefghijklmnopq");
        addAtom(r, 150, 0, 0, 0, "");  // no symbol: the empty label
        addAtom(r, 150, 0, 0, 0, "");
        EXPECT_EQ(labelsOf(r), (std::vector<std::string>{"O", "H", "H3", "CA", "CA1", "CA6", "CA1", "abcdefg~jklmnop", "", "10"}));
        EXPECT_EQ(r.atomCount(), 10);
    }
}

// The label kept is fitText's of the text's first 16 characters (15 wide, trailing white space
// dropped): addAtom fits the common short label without fitText, and must agree with it.
TEST(AddAtom, LabelsAreFittedAsFitTextFitsThem) {
    const std::string_view texts[] = {"N1 \t", "ab   ", "a\n", "  x", "abcdefghijklmno", "abcdefghijklmno ",
                                      "abcdefghijklmn  ", "abcdefghijklmnop", "abcdefghijklmnopqrs", "Fe\r\n",
                                      std::string_view("C\0x", 3), "CA12345678901234"};
    for (const std::string_view text : texts) {
        StructureRecord r;
        addAtom(r, 6, 0, 0, 0, text);
        EXPECT_EQ(r.atomLabels[0].view(), AtomLabel(fitText(text.substr(0, 16), 15)).view()) << text;
    }
}

TEST(AddAtom, MethaneAndManyAtomsStayLinear) {
    StructureRecord r;
    addAtom(r, 6, 0, 0, 0, "C");
    for (int i = 0; i < 4; ++i) addAtom(r, 1, 0, 0, 0, "H");
    EXPECT_EQ(labelsOf(r), (std::vector<std::string>{"C", "H", "H3", "H4", "H5"}));
    // 200000 hydrogens: each label is found taken in constant time.
    StructureRecord big;
    for (int i = 0; i < 200000; ++i) addAtom(big, 1, 0, 0, 0, "H");
    EXPECT_EQ(big.atomLabels[199999].view(), "H200000");
}

TEST(AddAtom, LabelsStoredDirectlyByAReaderCount) {
    StructureRecord r;
    r.atomicNumbers = {8};
    r.coordinates = {{0, 0, 0}};
    r.atomLabels = {AtomLabel("O")};
    addAtom(r, 8, 1, 0, 0, "O");
    EXPECT_EQ(r.atomLabels[1].view(), "O2");
}

TEST(AppendText, CapacitiesFollowTheGrowthRule) {
    StructureRecord r;
    appendComment(r, std::string(600, 'x'));
    EXPECT_EQ(r.commentsCapacity, 1369);
    StructureRecord s;
    appendComment(s, "short");
    EXPECT_EQ(s.commentsCapacity, 512);
    appendCellDefinition(s, "A=1");
    appendCellDefinition(s, "A=1");
    EXPECT_EQ(s.cellDefinitions, "  A=1\n  A=1\n");
    EXPECT_EQ(s.cellDefinitionsCapacity, 512);
    appendCellDefinition(s, std::string(600, 'y'));
    EXPECT_EQ(s.cellDefinitionsCapacity, 12 + 600 + 776);
}

}  // namespace
}  // namespace qx
