/*
 * Runs checkpoint texts, mostly built in memory with Fchk, through the checkpoint reader and
 * compares return codes, log text, stdout and scanned fields with exact expectations. Tests that
 * look at single fields go through scan, which leaves them in a CheckpointData; tests that need
 * the final code or the archive text go through convert; the tests of the reported error go
 * through readAll, which needs a file on disk. A LogCapture has to be constructed before the call
 * whose messages it is to hold, and all() is then compared as one string, so an extra message
 * fails a test as surely as a missing one.
 */
#include "formats/checkpoint/checkpoint_reader.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/checkpoint/fchk_builder.hpp"
#include "support/test_support.hpp"

namespace {

using qxtest::Fchk;
using qxtest::LogCapture;

// Returns the scan's own code, 0 on success, and leaves the parsed fields in d for the caller to
// inspect.
int scan(const std::string& text, qx::CheckpointData& d) {
    qx::InputStream in = qx::InputStream::fromText(text);
    // scanCheckpoint has no size parameter, so the length of the text travels in d and must be set
    // before the call.
    d.inputBytes = static_cast<std::int64_t>(text.size());
    return qx::scanCheckpoint(in, d);
}

// Runs the whole conversion on a text in memory. The archive text is copied out whatever the code
// is, so a caller that passes a pointer must check the returned code first.
int convert(const std::string& text, std::string* archive = nullptr) {
    qx::InputStream in = qx::InputStream::fromText(text);
    qx::ArchiveOutput out;
    const int rc = qx::convertCheckpoint(in, out, static_cast<std::int64_t>(text.size()));
    if (archive != nullptr) *archive = out.text();
    return rc;
}

// The count cases rest on triangular sizes n(n+1)/2. Two basis functions need 3 density values, so
// 2 are refused; 3 atoms need 9 x 10 / 2 = 45 force constants, so 44 are refused. The huge cases
// announce exactly the matching size (60000 x 60001 / 2 = 1800030000, 2997 x 2998 / 2 = 4492503),
// so that they get past the count check and end with code 4. Limits are tested from both sides:
// 239761 basis functions give 5, while 239760 get as far as 4.
TEST(CheckpointReader, FailureCodes) {
    // One basis function needs 1 x 2 / 2 = 1 value but 2 are given, hence "Inconsistent count 1 2"
    // in the expected log.
    const std::string spinMP2 = Fchk().integer("Number of basis functions", 1).reals("Spin MP2 Density", {1, 2}).text();
    const std::size_t spinHeader = spinMP2.find("Spin MP2");
    // The log quotes the offending header line with its newline, so the + 1 keeps that newline in
    // the cut; the expected log then adds a second one.
    const std::string spinLine = spinMP2.substr(spinHeader, spinMP2.find('\n', spinHeader) + 1 - spinHeader);
    // An empty log string means the log is not compared, not that it must be empty. Several codes
    // are shared, such as 1 by four cases and 2 by two, and there the log text is what tells the
    // causes apart.
    struct Case {
        const char* what;
        std::string text;
        int code;
        std::string log;  // the whole log, when given
    } cases[] = {
        {"empty", "", 1, ""},
        {"title only", "title\n", 2, ""},
        {"no job type", "title\n  \n", 1, "\nNo type keyword was found\n\n"},
        {"scan", Fchk("Scan").hydrogenMolecule().text(), 11, ""},
        {"long title", std::string(80, 'x') + "\nSP        RHF\n", 1, "\nNo method keyword was found\n\n"},
        {"no atomic numbers", Fchk().integer("Number of atoms", 1).text(), 13, " no atomic numbers in archive\n"},
        {"nan", Fchk().integers("Atomic numbers", {1}).line("Current cartesian coordinates              R   N=           3")
                    .line("  0.0 NaN 1.0").text(), 8, " NaNs in archive.  Archive not saved\n"},
        {"two at the origin", Fchk().integers("Atomic numbers", {1, 1}).text(), 1,
         "\n  Corrupted geometry (2).  Archive reset.\n"},
        {"atom count", Fchk().integer("Number of atoms", 1000).text(), 2, "Invalid number of atoms\n"},
        {"atom header", Fchk().line("Number of atoms                            I").text(), 301,
         "Error reading 'fchk' archive [1]\n"},
        {"charge", Fchk().line("Charge I").text(), 302, "Error reading 'fchk' archive [1]\n"},
        {"multiplicity", Fchk().line("Multiplicity I x").text(), 303, "Error reading 'fchk' archive [1]\n"},
        {"basis count", Fchk().hydrogenMolecule().integer("Number of basis functions", 239761).text(), 5,
         "Invalid number of basis functions\n"},
        {"primitive count", Fchk().integer("Number of primitive shells", 0).text(), 7, "Invalid number of primitives\n"},
        {"method name", Fchk().line("Method Name 2 x").text(), 314, "Error reading G92 archive\n>> Method Name 2 x\n"},
        {"shell coordinates", Fchk().line("Coordinates of each shell R N=").text(), 317,
         "Error reading 'fchk' archive [1] \n ---> Coordinates of each shell R N=\n\n"},
        {"MO header", Fchk().line("Alpha MO coefficients R N").text(), 325,
         "Error reading 'fchk' archive [1]\n > Alpha MO coefficients R N\n\n"},
        {"spin density count", Fchk().integer("Number of basis functions", 2).reals("Spin SCF Density", {1, 2}).text(),
         331, "Error reading 'fchk' archive [2]\n"},
        {"post density header", Fchk().line("Total MP2 Density R").text(), 332,
         "Error reading G92 archive\n > Total MP2 Density R\n\n"},
        {"post density count", Fchk().integer("Number of basis functions", 2).reals("Total CC Density", {1, 2}).text(),
         333, "Error reading 'fchk' archive [2]\n"},
        {"spin MP2 count", spinMP2, 335, "Inconsistent count 1 2\nError reading G92 archive\n > " + spinLine + "\n"},
        {"beta density count", Fchk().reals("Density Matrix (Beta)", {1}).text(), 337, ""},
        {"force header", Fchk().line("Cartesian Force Constants R").text(), 338, "Error reading G92 archive (forces 1)\n"},
        {"force count", Fchk().integer("Number of atoms", 3).reals("Cartesian Force Constants", std::vector<double>(44, 1.0)).text(),
         339, "Error reading G92 archive (forces 2)\n"},
        // Declared sizes that the file cannot hold are refused before anything is allocated.
        {"huge MO section", Fchk().integer("Number of basis functions", 239760).reals("Alpha MO coefficients", {1}, 2000000000).text(),
         4, "Error allocating basis functions\n"},
        {"huge orbital energies", Fchk().integer("Number of basis functions", 239760).reals("Alpha Orbital Energies", {1}, 200000).text(),
         4, "Error allocating basis functions\n"},
        {"huge density", Fchk().integer("Number of basis functions", 60000).reals("Total SCF Density", {1}, 1800030000).text(),
         4, "Error allocating scf_rho\n"},
        {"huge post density", Fchk().integer("Number of basis functions", 60000).reals("Total MP2 Density", {1}, 1800030000).text(),
         4, "Error allocating mp2_rho\n"},
        {"huge primitive count", Fchk().integer("Number of primitive shells", 239760).text(), 4, "Error gaussians in G-Loader\n"},
        {"huge shell count", Fchk().integer("Number of contracted shells", 7992).text(), 4, "Error allocating space for shells\n"},
        {"huge force constants", Fchk().integer("Number of atoms", 999).reals("Cartesian Force Constants", {1}, 4492503).text(),
         4, "Error allocating CFC\n"},
    };
    for (const Case& c : cases) {
        // Constructed anew for each case, so that the whole-log comparison below sees only this
        // case's messages.
        LogCapture log;
        // GoogleTest allows one stdout capture at a time, so it has to be collected again before
        // the next case starts one. The check in between is an EXPECT, which does not leave the
        // loop when it fails.
        testing::internal::CaptureStdout();
        EXPECT_EQ(convert(c.text), c.code) << c.what;
        const std::string printed = testing::internal::GetCapturedStdout();
        // Only the refusal with code 11 prints to stdout; for every other case the output must be
        // empty.
        EXPECT_EQ(printed, c.code == 11 ? "\nSCAN calculations are not supported at this time\n\n" : "") << c.what;
        if (!c.log.empty()) {
            EXPECT_EQ(log.all(), c.log) << c.what;
        }
    }
}

TEST(CheckpointReader, ProtocolReportsTheConversionCode) {
    LogCapture log;
    const std::string path = qxtest::writeTempFile("bad.fchk", Fchk().integer("Number of atoms", 1).text());
    // The 13 passed here is not the #13 looked for below. That one is the conversion code for
    // atoms without atomic numbers, as in FailureCodes; the next test passes 13 too and expects
    // #11 and #301.
    const auto r = qxtest::readAll(path, 13);
    // ASSERT, because errors[0] is read next and would be out of range on an empty list.
    ASSERT_EQ(r.errors.size(), 1U);
    EXPECT_NE(r.errors[0].find(" Problem converting Checkpoint file, #13\n"), std::string::npos) << r.errors[0];
}

// A refused file stops where it was refused; the rest of it is no checkpoint of its own, so
// the call after the refusal ends the file.
TEST(CheckpointReader, ARefusedFileIsItsOnlyStructure) {
    struct Case {
        const char* what;
        std::string path;
        int code;
    };
    const Case cases[] = {
        // The relaxed scan of tests/data/fchk/make_fixtures.py: refused at its job line.
        {"relaxed scan", qxtest::dataPath("fchk/water_relaxed_scan.fchk"), 11},
        // Refused at an unreadable header, with readable sections after it.
        {"atom header", qxtest::writeTempFile("header.fchk", Fchk().line("Number of atoms   I").hydrogenMolecule().text()), 301},
    };
    for (const Case& c : cases) {
        LogCapture log;
        testing::internal::CaptureStdout();
        // The second file has a complete hydrogen molecule after its bad header. If reading
        // resumed there, a further text or error would show up in r, so the counts below are the
        // real check.
        const auto r = qxtest::readAll(c.path, 13);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(r.texts.empty()) << c.what;
        ASSERT_EQ(r.errors.size(), 1U) << c.what;
        // Compared whole, with the code as the only part that differs between the cases.
        EXPECT_EQ(r.errors[0], qx::cat(" Problem [3] reading Gaussian checkpoint format:  Problem converting Checkpoint file, #",
                                       c.code, "\n")) << c.what;
        EXPECT_EQ(printed, c.code == 11 ? "\nSCAN calculations are not supported at this time\n\n" : "") << c.what;
    }
}

TEST(CheckpointReader, ScannedValues) {
    qx::CheckpointData d;
    // The order matters. The molecule sets the charge to 0 and the later section replaces it with
    // -1; the Mulliken section follows both, so matching "Charge" anywhere in a label would
    // overwrite the -1.
    const std::string text = Fchk()
                                 .hydrogenMolecule()
                                 .integer("Charge", -1)
                                 .reals("Mulliken Charges", {0.5, -1.5})
                                 .real("SCF Energy", -1.5)
                                 .real("Total Energy", -1.25)
                                 .reals("Alpha Orbital Energies", std::vector<double>(10, -0.5))
                                 .reals("Alpha MO coefficients", std::vector<double>(110, 0.25))
                                 .text();
    ASSERT_EQ(scan(text, d), 0);
    EXPECT_EQ(d.totalCharge, -1);  // "Mulliken Charges" holds "Charge" but not at its start
    // One for "SCF Energy" and one for "Total Energy".
    EXPECT_EQ(d.energyCount, 2);
    EXPECT_EQ(d.nBasis, 10);  // from the orbital energies, before any basis-function count
    EXPECT_EQ(d.nOrbitals, 10);
    EXPECT_EQ(d.alphaCoefficients.size(), 100U);  // 110 announced, 10 x 10 kept
    // Coordinates are stored flat, x y z per atom, so index 5 = 3 x 1 + 2 is the z of the second
    // atom.
    EXPECT_EQ(d.bohrCoordinates[5], 1.4);

    // Without orbital energies or a basis-function count, the size comes from the coefficients
    // alone: 10 x 10 = 100 fits into 110 values and 11 x 11 = 121 does not, so nBasis is 10.
    qx::CheckpointData sqrtOnly;
    ASSERT_EQ(scan(Fchk().hydrogenMolecule().reals("Alpha MO coefficients", std::vector<double>(110, 1.0)).text(), sqrtOnly), 0);
    EXPECT_EQ(sqrtOnly.nBasis, 10);
    EXPECT_EQ(sqrtOnly.energyCount, 0);
    EXPECT_EQ(qx::coefficient(sqrtOnly.alphaCoefficients, 99), 1.0);
    // The text has 1.0 at this place as well, so 0.0 shows that the values past 10 x 10 were
    // dropped and that coefficient gives zero beyond the end.
    EXPECT_EQ(qx::coefficient(sqrtOnly.alphaCoefficients, 100), 0.0);
}

// Every field of an array is the value parseDoublePrefix gives it, on either side of the limits
// of the one-pass reading (15 significant digits, decimal exponents within 22, exponents beyond
// 1000), with and without signs, points and exponent digits.
TEST(CheckpointReader, ArrayRealsAreTheirParsedFields) {
    // Neighbours straddle the limits: 15 digits then 16, 1e22 then 1e23, 1e-22 then 1e-23.
    // 9007199254740993 is 2^53 + 1, midway between two doubles, and the last field of that group
    // lies just below the midpoint between 1 and the next double, so a careless rounding changes
    // the result.
    const std::vector<std::string> fields = {
        "1.40000000E+00", "-7.49631467E+01", "+.5", "5.", "-0.0", "0.000000000000000000000000012345",
        "123456789012345", "1234567890123456", "0.1234567890123456789", "00000000000000000001.5",
        "1e22", "1e23", "1e-22", "1e-23", "4.5e-400", "1.7e309", "-2.5E+0308", "1.5e", "2.5E+",
        "1e0000000000000000000007", "3e1001", "0e999999", "9007199254740993", "1.00000000000000011102230246251565",
        // The layout checkpoints write, and its neighbours.
        "1.23456789E+01", "-0.00000000E+00", "0.00012345E+00", "9.99999999E-14", "9.99999999E-15", "1.23456789E+30",
        "1.23456789E+31", "1.23456789E+123", "1.23456789e-05", "+9.87654321E-01", "1.23456789E+010",
    };
    for (std::size_t at = 0; at < fields.size(); ++at) {
        // The field among others on its line, and the last of its line.
        std::vector<std::string> row = {"0.25", fields[at], "-1.0", "2.0", "3.0", fields[at]};
        std::string values;
        // The break before k == 4 puts four values on the first line and two on the second. The
        // tested field is therefore second on the first line and last on the second.
        for (std::size_t k = 0; k < row.size(); ++k) values += (k == 4 ? "\n " : " ") + row[k];
        qx::CheckpointData d;
        const std::string text = Fchk()
                                     .integer("Number of atoms", 2)
                                     .integers("Atomic numbers", {1, 1})
                                     .line("Current cartesian coordinates              R   N=           6")
                                     .line(values)
                                     .text();
        ASSERT_EQ(scan(text, d), 0) << fields[at];
        for (std::size_t k = 0; k < row.size(); ++k) {
            const double want = qx::parseDoublePrefix(row[k]).value;
            const double got = d.bohrCoordinates[k];
            // Bytes are compared because == would take -0.0 for 0.0 and so miss a lost sign.
            EXPECT_TRUE(std::memcmp(&want, &got, sizeof want) == 0) << row[k] << ": " << got << " vs " << want;
        }
    }
}

TEST(CheckpointReader, MalformedArraysAndSkippedSections) {
    LogCapture log;
    qx::CheckpointData d;
    // A value the number syntax cannot read stops its array: the rest of that line is dropped
    // and the array's remaining lines pass as unrecognised ones.
    const std::string text = Fchk()
                                 .integer("Number of atoms", 2)
                                 .integers("Atomic numbers", {6, 8})
                                 .line("Current cartesian coordinates              R   N=           6")
                                 .line("  1.0 2.0 x 4.0")
                                 .line("  5.0 6.0")
                                 .integer("Number of basis functions", 2)
                                 .reals("Total SCF Density", {1, 2, 3, 4})  // not 2 x 3 / 2: skipped
                                 .integer("Multiplicity", 3)
                                 .text();
    // Neither the unreadable coordinate nor the density of the wrong size fails the scan.
    ASSERT_EQ(scan(text, d), 0);
    EXPECT_EQ(d.bohrCoordinates[0], 1.0);
    EXPECT_EQ(d.bohrCoordinates[1], 2.0);
    EXPECT_EQ(d.bohrCoordinates[2], 0.0);
    // The 4.0 after the bad value is not moved up or stored in its own place; the element stays 0.
    EXPECT_EQ(d.bohrCoordinates[3], 0.0);
    EXPECT_EQ(d.spinMultiplicity, 3);  // the scan went on
    EXPECT_FALSE(d.hasScfTotal);
    // This is the whole log, so the broken coordinate array and its leftover line are passed over
    // silently. Two basis functions need 3 density values and 4 were announced; norb is 0 because
    // no orbital section was read.
    EXPECT_EQ(log.all(), "Error reading scf density (fchk) archive [6] n_rho=4 nbasis=2 norb=0\n");
}

TEST(CheckpointReader, HighAngularMomentumTurnsTheWavefunctionOff) {
    LogCapture log;
    qx::CheckpointData d;
    // The types 4 and -4 come in a second "Shell types" section after the one from sBasis. The
    // scan still returns 0, and two such shells give a single message.
    ASSERT_EQ(scan(Fchk().hydrogenMolecule().sBasis().integers("Shell types", {4, -4}).text(), d), 0);
    EXPECT_TRUE(d.noWavefunction);
    // Checked before the conversion below, whose messages would go into the same capture.
    EXPECT_EQ(log.all(), "\n 'g' functions are not supported.  Wavefunction not converted.\n");
    std::string archive;
    // One such shell beside an S shell is enough to leave the basis out, yet the conversion
    // succeeds.
    ASSERT_EQ(convert(Fchk().hydrogenMolecule().sBasis().integers("Shell types", {0, 4}).text(), &archive), 0);
    EXPECT_EQ(archive.find("BASIS"), std::string::npos);
    // The job line is in columns of four. The 2 atoms remain, while the counts of basis functions,
    // shells and primitives are 0 although sBasis announced two functions.
    EXPECT_NE(archive.find("\n   2   0   0   0   0   1   0   0 RHF "), std::string::npos) << archive;
}

// Neither an atom count nor coordinates are given, so nAtoms follows from the single atomic
// number. Two atoms without coordinates would coincide, which convert answers with 1 in
// FailureCodes; a lone atom may sit at the origin.
TEST(CheckpointReader, OneAtomAtTheOriginIsAccepted) {
    qx::CheckpointData d;
    EXPECT_EQ(scan(Fchk().integers("Atomic numbers", {2}).text(), d), 0);
    EXPECT_EQ(d.nAtoms, 1);
}

}  // namespace
