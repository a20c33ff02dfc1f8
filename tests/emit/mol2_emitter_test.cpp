#include "emit/mol2_emitter.hpp"

#include <gtest/gtest.h>

#include "emit/emitter_support.hpp"

namespace {

using qxtest::emitChunks;
using qxtest::emitWhole;

TEST(Mol2Emitter, WaterComesOutByteForByte) {
    const std::string expected =
        "\n"
        "@<TRIPOS>MOLECULE\n"
        "water\n"
        "3 2\n"
        "SMALL\n"
        "NO_CHARGES\n"
        "\n"
        "\n"
        "@<TRIPOS>ATOM\n"
        "    1  O               0.000000000      0.000000000      0.117000000     O   1 \n"
        "    2  H               0.000000000      0.757000000     -0.467000000     H   1 \n"
        "    3  H3              0.000000000     -0.757000000     -0.467000000     H   1 \n"
        "\n"
        "\n"
        "@<TRIPOS>BOND\n"
        "    1     1    2   1 \n"
        "    2     1    3   1 \n"
        "\n";
    const auto e = emitWhole(&qx::emitMol2, qxtest::water(), "water");
    EXPECT_EQ(e.text, expected);
    EXPECT_EQ(e.chunks.size(), 1U);
}

TEST(Mol2Emitter, WithoutBondsTheBondRecordStillStands) {
    const auto e = emitWhole(&qx::emitMol2, qxtest::water(false), "water");
    EXPECT_NE(e.text.find("water\n3 0\n"), std::string::npos);
    EXPECT_TRUE(e.text.ends_with("-0.467000000     H   1 \n\n\n@<TRIPOS>BOND\n\n")) << e.text;
}

TEST(Mol2Emitter, BondCodesAndAtomNames) {
    qx::StructureRecord r;
    for (int i = 0; i < 11; ++i) r.atomicNumbers.push_back(1), r.coordinates.push_back({0, 0, 0});
    r.atomicNumbers.push_back(6);
    r.coordinates.push_back({1.5, -2.25, 1e-10});
    r.atomicNumbers.push_back(8);
    r.coordinates.push_back({0, 0, 0});
    r.atomicNumbers.push_back(7);
    r.coordinates.push_back({0, 0, 0});
    r.atomLabels.resize(14);
    r.atomLabels[12].assign("AVeryLongLabel1");  // wider than the 9-column field: not cut
    r.atomLabels[13].assign("N 1\tb");            // white space would split the name field
    r.bonds = {{11, 12, 5}, {11, 13, 4}, {0, 1, 2}, {1, 2, 3}};
    const std::string text = emitWhole(&qx::emitMol2, r, "m").text;
    // An empty label gives the element symbol and the atom's number.
    EXPECT_NE(text.find("\n   12  C12             1.500000000     -2.250000000      0.000000000     C   1 \n"),
              std::string::npos);
    EXPECT_NE(text.find("\n   13  AVeryLongLabel1       0.000000000"), std::string::npos);
    EXPECT_NE(text.find("\n   14  N_1_b           0.000000000"), std::string::npos);
    EXPECT_NE(text.find("\n    1    12   13   ar\n"), std::string::npos);
    EXPECT_NE(text.find("\n    2    12   14   4 \n"), std::string::npos);
    EXPECT_NE(text.find("\n    3     1    2   2 \n"), std::string::npos);
    EXPECT_NE(text.find("\n    4     2    3   3 \n"), std::string::npos);
}

// Without labels every atom is named by symbol and number.
TEST(Mol2Emitter, AbsentLabelsNameAtomsBySymbolAndNumber) {
    qx::StructureRecord r = qxtest::bigMolecule(9, false);
    const std::string text = emitWhole(&qx::emitMol2, r, "m").text;
    EXPECT_NE(text.find("\n    1  C1    "), std::string::npos);
    EXPECT_NE(text.find("\n    7  Du7   "), std::string::npos);
    EXPECT_NE(text.find("\n    9  C9    "), std::string::npos);
    r.atomicNumbers[8] = 200;  // outside the element table: written as a dummy
    EXPECT_NE(emitWhole(&qx::emitMol2, r, "m").text.find("\n    9  Du9   "), std::string::npos);
    EXPECT_NE(emitWhole(&qx::emitMol2, r, "m").text.find("    Du   1 \n\n\n@<TRIPOS>BOND"), std::string::npos);
}

// The chunks joined are the one-chunk text for every buffer size, no chunk is empty, and the
// reserve holds (a chunk ends with at least 256 bytes of its buffer unused before the last piece).
TEST(Mol2Emitter, ChunksJoinToTheOneChunkTextForEveryBufferSize) {
    for (const int atoms : {0, 1, 30, 400}) {
        const qx::StructureRecord r = qxtest::bigMolecule(atoms);
        const std::string name(200, 'n');
        const std::string whole = emitWhole(&qx::emitMol2, r, name).text;
        for (int size = 768; size <= 4096; ++size) {
            const auto e = emitChunks(&qx::emitMol2, r, name, size);
            ASSERT_EQ(e.text, whole) << atoms << " atoms, outSize " << size;
            for (const std::string& c : e.chunks) ASSERT_FALSE(c.empty()) << "outSize " << size;
        }
        for (const int size : {5000, 8192, 65536}) EXPECT_EQ(emitChunks(&qx::emitMol2, r, name, size).text, whole);
    }
}

}  // namespace
