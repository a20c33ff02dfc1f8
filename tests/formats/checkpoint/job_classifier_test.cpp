/*
 * Checks how a checkpoint's job line is turned into the fields of a CheckpointData, and how two
 * later steps read or finish such fields. The job-line tests build their input with a
 * column-padding helper or pass short raw lines, then compare return codes, exact field text and
 * messages. The pseudopotential and excited-state tests call their functions directly on table
 * rows, so they don't depend on the job-line parsing. Trailing blanks in the expected strings are
 * part of the result.
 */
#include "formats/checkpoint/job_classifier.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "structure/log.hpp"
#include "support/test_support.hpp"

namespace {

using qxtest::LogCapture;

// The three columns of a checkpoint job line: type in 10, method in 30, basis after.
std::string job(std::string_view type, std::string_view method, std::string_view basis) {
    std::string line(type);
    // resize pads or cuts: "SP" gains eight blanks, so the method starts at index 10 whatever the
    // type's length.
    line.resize(10, ' ');
    line += method;
    line.resize(40, ' ');
    line += basis;
    return line + "\n";
}

TEST(JobClassifier, JobLineFields) {
    // The method is upper-cased and cut or padded to 8 characters, so "CASSCF(6,6)" becomes
    // "CASSCF(6". The last row stops after 30 characters, so it has no basis column and must still
    // return 0.
    struct Case {
        std::string line;
        const char* opt;
        const char* freq;
        const char* method;
        const char* basis;
    } cases[] = {
        {job("FOPT", "RB3LYP", "6-31G(d)"), "OPT     ", "    ", "RB3LYP  ", "6-31G(d)"},
        {job("freq", "rhf", "STO-3G"), "NOOPT", "FREQ", "RHF     ", "STO-3G"},
        {job("GUESS", "HF", "STO-3G"), "NOOPT", "    ", "HF      ", "STO-3G"},
        {job("SP", "UB3LYP", "x"), "NOOPT   ", "    ", "UB3LYP  ", "x"},
        {job("PTS", "CASSCF(6,6)", "cc-pVDZ"), "TSOPT   ", "    ", "CASSCF(6", "cc-pVDZ"},
        {job("Force", "MP2", "6-311+G(2d,p)"), "NOOPT   ", "    ", "MP2     ", "6-311+G(2d,p)"},
        {job("POPT", "HF", "").substr(0, 30) + "\n", "OPT     ", "    ", "HF      ", ""},
    };
    for (const Case& c : cases) {
        // A fresh record per row keeps one row's fields from satisfying the next row's checks.
        qx::CheckpointData d;
        EXPECT_EQ(qx::classifyJobLine(d, c.line), 0) << c.line;
        EXPECT_EQ(d.optField, c.opt) << c.line;
        EXPECT_EQ(d.freqField, c.freq) << c.line;
        EXPECT_EQ(d.methodField, c.method) << c.line;
        EXPECT_EQ(d.basisName, c.basis) << c.line;
        EXPECT_EQ(d.basisField, c.basis) << c.line;
    }
}

TEST(JobClassifier, LongBasisNames) {
    qx::CheckpointData d;
    ASSERT_EQ(qx::classifyJobLine(d, job("SP", "HF", "aug-cc-pVTZ-PP-ABCDEFGHIJKLMN")), 0);
    EXPECT_EQ(d.basisName, "aug-cc-pVTZ-PP-ABCDEFGH");  // 23 characters kept
    // The same 29-character name is cut at two lengths: basisField keeps 15 characters.
    EXPECT_EQ(d.basisField, "aug-cc-pVTZ-PP-");
}

TEST(JobClassifier, RefusedJobLines) {
    {
        LogCapture log;
        qx::CheckpointData d;
        EXPECT_EQ(qx::classifyJobLine(d, "   \n"), 1);
        EXPECT_EQ(log.lines, std::vector<std::string>{"\nNo type keyword was found\n\n"});
    }
    {
        LogCapture log;
        qx::CheckpointData d;
        EXPECT_EQ(qx::classifyJobLine(d, "SP       \n"), 1);
        EXPECT_EQ(log.lines, std::vector<std::string>{"\nNo method keyword was found\n\n"});
    }
    qx::CheckpointData d;
    // The scan refusal is expected on standard output, not in the log, so capture has to start
    // before the call.
    testing::internal::CaptureStdout();
    EXPECT_EQ(qx::classifyJobLine(d, job("Scan", "RHF", "STO-3G")), 11);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nSCAN calculations are not supported at this time\n\n");
}

TEST(JobClassifier, PseudopotentialFamilies) {
    // Case matters: "CEP-31G" gives 2 but "cep-31g" gives -1. "LANL2" is too short to match,
    // though "LANL2DZ" does.
    struct Case {
        const char* basis;
        int code;
    } cases[] = {{"LANL2DZ", 10}, {"LANL1MB", 10}, {"SHC", 10}, {"SEC-x", 10}, {"CEP-31G", 2},
                 {"CEP-121G", 2}, {"cep-31g", -1}, {"6-31G", -1}, {"", -1},  {"LANL2", -1}};
    for (const Case& c : cases) EXPECT_EQ(qx::pseudopotentialCode(c.basis), c.code) << c.basis;
}

TEST(JobClassifier, ExcitedStateMethod) {
    // A suffix goes after the trimmed name, and the result is padded or cut to 8: "AB" with
    // 1234567 gives "AB;12345". State 0, an empty name and names of six or more characters here
    // stay unchanged, unpadded.
    struct Case {
        const char* method;
        int state;
        const char* finished;
    } cases[] = {
        {"CIS     ", 2, "CIS;2   "}, {"RB3LYP  ", 2, "RB3LYP  "}, {"TD      ", 12, "TD;12   "},
        {"B3LYP", 1, "B3LYP;1 "},    {"CIS", 0, "CIS"},           {"", 3, ""},
        {"RCIS    ", 123, "RCIS;123"}, {"ABCDEFGH", 2, "ABCDEFGH"}, {"AB", 1234567, "AB;12345"},
    };
    for (const Case& c : cases) {
        // The field is edited in place, so the row's own text stays intact for the failure
        // message.
        std::string m = c.method;
        qx::finishMethodField(m, c.state);
        EXPECT_EQ(m, c.finished) << c.method << " " << c.state;
    }
}

}  // namespace
