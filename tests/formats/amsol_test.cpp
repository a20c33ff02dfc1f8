#include "formats/amsol.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "plugin/result_codes.hpp"
#include "formats/native_text.hpp"
#include "support/test_support.hpp"

namespace {

constexpr int kAmsolType = 11;

struct AmsolRead {
    int result = 0;
    std::string name;
    std::string message;
    qx::StructureRecord record;
};

// One call of the reader on text, as the read protocol makes it for the first structure.
AmsolRead readText(std::string_view text) {
    qx::ReadContext h;
    h.stream = qx::InputStream::fromText(text);
    h.structureCount = 1;
    std::array<char, 256> buffer{};
    qx::NameBuffer name{buffer.data(), static_cast<int>(buffer.size())};
    name.set("Molecule 1");
    AmsolRead r;
    r.message = "left over";
    r.result = qx::readAmsol(h, name, r.message);
    r.name = std::string(name.view());
    r.record = h.record;
    return r;
}

TEST(AmsolReader, KeywordLines) {
    struct Case {
        std::string head;  // keyword lines; the title "mol" and an empty comment follow
        std::string keywords;
        int charge;
        int multiplicity;
    };
    const std::string sixty(70, 'x');
    const Case cases[] = {
        {"AM1 CHARGE=1 DOUBLET 1SCF\n", "SOPT AM1", 1, 2},
        {"am1 charge=-2 singlet\n", " OPT am1", -2, 1},
        {"PM3 TRIPLET UHF\n", " OPT PM3         UHF", 0, 3},
        // "*" needs a further character: SING alone stays a keyword.
        {"SING DOUB TRIP\n", " OPT SING DOUB TRIP", 0, 1},
        {"ROOT=2 CI=4\n", " OPT CI=4", 0, 2},
        // Multiplicities from a quartet to a nonet, by name or by the component of spin MS=n.
        {"CHARGE=-3 SEXTET\n", " OPT", -3, 6},
        {"PM3 QUARTET UHF\n", " OPT PM3         UHF", 0, 4},
        {"quintet\n", " OPT", 0, 5},
        {"SEPTET C.I.=6\n", " OPT C.I.=6", 0, 7},
        {"OCTET\n", " OPT", 0, 8},
        {"AM1 NONET\n", " OPT AM1", 0, 9},
        {"AM1 MS=1.5 UHF\n", " OPT AM1        UHF", 0, 4},
        {"MS=1\n", " OPT", 0, 3},
        {"ms=0.5\n", " OPT", 0, 2},
        {"MS=0\n", " OPT", 0, 1},
        {"MS=3.5\n", " OPT", 0, 8},
        {"MS=-1.5\n", " OPT", 0, 4},
        // The last multiplicity keyword wins.
        {"TRIPLET MS=2\n", " OPT", 0, 5},
        {"MS=2 TRIPLET\n", " OPT", 0, 3},
        // A component of spin that is no whole or half number says nothing: the word stays.
        {"MS=0.3\n", " OPT MS=0.3", 0, 1},
        {"MS=x DOUBLET\n", " OPT MS=x", 0, 2},
        {"MS= QUARTET\n", " OPT MS=", 0, 4},
        // Removed words leave their blanks.
        {"PM3 CHARGE=1 PRECISE\n", " OPT PM3          PRECISE", 1, 1},
        // A final "+" continues the keywords on the next line; elsewhere it is only removed.
        {"PM3 +\nPRECISE CHARGE=-1\n", " OPT PM3 PRECISE", -1, 1},
        {"PM3 + XYZ\n", " OPT PM3   XYZ", 0, 1},
        {"PM3 +\n  +\nDOUBLET GNORM=0.1\n", " OPT PM3 GNORM=0.1", 0, 2},
        // A quoted value may hold blanks; the word is removed whole.
        {"AM1 CHARGE=\"1 2\" XYZ\n", " OPT AM1              XYZ", 1, 1},
        // A keyword line is carried whole, beyond the 60 characters of a title.
        {"AM1 " + sixty + " GNORM=0.01\n", " OPT AM1 " + sixty + " GNORM=0.01", 0, 1},
    };
    for (const Case& c : cases) {
        const AmsolRead r = readText(c.head + "mol\n\nC 0.0 1 0.0 1 0.0 1\n");
        ASSERT_EQ(r.result, qx::kReadOk) << c.head;
        EXPECT_EQ(r.record.keywords, c.keywords) << c.head;
        EXPECT_EQ(r.record.charge, c.charge) << c.head;
        EXPECT_EQ(r.record.multiplicity, c.multiplicity) << c.head;
        EXPECT_EQ(r.name, "mol") << c.head;
        EXPECT_EQ(r.record.atomCount(), 1) << c.head;
        EXPECT_EQ(r.message, "") << c.head;
    }
}

TEST(AmsolReader, LongLinesAndKeywordsStayInTheirPlaceAndStorage) {
    // A line longer than the line buffer is cut; its tail does not become the title.
    const std::string longLine = "AM1 " + std::string(400, 'k') + " CHARGE=1\n";
    AmsolRead r = readText(longLine + "the title\ncomment\nC 0.0 1 0.0 1 0.0 1\n");
    EXPECT_EQ(r.name, "the title");
    EXPECT_EQ(r.record.atomCount(), 1);
    EXPECT_EQ(r.record.charge, 0);  // beyond the 255 characters of the keyword line
    EXPECT_EQ(r.record.keywords, " OPT AM1 " + std::string(255 - 4, 'k'));

    // Continued keyword lines fill the keyword text up to its 2047 characters and no further.
    std::string many;
    for (int i = 0; i < 100; ++i) many += "KEYWORDNUMBER" + std::to_string(i) + " " + std::string(20, 'z') + " +\n";
    r = readText(many + "END\ntitle\n\nC 0.0 1 0.0 1 0.0 1\n");
    EXPECT_EQ(r.record.keywords.size(), qx::StructureRecord::kKeywordsLimit);
    EXPECT_TRUE(r.record.keywords.starts_with(" OPT KEYWORDNUMBER0 zzz"));
    EXPECT_EQ(r.name, "title");

    // A "+" on the last line of the file continues into nothing.
    r = readText("AM1 +\n");
    EXPECT_EQ(r.result, qx::kReadOk);
    EXPECT_EQ(r.record.keywords, " OPT AM1");
    EXPECT_EQ(r.record.atomCount(), 0);
}

TEST(AmsolReader, TitleCommentAndName) {
    struct Case {
        const char* titleAndComment;
        const char* name;
        const char* comments;
    };
    const Case cases[] = {
        {"  water  \n a comment\n", "water", " from AMSOL file:water\n a comment\n"},
        {"\n a comment\n", "a comment", " from AMSOL file:\n a comment\n"},
        {"   \n\n", "Molecule 1", " from AMSOL file:\n\n"},
    };
    for (const Case& c : cases) {
        const AmsolRead r = readText(std::string("AM1\n") + c.titleAndComment + "C 0.0 1 0.0 1 0.0 1\n");
        EXPECT_EQ(r.name, c.name) << c.titleAndComment;
        EXPECT_EQ(r.record.comments, c.comments) << c.titleAndComment;
    }
}

TEST(AmsolReader, GeometryRowsAndTheirEnd) {
    struct Case {
        const char* geometry;
        int atoms;
    };
    const Case cases[] = {
        // Six or seven fields: Cartesian rows, ended by the end of the file.
        {"C 0.0 1 0.0 1 0.0\nH 1.0 1 0.0 1 0.0 1\n", 2},
        // A line "0", a short or blank line, or "$$" ends the geometry.
        {"C 0.0 1 0.0 1 0.0 1\n0\nH 1.0 1 0.0 1 0.0 1\n", 1},
        {"C 0.0 1 0.0 1 0.0 1\n\nH 1.0 1 0.0 1 0.0 1\n", 1},
        {"C 0.0 1 0.0 1 0.0 1\nH 1.0 1 0.0\nH 1.0 1 0.0 1 0.0 1\n", 1},
        {"C 0.0 1 0.0 1 0.0 1\n$$ x\nH 1.0 1 0.0 1 0.0 1\n", 1},
        {"C 0.0 1 0.0 1 0.0 1\n  $$x 1.0 1 0.0 1 0.0 1\n", 1},
        // Bare coordinates without flags are no geometry line (never read as value, flag, value).
        {"C 1.5 2.5 3.5\n", 0},
        {"C 0.0 1 0.0 1 0.0 1\nH 1.5 2.5 3.5 4.5 5.5 6.5\n", 1},
    };
    for (const Case& c : cases) {
        const AmsolRead r = readText(std::string("AM1\nt\n\n") + c.geometry);
        EXPECT_EQ(r.record.atomCount(), c.atoms) << c.geometry;
    }

    // Flags are read and ignored; negative flags and a seventh field are fine.
    AmsolRead r = readText("AM1\nt\n\nC 1.5 -1 2.5 0 3.5\nCl 0.0 +1 0.0 1 -2.0 1\n");
    ASSERT_EQ(r.record.atomCount(), 2);
    EXPECT_EQ(r.record.atomicNumbers[1], 17);
    EXPECT_EQ(r.record.coordinates[0], (qx::Vec3{1.5, 2.5, 3.5}));
    EXPECT_EQ(r.record.coordinates[1], (qx::Vec3{0.0, 0.0, -2.0}));

    // Ten fields: internal coordinates with their three reference atoms.
    r = readText("AM1\nwater\n\nO 0.0 0 0.0 0 0.0 0 0 0 0\nH 0.96 1 0.0 0 0.0 0 1 0 0\n"
                 "H 0.96 1 104.5 1 0.0 0 1 2 0\n");
    ASSERT_EQ(r.record.atomCount(), 3);
    EXPECT_NEAR(r.record.coordinates[1][0], 0.96, 1e-9);
    EXPECT_NEAR(r.record.coordinates[2][0], -0.2403648, 1e-6);
    EXPECT_NEAR(r.record.coordinates[2][1], 0.9294217, 1e-6);
    EXPECT_EQ(r.record.atomLabels[2].view(), "H3");

    // Eight fields: one reference atom, still internal coordinates.
    r = readText("AM1\nt\n\nC 0.0 0 0.0 0 0.0 0\nO 1.2 1 0.0 0 0.0 0 1\n");
    ASSERT_EQ(r.record.atomCount(), 2);
    EXPECT_NEAR(r.record.coordinates[1][0], 1.2, 1e-12);
}

TEST(AmsolReader, DollarSections) {
    const char* head = "AM1\nt\n\nC 0.0 1 0.0 1 0.0 1\n";
    struct Case {
        const char* tail;
        const char* notes;  // what follows the title and comment in the notes
    };
    const Case cases[] = {
        {"$$ solvent\nwater\n$$ end\n", "Ignoring solventsection ($$)\n"},
        {"$$ solvent water\n$$ basis\n$$ END\n$$ after\n", "Ignoring solventsection ($$)\nIgnoring basissection ($$)\n"},
        // "$$" alone, and "$$" followed by a word without a blank, name no section.
        {"$$\n$$solvent\n$$ x\n", "Ignoring xsection ($$)\n"},
        // Only a "$$" line that ends the geometry opens the sections.
        {"0\n$$ solvent\n", ""},
    };
    for (const Case& c : cases) {
        const AmsolRead r = readText(std::string(head) + c.tail);
        EXPECT_EQ(r.record.atomCount(), 1) << c.tail;
        EXPECT_EQ(r.record.comments, std::string(" from AMSOL file:t\n\n") + c.notes) << c.tail;
    }
}

TEST(AmsolReader, OneStructurePerFile) {
    EXPECT_EQ(readText("").result, qx::kNoMoreStructures);

    // Lines after the geometry (a second geometry, blank lines) are no second molecule.
    const std::string path = qxtest::writeTempFile("two.amsol", "AM1\nfirst\n\nC 0.0 1 0.0 1 0.0 1\n\n\n"
                                                                "PM3\nsecond\n\nO 0.0 1 0.0 1 0.0 1\n");
    const qxtest::ReadResult r = qxtest::readAll(path, kAmsolType);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.texts.size(), 1u);
    EXPECT_TRUE(r.errors.empty());
    const auto s = qxtest::parseNative(qxtest::joined(r));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].title, "first");
}

// Files written by Open Babel's MOPAC input writers (tests/data/amsol/SOURCES.md), converted by
// the CLI and compared with the geometry they were written from.
TEST(AmsolReader, OpenBabelFilesConvertEndToEnd) {
    struct Case {
        const char* file;
        const char* reference;
        bool internal;
        const char* keywords;
        int charge;
        int multiplicity;
    };
    const Case cases[] = {
        {"amsol/ethanol.ampac", "amsol/reference/ethanol.xyz", false, "SOPT PM3 PRECISE", 0, 1},
        {"amsol/acetate.amsol", "amsol/reference/acetate.xyz", false, " OPT AM1 XYZ", -1, 1},
        {"amsol/ethanol_internal.amsol", "amsol/reference/ethanol.xyz", true, " OPT AM1", 0, 1},
        {"amsol/methyl.ampac", "amsol/reference/methyl.xyz", true, " OPT PM3         UHF", 0, 2},
        {"amsol/hexafluoroferrate.ampac", "amsol/reference/hexafluoroferrate.xyz", false, " OPT PM3        UHF", -3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const qxtest::CliRun run = qxtest::runConvert(qxtest::dataPath(c.file));
        EXPECT_EQ(run.status, 0);
        const auto structures = qxtest::parseNative(run.output);
        ASSERT_EQ(structures.size(), 1u);
        const qxtest::NativeStructure& s = structures[0];
        const qxtest::ReferenceGeometry ref = qxtest::readReferenceXyz(qxtest::dataPath(c.reference));
        EXPECT_EQ(s.keywords, c.keywords);
        EXPECT_EQ(s.charge, c.charge);
        EXPECT_EQ(s.multiplicity, c.multiplicity);
        EXPECT_EQ(s.atomicNumbers, ref.atomicNumbers);
        if (c.internal) {
            EXPECT_LT(qxtest::largestDistanceDifference(s.coordinates, ref.coordinates), 2e-3);
        } else {
            EXPECT_LT(qxtest::largestCoordinateDifference(s.coordinates, ref.coordinates), 1e-9);
        }

        // The same text arrives in chunks of any buffer size.
        const std::string whole = qxtest::joined(qxtest::readAll(qxtest::dataPath(c.file), kAmsolType));
        EXPECT_EQ(whole, run.output);
        for (int size : {768, 769, 800, 1000, 4096}) {
            EXPECT_EQ(qxtest::joined(qxtest::readAll(qxtest::dataPath(c.file), kAmsolType, size)), whole) << size;
        }
    }
}

TEST(AmsolReader, HandWrittenFileWithContinuationAndSection) {
    const qxtest::CliRun run = qxtest::runConvert(qxtest::dataPath("amsol/solvated_formaldehyde.amsol"));
    EXPECT_EQ(run.status, 0);
    const auto structures = qxtest::parseNative(run.output);
    ASSERT_EQ(structures.size(), 1u);
    const qxtest::NativeStructure& s = structures[0];
    EXPECT_EQ(s.keywords, " OPT AM1 SM2 PRECISE");
    EXPECT_EQ(s.title, "formaldehyde in water");
    EXPECT_EQ(s.charge, 0);
    EXPECT_EQ(s.multiplicity, 1);
    EXPECT_EQ(s.atomicNumbers, (std::vector<int>{6, 8, 1, 1}));
    EXPECT_EQ(s.comments, " from AMSOL file:formaldehyde in water\n"
                          " keywords continued over two lines and a solvent section\n"
                          " Ignoring solventsection ($$)\n");
}

}  // namespace
