/*
 * Pins the text emitSdf writes for structure records: header, V2000 and V3000 blocks, property
 * lines and data items. The tests build a record from water or bigMolecule, often change a few
 * fields, emit it whole and compare the text or single lines, counted from 0. Their fixture sets a
 * fixed clock, since the second header line carries the date. The last test takes the whole text
 * as reference and checks that chunked output joins to the same bytes.
 */
#include "emit/sdf_emitter.hpp"

#include <gtest/gtest.h>

#include "emit/emitter_support.hpp"

namespace {

using qxtest::emitChunks;
using qxtest::emitWhole;

// Comes out as 0614241530 in the header: month, day, two-digit year, hour and minute.
qx::SdfTimestamp juneAfternoon() { return {6, 14, 2024, 15, 30}; }

class SdfEmitter : public ::testing::Test {
protected:
    void SetUp() override { qx::setSdfClock(&juneAfternoon); }
    // The clock outlives the test object, so null puts the default back for whichever test runs
    // next.
    void TearDown() override { qx::setSdfClock(nullptr); }
};

// Empty lines are kept, a final newline adds no empty line, and a tail without a newline still
// counts: "a\n\nb" gives a, an empty line and b. The tests rely on this when they index lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t b = 0;
    for (std::size_t e; (e = text.find('\n', b)) != std::string::npos; b = e + 1) lines.push_back(text.substr(b, e - b));
    if (b < text.size()) lines.push_back(text.substr(b));
    return lines;
}

TEST_F(SdfEmitter, WaterComesOutByteForByte) {
    qx::StructureRecord r = qxtest::water();
    qx::appendCellDefinition(r, "EXPT_HOF=-57.8");
    const std::string expected =
        "water\n"
        "AACORVANE60614241530   1   1.00000     0.000000\n"
        "\n"
        "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.1170 O   0  0  3  0  0  0\n"
        "    0.0000    0.7570   -0.4670 H   0  0  3  0  0  0\n"
        "    0.0000   -0.7570   -0.4670 H   0  0  3  0  0  0\n"
        "  1  2  1  0  0  0\n"
        "  1  3  1  0  0  0\n"
        "M  END\n"
        "> <EXPT_HOF>\n"
        " -57.8\n"
        "\n";
    const auto e = emitWhole(&qx::emitSdf, r, "water");
    EXPECT_EQ(e.text, expected);
    // Eleven 3-column fields and the 6 characters of " V2000" make 39.
    EXPECT_EQ(linesOf(e.text)[3].size(), 39U);
}

// Formal charges, radicals and isotopes: property lines before "M  END", the atom lines as
// without them.
TEST_F(SdfEmitter, V2000PropertyLines) {
    qx::StructureRecord r = qxtest::water();
    r.setFormalCharge(0, -1);
    // Atom indices count from 0 here and from 1 in the text: index 2 is written as atom 3, with 2
    // as the doublet's value.
    r.setRadical(2, qx::StructureRecord::kRadicalDoublet);
    r.setIsotope(0, 18);
    r.setIsotope(1, 2);
    const std::string expected =
        "water\n"
        "AACORVANE60614241530   1   1.00000     0.000000\n"
        "\n"
        "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.1170 O   0  0  3  0  0  0\n"
        "    0.0000    0.7570   -0.4670 H   0  0  3  0  0  0\n"
        "    0.0000   -0.7570   -0.4670 H   0  0  3  0  0  0\n"
        "  1  2  1  0  0  0\n"
        "  1  3  1  0  0  0\n"
        "M  CHG  1   1  -1\n"
        "M  RAD  1   3   2\n"
        "M  ISO  2   1  18   2   2\n"
        "M  END\n";
    EXPECT_EQ(emitWhole(&qx::emitSdf, r, "water").text, expected);
}

// Properties that are present but 0 for every atom, or shorter than the atoms, write what a
// record without them writes for the atoms they leave out.
TEST_F(SdfEmitter, PropertiesOfZeroWriteNothing) {
    const std::string plain = emitWhole(&qx::emitSdf, qxtest::water(), "w").text;
    qx::StructureRecord zeros = qxtest::water();
    zeros.formalCharges = {0, 0, 0};
    zeros.isotopes = {0};
    zeros.radicals = {0, 0};
    EXPECT_EQ(emitWhole(&qx::emitSdf, zeros, "w").text, plain);

    qx::StructureRecord shortOnes = qxtest::water();
    shortOnes.formalCharges = {1};
    const std::string text = emitWhole(&qx::emitSdf, shortOnes, "w").text;
    EXPECT_EQ(text.substr(text.find("M  ")), "M  CHG  1   1   1\nM  END\n");
}

// A line holds at most 8 entries; 3-digit atom numbers and values keep their columns.
TEST_F(SdfEmitter, PropertyLinesHoldEightEntriesEach) {
    qx::StructureRecord r = qxtest::bigMolecule(120);
    // Eleven charges, on atoms 1, 12 and so on to 111, split into a line of 8 and one of 3. The
    // value -15 and atom numbers from 100 up leave one blank in their 4-column fields.
    for (int i = 0; i < 11; ++i) r.setFormalCharge(i * 11, i % 2 == 0 ? 1 : -15);
    r.setIsotope(119, 127);
    std::vector<std::string> properties;
    for (const std::string& line : linesOf(emitWhole(&qx::emitSdf, r, "big").text)) {
        if (line.rfind("M  ", 0) == 0) properties.push_back(line);
    }
    EXPECT_EQ(properties, (std::vector<std::string>{
                              "M  CHG  8   1   1  12 -15  23   1  34 -15  45   1  56 -15  67   1  78 -15",
                              "M  CHG  3  89   1 100 -15 111   1",
                              "M  ISO  1 120 127",
                              "M  END",
                          }));
}

TEST_F(SdfEmitter, V3000AtomLinesCarryTheirProperties) {
    // One atom more than three digits can count, so the record is V3000 and its properties move to
    // the atom lines.
    qx::StructureRecord big = qxtest::bigMolecule(1000);
    big.setFormalCharge(0, 1);
    big.setRadical(1, qx::StructureRecord::kRadicalTriplet);
    big.setIsotope(1, 15);
    big.setFormalCharge(999, -2);
    big.setIsotope(999, 19);
    const auto lines = linesOf(emitWhole(&qx::emitSdf, big, "big").text);
    // Seven lines come before the atoms, so atom n stands at lines[n + 6], and atom 1000 at
    // lines[1006].
    EXPECT_EQ(lines[7], "M  V30 1 C -40.0000 -3.3000 -0.0000 0 CHG=1");
    EXPECT_EQ(lines[8], "M  V30 2 N -39.2690 -2.1889 -2.0000 0 RAD=3 MASS=15");
    EXPECT_EQ(lines[9], "M  V30 3 O -38.5380 -1.0778 -4.0000 0");
    EXPECT_EQ(lines[1006], "M  V30 1000 F 690.2690 2.2556 -1.5000 0 CHG=-2 MASS=19");
    EXPECT_EQ(lines[2009], "M  V30 END CTAB");
    EXPECT_EQ(lines[2010], "M  END");  // no property lines in V3000
}

TEST_F(SdfEmitter, TheDefaultClockWritesTenDateDigits) {
    // Drops the fixture's clock. The real date cannot be known here, so only its ten digits and
    // the fixed text around them are checked.
    qx::setSdfClock(nullptr);
    const std::string line = linesOf(emitWhole(&qx::emitSdf, qxtest::water(), "w").text)[1];
    ASSERT_EQ(line.size(), 47U);
    for (std::size_t i = 10; i < 20; ++i) EXPECT_TRUE(line[i] >= '0' && line[i] <= '9') << line;
    EXPECT_EQ(line.substr(0, 10), "AACORVANE6");
    EXPECT_EQ(line.substr(20), "   1   1.00000     0.000000");
}

TEST_F(SdfEmitter, WithoutCellDefinitionsTheRecordEndsWithMEnd) {
    const std::string text = emitWhole(&qx::emitSdf, qxtest::water(), "w").text;
    // Fifteen characters reach back into the last bond line, which shows that nothing stands
    // between the bonds and M  END or after it.
    EXPECT_EQ(text.substr(text.size() - 15), "0  0  0\nM  END\n");
}

TEST_F(SdfEmitter, BondCodesBecomeMdlTypesAndDummiesAreStars) {
    qx::StructureRecord r = qxtest::water();
    r.atomicNumbers[2] = 0;
    // The third numbers are the record's bond codes: 5 is written as MDL type 4, 4 as type 8, and
    // 2 stays 2.
    r.bonds = {{0, 1, 5}, {0, 2, 4}, {1, 2, 2}};
    const auto lines = linesOf(emitWhole(&qx::emitSdf, r, "w").text);
    EXPECT_EQ(lines[6], "    0.0000   -0.7570   -0.4670 *   0  0  3  0  0  0");
    EXPECT_EQ(lines[7], "  1  2  4  0  0  0");
    EXPECT_EQ(lines[8], "  1  3  8  0  0  0");
    EXPECT_EQ(lines[9], "  2  3  2  0  0  0");
}

TEST_F(SdfEmitter, DataItems) {
    struct Case {
        const char* definitions;  // lines given to appendCellDefinition, separated by '|'
        const char* items;        // the text after "M  END\n"
    };
    // The name ends at the first "=", quotes around either part go even when doubled or unpaired,
    // and blanks and tabs at the end are dropped. An empty value still gets its line with one
    // blank.
    const Case cases[] = {
        {"MW=18.015", "> <MW>\n 18.015\n\n"},
        {"\"NAME\"=\"quoted value\"", "> <NAME>\n quoted value\n\n"},
        {"\"\"TWICE\"\"=\"\"v\"\"", "> <TWICE>\n v\n\n"},
        {"\"OPEN=\"half", "> <OPEN>\n half\n\n"},
        {"CLOSE=half\"", "> <CLOSE>\n half\n\n"},
        {"TRAIL=12.5   \t", "> <TRAIL>\n 12.5\n\n"},
        {"EMPTY=", "> <EMPTY>\n \n\n"},
        {"A=1|B=2", "> <A>\n 1\n\n> <B>\n 2\n\n"},
        {"A=x=y", "> <A>\n x=y\n\n"},
        // A line without "=" ends the data items; its text never becomes part of a name.
        {"A=1|no equals sign|B=2", "> <A>\n 1\n\n"},
    };
    for (const Case& c : cases) {
        qx::StructureRecord r = qxtest::water();
        std::string_view d = c.definitions;
        // bar is set in the body before the step reads it. For "A=1|B=2" it is 3, leaving "B=2";
        // then it is npos, which takes the whole rest and empties d to end the loop.
        for (std::size_t bar; !d.empty(); d = bar == std::string_view::npos ? std::string_view{} : d.substr(bar + 1)) {
            bar = d.find('|');
            qx::appendCellDefinition(r, d.substr(0, bar));
        }
        const std::string text = emitWhole(&qx::emitSdf, r, "w").text;
        const std::size_t end = text.find("M  END\n");
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(text.substr(end + 7), c.items) << c.definitions;
    }
}

TEST_F(SdfEmitter, LongDataItemsAreCutToOnePiece) {
    qx::StructureRecord r = qxtest::water();
    qx::appendCellDefinition(r, std::string(200, 'N') + "=" + std::string(300, 'v'));
    qx::appendCellDefinition(r, "SHORT=" + std::string(300, 'w'));
    const std::string text = emitWhole(&qx::emitSdf, r, "w").text;
    const std::string items = text.substr(text.find("M  END\n") + 7);
    // The first item comes to 3 + 131 + 3 + 116 + 2 = 255 characters, while the second value runs
    // to 131 behind a short name. The room for a value thus depends on its name, and neither cut
    // tail spills into what follows.
    EXPECT_EQ(items, "> <" + std::string(131, 'N') + ">\n " + std::string(116, 'v') + "\n\n" + "> <SHORT>\n " +
                         std::string(131, 'w') + "\n\n");
}

// Counts or coordinates that do not fit V2000's columns give a V3000 record.
TEST_F(SdfEmitter, MoleculesBeyondV2000ColumnsAreWrittenAsV3000) {
    qx::StructureRecord big = qxtest::bigMolecule(1000);
    const auto lines = linesOf(emitWhole(&qx::emitSdf, big, "big").text);
    EXPECT_EQ(lines[3], "  0  0  0  0  0  0  0  0  0  0999 V3000");
    EXPECT_EQ(lines[4], "M  V30 BEGIN CTAB");
    EXPECT_EQ(lines[5], "M  V30 COUNTS 1000 999 0 0 0");
    EXPECT_EQ(lines[6], "M  V30 BEGIN ATOM");
    EXPECT_EQ(lines[7], "M  V30 1 C -40.0000 -3.3000 -0.0000 0");
    EXPECT_EQ(lines[13], "M  V30 7 * -35.6140 3.3667 -1.0000 0");
    EXPECT_EQ(lines[1006], "M  V30 1000 F 690.2690 2.2556 -1.5000 0");
    EXPECT_EQ(lines[1007], "M  V30 END ATOM");
    EXPECT_EQ(lines[1008], "M  V30 BEGIN BOND");
    // Bond fields are number, type and two atoms, so "4 8 4 5" below is bond 4 of type 8 between
    // atoms 4 and 5.
    EXPECT_EQ(lines[1009], "M  V30 1 1 1 2");
    EXPECT_EQ(lines[1012], "M  V30 4 8 4 5");
    EXPECT_EQ(lines[1013], "M  V30 5 4 5 6");
    EXPECT_EQ(lines[2007], "M  V30 999 8 999 1000");
    EXPECT_EQ(lines[2008], "M  V30 END BOND");
    EXPECT_EQ(lines[2009], "M  V30 END CTAB");
    EXPECT_EQ(lines[2010], "M  END");
    EXPECT_EQ(lines[2011], "> <MW>");

    qx::StructureRecord far = qxtest::water(false);
    far.coordinates[1][0] = -10000.0;  // "-10000.0000" takes 11 columns
    const auto farLines = linesOf(emitWhole(&qx::emitSdf, far, "far").text);
    EXPECT_EQ(farLines[3], "  0  0  0  0  0  0  0  0  0  0999 V3000");
    EXPECT_EQ(farLines[6], "M  V30 BEGIN ATOM");
    EXPECT_EQ(farLines[8], "M  V30 2 H -10000.0000 0.7570 -0.4670 0");
    EXPECT_EQ(farLines[10], "M  V30 END ATOM");
    EXPECT_EQ(farLines[11], "M  V30 END CTAB");  // no bond block without bonds
    EXPECT_EQ(farLines[12], "M  END");

    // Ten characters, exactly the V2000 column; one more ten-thousandth down gives the eleven
    // above.
    far.coordinates[1][0] = -9999.9999;  // still fits
    EXPECT_EQ(linesOf(emitWhole(&qx::emitSdf, far, "far").text)[3], "  3  0  0  0  0  0  0  0  0  0999 V2000");
}

// Every third atom of the molecules with properties has a charge, a radical or an isotope.
qx::StructureRecord withProperties(qx::StructureRecord r) {
    for (int i = 0; i < r.atomCount(); i += 3) {
        // Signs alternate along the charged atoms, as 0, 3 and 6 alternate in parity. Radicals
        // fall on multiples of 15 and isotopes on multiples of 21, so index 0 has all three.
        r.setFormalCharge(i, i % 2 == 0 ? 1 : -1);
        if (i % 5 == 0) r.setRadical(i, qx::StructureRecord::kRadicalDoublet);
        if (i % 7 == 0) r.setIsotope(i, 13);
    }
    return r;
}

TEST_F(SdfEmitter, ChunksJoinToTheOneChunkTextForEveryBufferSize) {
    // Up to 300 atoms the text is V2000, at 1200 V3000; with 40 atoms the 14 charges already need
    // two property lines.
    for (const auto& [atoms, properties] : {std::pair{0, false}, std::pair{3, false}, std::pair{40, false}, std::pair{300, false},
                                          std::pair{1200, false}, std::pair{40, true}, std::pair{300, true}, std::pair{1200, true}}) {
        const qx::StructureRecord r = properties ? withProperties(qxtest::bigMolecule(atoms)) : qxtest::bigMolecule(atoms);
        const std::string name(200, 'n');
        const std::string whole = emitWhole(&qx::emitSdf, r, name).text;
        const int last = atoms > 300 ? 1600 : 4096;  // the V3000 molecule is slow at small sizes
        // Stepping the size by one byte moves the chunk breaks across lines and fields.
        for (int size = 768; size <= last; ++size) {
            const auto e = emitChunks(&qx::emitSdf, r, name, size);
            ASSERT_EQ(e.text, whole) << atoms << " atoms, properties " << properties << ", outSize " << size;
            // Only the last chunk may be empty (the last data item filled the one before).
            for (std::size_t i = 0; i + 1 < e.chunks.size(); ++i) ASSERT_FALSE(e.chunks[i].empty());
        }
        for (const int size : {5000, 8192, 65536}) EXPECT_EQ(emitChunks(&qx::emitSdf, r, name, size).text, whole);
    }
}

}  // namespace
