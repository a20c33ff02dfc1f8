#include "formats/sdf.hpp"

#include <gtest/gtest.h>

#include "formats/reader_support.hpp"
#include "support/test_support.hpp"

namespace {

using qxtest::readStructures;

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

TEST(SdfReader, PeerWrittenFilesGiveTheWritersMolecules) {
    for (const char* file : {"sdf/peers_v2000", "sdf/peers_v3000"}) {
        const auto refs = qxtest::readRef(qxtest::dataPath(std::string(file) + ".ref"));
        const auto o = readStructures(&qx::readSdf, qxtest::readFile(qxtest::dataPath(std::string(file) + ".sdf")));
        EXPECT_EQ(o.last, qx::kNoMoreStructures);
        ASSERT_EQ(o.structures.size(), refs.size()) << file;
        ASSERT_GE(refs.size(), 24U);
        for (std::size_t k = 0; k < refs.size(); ++k) {
            const auto& s = o.structures[k];
            EXPECT_EQ(s.name, refs[k].name);
            qxtest::expectSameMolecule(s.record, refs[k], 1e-4);
            std::string definitions;
            for (const std::string& d : refs[k].data) definitions += "  " + d + "\n";
            EXPECT_EQ(s.record.cellDefinitions, definitions) << refs[k].name;
            EXPECT_EQ(s.record.comments, refs[k].name + "\nfrom SDF file: RDKit          3D\n");
            EXPECT_TRUE(s.record.keywords.empty());
            EXPECT_FALSE(s.record.hasLabels());
        }
    }
}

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
    EXPECT_EQ(r.comments, "water\nfrom SDF file: program line\n");
}

// The MDL columns: atom numbers above 99 touch in a bond line, coordinates can touch too.
TEST(SdfReader, V2000LinesAreReadByTheirColumns) {
    std::string text = "many\n\n\n120  2  0  0  0  0  0  0  0  0999 V2000\n";
    for (int i = 0; i < 120; ++i) text += "-1234.5678-2345.6789-3456.7891 Cl  0  0  0  0  0  0\n";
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
    const qx::StructureRecord& f = o.structures[1].record;
    EXPECT_EQ(f.atomicNumbers, (std::vector<int>{6, 7}));
    EXPECT_DOUBLE_EQ(f.coordinates[0][1], -2.5);
    ASSERT_EQ(f.bondCount(), 1);
    EXPECT_EQ(f.bonds[0].order, 2);
}

TEST(SdfReader, V3000Block) {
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
    EXPECT_EQ(quiet.lines().size(), 1U);
}

TEST(SdfReader, DataItems) {
    struct Case {
        const char* items;
        const char* definitions;
    };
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

TEST(SdfReader, HeaderLinesAndRecordBoundaries) {
    // A blank first line gives an empty name; an empty second line no "from SDF file" note.
    auto o = readStructures(&qx::readSdf, std::string("\n\ncomment\n") + (kWater + 22) + "$$$$\n" + kWater + "$$$$\n\n");
    ASSERT_EQ(o.structures.size(), 2U);  // the empty line after the last "$$$$" is no molecule
    EXPECT_EQ(o.last, qx::kNoMoreStructures);
    EXPECT_EQ(o.structures[0].name, "");
    EXPECT_EQ(o.structures[0].record.comments, "\ncomment\n");
    EXPECT_EQ(o.structures[0].record.atomCount(), 3);
    EXPECT_EQ(o.structures[1].name, "water");
    EXPECT_EQ(readStructures(&qx::readSdf, "").last, qx::kNoMoreStructures);
}

// Declared counts are only upper bounds: nothing is allocated for atoms the file does not hold,
// blocks cut short end at "M  END" or "$$$$", and a bond to an atom outside the molecule is
// dropped.
TEST(SdfReader, HostileCountsAndBonds) {
    qxtest::QuietLog quiet;
    auto o = readStructures(&qx::readSdf, "big\n\n\n999999  0\n    0.0000    0.0000    0.0000 C   0  0\nM  END\n$$$$\nnext\n\n\n  1  0\n    1.0000    0.0000    0.0000 N   0\n");
    ASSERT_EQ(o.structures.size(), 2U);
    EXPECT_EQ(o.structures[0].record.atomCount(), 1);
    EXPECT_EQ(o.structures[1].name, "next");
    EXPECT_EQ(o.structures[1].record.atomicNumbers, std::vector<int>{7});

    o = readStructures(&qx::readSdf, "v3\n\n\n  0  0  0  0  0  0  0  0  0  0999 V3000\nM  V30 COUNTS 2000000000 2000000000\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0\nM  V30 END ATOM\nM  END\n");
    ASSERT_EQ(o.structures.size(), 1U);
    EXPECT_EQ(o.structures[0].record.atomCount(), 1);

    o = readStructures(&qx::readSdf, "b\n\n\n  2  4\n0 0 0 C\n1 0 0 C\n  1  0  1\n  1  3  1\n -1  2  1\n  2  1  2\nM  END\n");
    ASSERT_EQ(o.structures.size(), 1U);
    ASSERT_EQ(o.structures[0].record.bondCount(), 1);
    EXPECT_EQ(o.structures[0].record.bonds[0].order, 2);
    EXPECT_EQ(quiet.lines().size(), 3U);
}

// SDF in, SDF out, SDF in again: the same molecules (aromatic bonds stay aromatic).
TEST(SdfReader, SdfRoundTripThroughTheProtocolKeepsTheMolecules) {
    const std::string path = qxtest::dataPath("sdf/peers_v2000.sdf");
    const auto first = readStructures(&qx::readSdf, qxtest::readFile(path));
    const auto out = qxtest::readAll(path, 2010, 65536, 256, "");
    ASSERT_EQ(out.texts.size(), first.structures.size());
    std::string again;
    for (const std::string& t : out.texts) again += t + "$$$$\n";
    const auto second = readStructures(&qx::readSdf, again);
    ASSERT_EQ(second.structures.size(), first.structures.size());
    for (std::size_t k = 0; k < first.structures.size(); ++k) {
        const auto& a = first.structures[k].record;
        const auto& b = second.structures[k].record;
        EXPECT_EQ(second.structures[k].name, first.structures[k].name);
        EXPECT_EQ(a.atomicNumbers, b.atomicNumbers);
        EXPECT_EQ(a.coordinates, b.coordinates);
        ASSERT_EQ(a.bondCount(), b.bondCount());
        for (int j = 0; j < a.bondCount(); ++j) {
            EXPECT_EQ(a.bonds[static_cast<std::size_t>(j)].order, b.bonds[static_cast<std::size_t>(j)].order);
        }
        EXPECT_EQ(a.cellDefinitions, b.cellDefinitions);
    }
    qx::StructureRecord aromatic;
    const auto o = readStructures(&qx::readSdf, "a\n\n\n  2  1\n0 0 0 C\n1 0 0 C\n  1  2  4\nM  END\n");
    ASSERT_EQ(o.structures.size(), 1U);
    EXPECT_EQ(o.structures[0].record.bonds[0].order, 5);
}

}  // namespace
