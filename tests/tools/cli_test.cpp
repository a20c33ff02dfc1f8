/*
 * Runs the built qxext program through the shell and checks what a user sees: the exit status,
 * standard output and, where a test names a file for it, standard error. The tests expect status 0
 * for success, 1 when a file or the plug-in cannot be read, and 2 when the command line itself is
 * wrong. Input is the bundled water example or small files written by the test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/test_support.hpp"

namespace {

struct CliRun {
    int status = -1;
    std::string out;
};

// Runs qxext with arguments; standard error goes to errFile when given, else is dropped.
CliRun qxext(const std::string& args, const std::string& errFile = qxtest::nullDevice()) {
    // Only the program's path is quoted. args reaches the shell as it stands, which splits it into
    // words, so one string can carry several options.
    const qxtest::CommandRun run = qxtest::runCommand(qxtest::shellWord(QX_CLI_PATH) + " " + args + " 2>" + errFile);
    return {run.status, run.output};
}

TEST(Cli, ConvertsTheBundledExample) {
    const CliRun r = qxext("convert " + std::string(QX_SOURCE_DIR) + "/examples/water.xyz");
    EXPECT_EQ(r.status, 0);
    // A position of 0 means the output begins with this text, so nothing may be printed before the
    // first structure.
    EXPECT_EQ(r.out.find(" SOPT MMFF\nwater\n0 1\n 8   0.000000000   0.000000000   0.117000000\n"), 0u);
    EXPECT_NE(r.out.find(" SOPT MMFF\nsecond water\n"), std::string::npos);
    // Any buffer size gives the same text.
    EXPECT_EQ(qxext("convert --buffer 768 " + std::string(QX_SOURCE_DIR) + "/examples/water.xyz").out, r.out);
}

TEST(Cli, FormatsTypeAndFormatOverride) {
    const CliRun formats = qxext("formats");
    EXPECT_EQ(formats.status, 0);
    EXPECT_NE(formats.out.find(" 6  xyz          6  xyz format (4/5 column)\n"), std::string::npos) << formats.out;
    EXPECT_NE(formats.out.find("19  fchk        13  Gaussian checkpoint\n"), std::string::npos);
    EXPECT_EQ(qxext("type a.xyz b.XYZ c.fchk").out, "a.xyz: 6\nb.XYZ: 6\nc.fchk: 13\n");
    // The same text is refused under the extension dat and read once the format is forced, so the
    // extension alone decides the first result.
    const std::string dat = qxtest::writeTempFile("coords.dat", "C 0 0 0\nO 0 0 1.2\n");
    EXPECT_EQ(qxext("convert " + dat).status, 1);
    const CliRun forced = qxext("convert --format xyz " + dat);
    EXPECT_EQ(forced.status, 0);
    EXPECT_NE(forced.out.find(" 6   0.000000000"), std::string::npos);
    EXPECT_EQ(qxext("convert --format 7 " + dat).out, forced.out);
}

TEST(Cli, FailuresAndUsageErrors) {
    const std::string err = qxtest::writeTempFile("err.txt", "");
    const std::string empty = qxtest::writeTempFile("empty.xyz", "");
    const CliRun r = qxext("convert " + empty, err);
    EXPECT_EQ(r.status, 1);
    // An empty file is reported as a failure of structure 1, yet the summary counts files and
    // failures separately: 1 file, 1 failed.
    EXPECT_EQ(qxtest::consoleText(qxtest::readFile(err)), empty + ": structure 1: No structures found in 'xyz format (4/5 column)' file\n"
                                     "0 structures converted from 1 file, 1 failed\n");
    EXPECT_EQ(qxext("convert /nonexistent/x.xyz").status, 1);
    EXPECT_EQ(qxext("").status, 2);
    EXPECT_EQ(qxext("convert").status, 2);
    // A buffer of 100 is refused as a usage error, while the first test passes 768.
    EXPECT_EQ(qxext("convert --buffer 100 x.xyz").status, 2);
    EXPECT_EQ(qxext("convert --frobnicate x.xyz").status, 2);
    EXPECT_EQ(qxext("--help").status, 0);
    EXPECT_EQ(qxext("--plugin /nonexistent/libQxExt.so formats").status, 1);
}

// --bonds is the open option's bit 2, alone or added to --option: bonds for an xyz file.
TEST(Cli, BondsAddTwoToTheOpenOption) {
    const std::string water = std::string(QX_SOURCE_DIR) + "/examples/water.xyz";
    const CliRun bonds = qxext("convert -q --bonds --to mol2 " + water);
    EXPECT_EQ(bonds.status, 0);
    EXPECT_NE(bonds.out.find("@<TRIPOS>BOND\n    1     1    2   1 \n    2     1    3   1 \n"), std::string::npos) << bonds.out;
    EXPECT_EQ(qxext("convert -q --option 2 --to mol2 " + water).out, bonds.out);
    // Option 1 with --bonds must act as 1 + 2 = 3, so the bit is added and does not replace the
    // option given.
    EXPECT_EQ(qxext("convert -q --option 1 --bonds --to mol2 " + water).out, qxext("convert -q --option 3 --to mol2 " + water).out);
    EXPECT_EQ(qxext("convert -q --to mol2 " + water).out.find("    1     1    2   1 \n"), std::string::npos);
}

TEST(Cli, VerboseNamesAndOutputFile) {
    const std::string err = qxtest::writeTempFile("names.txt", "");
    const std::string out = qxtest::writeTempFile("out.txt", "");
    const CliRun r = qxext("convert -v -o " + out + " " + std::string(QX_SOURCE_DIR) + "/examples/water.xyz", err);
    EXPECT_EQ(r.status, 0);
    // With -o the text goes to the file alone, while names and the summary go to standard error.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(qxtest::consoleText(qxtest::readFile(err)), "water\nsecond water\n2 structures converted from 1 file\n");
    EXPECT_EQ(qxtest::readFile(out).find(" SOPT MMFF\nwater\n"), 0u);
}

}  // namespace
