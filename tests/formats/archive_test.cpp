/*
 * Runs small archive texts through readArchive and compares the record it fills, its result code
 * and the echo of the lines it took. The method token parser and the fixed-column integer reader
 * are also called directly, with tables of cases. The last two tests go through readAll with a
 * type number instead: one on a file written on the spot, one on a stored archive whose opening
 * text must agree with that of its checkpoint.
 */
#include "formats/archive.hpp"

#include <gtest/gtest.h>

#include <string>

#include "plugin/result_codes.hpp"
#include "text/numbers.hpp"
#include "support/test_support.hpp"

namespace {

using qx::ReadContext;
using qx::InputStream;
using qx::NameBuffer;

// A job line with charge and multiplicity in columns 17-24 and the tokens from column 33.
std::string jobLine(std::string_view head, int charge, int multiplicity, std::string_view tokens) {
    // The head is padded, or cut, to 16 columns, so the two fields of four land in columns 17-20
    // and 21-24 whatever its length; the second padding brings the tokens to column 33.
    std::string line(head);
    line.resize(16, ' ');
    std::string cm;
    qx::putInt(cm, charge, 4);
    qx::putInt(cm, multiplicity, 4);
    line += cm;
    line.resize(32, ' ');
    line += tokens;
    line += "\n";
    return line;
}

struct ArchiveRead {
    int result = 0;
    ReadContext handle;
    std::string echo;
};

void read(ArchiveRead& r, std::string_view text) {
    InputStream in = InputStream::fromText(text);
    r.result = qx::readArchive(in, r.handle.record, &r.echo);
}

// Text up to a colon and text from a bracket or semicolon fall away, then a leading R, U or RO, in
// either case. So A:RMP2 gives MP2, and a lone R leaves nothing.
TEST(ArchiveReader, MethodTokenCore) {
    struct Case {
        const char* token;
        const char* core;
    } cases[] = {
        {"RB3LYP", "B3LYP"}, {"UHF", "HF"},        {"ROHF", "HF"},     {"rhf", "HF"},
        {"MP2", "MP2"},      {"A:RMP2", "MP2"},    {"B3LYP(5)", "B3LYP"}, {"RCIS;2", "CIS"},
        {"", ""},            {"X", "X"},           {"R", ""},          {"MECH", "MECH"},
    };
    for (const Case& c : cases) EXPECT_EQ(qx::parseMethodToken(c.token), c.core) << c.token;
}

// Columns count from 1 and both ends are included: 12345678 with 1 to 4 gives 1234. Digits are
// taken up to the first other character; a field that is blank, not a number or past the end of
// the line gives 0.
TEST(ArchiveReader, ColumnIntegers) {
    struct Case {
        const char* line;
        int first, last, value;
    } cases[] = {
        {"   3   7  -1   2", 9, 12, -1}, {"   3   7  -1   2", 13, 16, 2}, {"   3   7", 9, 12, 0},
        {"   3       ", 5, 8, 0},       {"  +5x", 1, 5, 5},              {"12345678", 1, 4, 1234},
        {"   3  ab", 5, 8, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(qx::readColumnInt(c.line, c.first, c.last), c.value) << c.line;
}

// A method token is cut after eight characters: RB3LYP-D3 gives B3LYP-D, its last 3 is taken for
// the basis and 6-31G is dropped. MECH leaves no method, and a second token that repeats the first
// adds nothing.
TEST(ArchiveReader, KeywordsFromTheJobLine) {
    struct Case {
        std::string job;
        const char* keywords;
    } cases[] = {
        {jobLine("OPT FREQ", 0, 1, "RB3LYP 6-31G*"), " OPT  B3LYP 6-31G* FREQ "},
        {jobLine("NOOPT", 0, 1, "MECH MMFF"), " SOPT  MMFF"},
        {jobLine("", 0, 1, "RAM1 AM1"), " SOPT  AM1"},
        {jobLine("", 0, 1, "RB3LYP-D3 6-31G"), " SOPT  B3LYP-D 3"},
        {jobLine("NOOPT", 0, 1, "MECH MECH"), " SOPT "},
        {jobLine("OPT", 0, 1, "MECH MECH"), " OPT "},
        {jobLine("", 0, 1, "rhf sto-3g"), " SOPT  HF sto-3g"},
    };
    for (const Case& c : cases) {
        ArchiveRead r;
        read(r, "title\nsecond\n" + c.job);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.handle.record.keywords, c.keywords) << c.job;
    }
    // "OPT" at the very start of the line; only the first "OPT" counts.
    ArchiveRead start;
    read(start, "a\nb\nOPT\n");
    EXPECT_EQ(start.handle.record.keywords.substr(0, 5), " OPT ");
    ArchiveRead first;
    // The first OPT here is the tail of NOOPT, so the separate OPT after it does not change SOPT
    // to OPT.
    read(first, "a\nb\nNOOPT OPT\n");
    EXPECT_EQ(first.handle.record.keywords.substr(0, 6), " SOPT ");
}

TEST(ArchiveReader, HeaderWithoutGeometry) {
    ArchiveRead r;
    read(r, "t\nt\n" + jobLine("   2", -1, 2, "UHF 3-21G"));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.handle.record.charge, -1);
    EXPECT_EQ(r.handle.record.multiplicity, 2);
    EXPECT_EQ(r.handle.record.atomCount(), 0);
    EXPECT_EQ(r.handle.record.comments, " from CVARCHIVE file: (units in Bohr)\n");

    ArchiveRead blank;  // blank charge and multiplicity columns give 0, not the default 1
    read(blank, "t\nt\nshort\n");
    EXPECT_EQ(blank.handle.record.multiplicity, 0);
    EXPECT_EQ(blank.handle.record.charge, 0);

    // The job line is the third line, so a shorter text has no structure to give.
    for (const char* text : {"", "one\n", "one\ntwo\n"}) {
        ArchiveRead none;
        read(none, text);
        EXPECT_EQ(none.result, qx::kNoMoreStructures) << text;
    }
}

TEST(ArchiveReader, GeometryBlocksInBohr) {
    // The atom line without a third coordinate ends the first block, which is why the second
    // GEOMETRY opens one and adds a third atom. The GEOMETRY2 blocks and the atom after the last
    // GEOMETRY add none.
    const std::string text = "t\nt\n" + jobLine("", 0, 1, "RHF STO-3G") +
                             "GEOMETRY2\n 9 5.0 5.0 5.0\n"
                             "GEOMETRY\n 6 0.0 0.0 1.0\n   8  2.0 -1.0 0.5\n 1 0.0 0.0\n"
                             "GEOMETRY\n  1 1.0 1.0 1.0\nGEOMETRY\n 7 3.0 3.0 3.0\n"
                             "BASIS\nGEOMETRY2\n 9 5.0 5.0 5.0\n";
    ArchiveRead r;
    read(r, text);
    const auto& rec = r.handle.record;
    // The last GEOMETRY line ends the block before it and opens nothing itself.
    ASSERT_EQ(rec.atomCount(), 3);
    EXPECT_EQ(rec.atomicNumbers[0], 6);
    EXPECT_EQ(rec.atomicNumbers[1], 8);
    EXPECT_EQ(rec.atomicNumbers[2], 1);
    // The file is in Bohr and the record in angstroms, so 1.0 becomes 0.529177249.
    EXPECT_NEAR(rec.coordinates[0][2], 0.529177249, 1e-12);
    EXPECT_EQ(rec.coordinates[0][0], 0.0);
    EXPECT_NEAR(rec.coordinates[1][0], 2 * 0.529177249, 1e-12);
    EXPECT_NEAR(rec.coordinates[1][1], -0.529177249, 1e-12);
    EXPECT_NEAR(rec.coordinates[2][1], 0.529177249, 1e-12);
    // Every line is echoed as read.
    EXPECT_EQ(r.echo, text);
}

TEST(ArchiveReader, EchoOfAColonTitleAndLineEnds) {
    ArchiveRead r;
    // A lone carriage return after GEOMETRY ends that line too, so the atom behind it is still
    // read.
    read(r, ":title\r\nsecond\r\n" + jobLine("", 0, 1, "RHF X") + "GEOMETRY\r 1 0 0 0\r\n");
    EXPECT_EQ(r.echo.substr(0, 17), " :title\r\nsecond\r\n");  // header lines raw
    EXPECT_EQ(r.echo.substr(r.echo.size() - 18), "GEOMETRY\n 1 0 0 0\n");  // body lines as the line reader gives them
    EXPECT_EQ(r.handle.record.atomCount(), 1);
}

TEST(ArchiveReader, TypeTwelveThroughTheProtocol) {
    const std::string text = "archive\nsecond\n" + jobLine("   3", 0, 1, "RHF STO-3G") +
                             "GEOMETRY\n 8 0.0 0.0 0.0\n 1 0.0 1.4 1.1\n 1 0.0 -1.4 1.1\nEND\n";
    const std::string path = qxtest::writeTempFile("water.cvarc", text);
    const auto whole = qxtest::readAll(path, 12, 65536);
    ASSERT_EQ(whole.texts.size(), 1U);
    EXPECT_NE(whole.texts[0].find(" SOPT  HF STO-3G\n"), std::string::npos) << whole.texts[0];
    // At nine decimals, 1.4 and 1.1 Bohr times 0.529177249 are 0.740848149 and 0.582094974.
    EXPECT_NE(whole.texts[0].find(" 1   0.000000000   0.740848149   0.582094974\n"), std::string::npos) << whole.texts[0];
    EXPECT_EQ(whole.texts[0].find("BEGIN_ARCHIVE"), std::string::npos);
    for (const int size : {768, 1000}) EXPECT_EQ(qxtest::joined(qxtest::readAll(path, 12, size)), qxtest::joined(whole));
}

TEST(ArchiveReader, ConvertedArchiveReadsLikeItsCheckpoint) {
    // The same atoms and keywords whether the archive comes from the checkpoint or from a file.
    const auto archive = qxtest::readAll(qxtest::dataPath("archive/water_rhf_sto3g.cvarc"), 12);
    const auto checkpoint = qxtest::readAll(qxtest::dataPath("fchk/water_rhf_sto3g.fchk"), 13);
    ASSERT_EQ(archive.texts.size(), 1U);
    ASSERT_EQ(checkpoint.texts.size(), 1U);
    const std::string& a = archive.texts[0];
    const std::string& c = checkpoint.texts[0];
    // Without ENDCOMMENTS, find returns npos and substr takes the whole text, so a missing marker
    // makes the comparison wider, not empty.
    EXPECT_EQ(a.substr(0, a.find("ENDCOMMENTS")), c.substr(0, c.find("ENDCOMMENTS")));
}

}  // namespace
