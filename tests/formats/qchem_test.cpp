#include "formats/qchem.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "emit/sdf_emitter.hpp"
#include "plugin/result_codes.hpp"
#include "formats/native_text.hpp"
#include "support/test_support.hpp"

namespace {

constexpr int kQchemType = 5;
constexpr const char* kImportNote = "Imported from a Q-chem input formated file\n";

struct Job {
    int result = 0;
    std::string message;
    qx::StructureRecord record;
};

// Every call of the reader on one text, as the read protocol makes them, up to the end of the
// input. The kept geometry is not reset here: a test resets it where it begins.
std::vector<Job> readJobs(std::string_view text) {
    std::vector<Job> jobs;
    qx::ReadContext h;
    h.stream = qx::InputStream::fromText(text);
    std::array<char, 64> buffer{};
    qx::NameBuffer name{buffer.data(), static_cast<int>(buffer.size())};
    for (int call = 0; call < 100; ++call) {
        ++h.structureCount;
        h.record.clear();
        Job job;
        job.result = qx::readQchemInput(h, name, job.message);
        if (job.result == qx::kNoMoreStructures) return jobs;
        job.record = h.record;
        jobs.push_back(std::move(job));
    }
    ADD_FAILURE() << "the reader never reached the end of the input";
    return jobs;
}

class QchemReader : public ::testing::Test {
protected:
    void SetUp() override { qx::resetQchemMemory(); }
    void TearDown() override { qx::resetQchemMemory(); }
};

const char* kWater = "$molecule\n0 1\nO 0.0 0.0 0.1173\nH 0.0 0.7572 -0.4692\nH 0.0 -0.7572 -0.4692\n$end\n";

TEST_F(QchemReader, JobsAreSeparatedByAtAtAt) {
    // The line after "@@@" begins the next job even when it opens a block at once.
    const auto jobs = readJobs(std::string(kWater) + "@@@\n$molecule\n1 2\nC 0 0 0\n$end\n");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].result, qx::kReadOk);
    EXPECT_EQ(jobs[0].record.atomCount(), 3);
    EXPECT_EQ(jobs[1].result, qx::kReadOk);
    EXPECT_EQ(jobs[1].record.atomCount(), 1);
    EXPECT_EQ(jobs[1].record.charge, 1);
    EXPECT_EQ(jobs[1].record.multiplicity, 2);
    EXPECT_EQ(jobs[1].record.comments, kImportNote);

    // A job-starting line longer than the host's 255-character field is carried whole.
    const std::string longStart = "$comment" + std::string(300, ' ') + "x\n";
    const auto more = readJobs(std::string(kWater) + "@@@\n" + longStart + "kept\n$end\n" + kWater);
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[1].record.comments, std::string(kImportNote) + " kept\n");
    EXPECT_EQ(more[1].record.atomCount(), 3);

    EXPECT_TRUE(readJobs("").empty());
    // A last line without line end is dropped with the end of the input.
    EXPECT_TRUE(readJobs("$comment").empty());
}

TEST_F(QchemReader, ChargeLine) {
    struct Case {
        const char* molecule;  // the block after "$molecule\n"
        int result;
        int charge;
        int multiplicity;
        const char* message;
    };
    const Case cases[] = {
        {"0,1\nO 0 0 0\n$end\n", 0, 0, 1, ""},
        {"\n   \n\t\n -1 2\nO 0 0 0\n$end\n", 0, -1, 2, ""},
        {", ,\n2,3\nO 0 0 0\n$end\n", 0, 2, 3, ""},
        {"neutral singlet\nO 0 0 0\n$end\n", -1, 0, 1, " Problem reading charge/multiplicity  'neutral singlet'"},
        {"1\nO 0 0 0\n$end\n", -1, 1, 1, " Problem reading charge/multiplicity  '1'"},
        // The input ends before any charge line: that is a failure, not an empty molecule.
        {"\n\n", -1, 0, 1, " Problem reading charge/multiplicity  ''"},
        {"", -1, 0, 1, " Problem reading charge/multiplicity  ''"},
    };
    for (const Case& c : cases) {
        const auto jobs = readJobs(std::string("$molecule\n") + c.molecule);
        ASSERT_FALSE(jobs.empty()) << c.molecule;
        EXPECT_EQ(jobs[0].result, c.result) << c.molecule;
        EXPECT_EQ(jobs[0].record.charge, c.charge) << c.molecule;
        EXPECT_EQ(jobs[0].record.multiplicity, c.multiplicity) << c.molecule;
        if (c.result != 0) {
            EXPECT_EQ(jobs[0].message, c.message) << c.molecule;
        } else {
            EXPECT_EQ(jobs[0].record.atomCount(), 1) << c.molecule;
        }
    }
}

TEST_F(QchemReader, GeometryRowsAndVariables) {
    // Variables after a blank line, written with and without "=".
    const char* zmatrix = "$molecule\n0 1\nO\nH1 O r1\nH2 O r2 H1 theta\n\nr1 = 0.96\nr2 0.96\ntheta=104.5\n$end\n";
    auto jobs = readJobs(zmatrix);
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].record.atomCount(), 3);
    EXPECT_NEAR(jobs[0].record.coordinates[1][0], 0.96, 1e-12);
    EXPECT_NEAR(jobs[0].record.coordinates[2][0], -0.2403648, 1e-6);
    EXPECT_NEAR(jobs[0].record.coordinates[2][1], 0.9294217, 1e-6);

    struct Case {
        const char* molecule;
        const char* message;
    };
    const Case failures[] = {
        {"0 1\nO\nH1 O r1\nH2 O r2 H1 theta\n\nr1\n$end\n", " Problem reading symbol line \"r1\" [1]"},
        // Two to three words after Cartesian rows are no row.
        {"0 1\nO 0 0 0\nH 1, 0\n$end\n", " Problem reading atom line \"H 1, 0\"\n"},
        // A third Z-matrix row without its angle atom is malformed.
        {"0 1\nO\nH 1 0.96\nH 1 0.96\n$end\n", " Problem reading atom line \"H 1 0.96\"\n"},
    };
    for (const Case& c : failures) {
        jobs = readJobs(std::string("$molecule\n") + c.molecule);
        ASSERT_FALSE(jobs.empty());
        EXPECT_EQ(jobs[0].result, -1) << c.molecule;
        EXPECT_EQ(jobs[0].message, c.message) << c.molecule;
    }
}

TEST_F(QchemReader, ReadReusesThePreviousGeometry) {
    const std::string optJob = std::string(kWater).replace(10, 3, "1 2") + "$rem\njobtype opt\n$end\n";
    const std::string readJob = "@@@\n$molecule\nread\n$end\n";

    // READ with nothing kept.
    auto jobs = readJobs("$molecule\n  Read\n$end\n$rem\njobtype sp\n$end\n");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].result, -1);
    EXPECT_EQ(jobs[0].message, " READ not implemented without previous coodrs");

    // After an optimisation only frequencies may follow a READ.
    jobs = readJobs(optJob + readJob + "$rem\njobtype freq\n$end\n");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].record.keywords, " OPT");
    EXPECT_EQ(jobs[1].result, qx::kReadOk);
    EXPECT_EQ(jobs[1].record.atomCount(), 3);
    EXPECT_EQ(jobs[1].record.coordinates, jobs[0].record.coordinates);
    EXPECT_EQ(jobs[1].record.charge, 1);
    EXPECT_EQ(jobs[1].record.multiplicity, 2);
    EXPECT_EQ(jobs[1].record.keywords, " OPT FREQ");
    EXPECT_EQ(jobs[1].record.comments, std::string(kImportNote) +
                                           "!!!Hoping previous READ coords was from an OPT at same level\n"
                                           "!!!This is likely not what is wanted\n");

    qx::resetQchemMemory();
    jobs = readJobs(optJob + readJob + "$rem\njobtype force\n$end\n");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].result, -1);
    EXPECT_EQ(jobs[1].message, " READ not implemented after an OPT");

    // A second READ while the job type after the first is still open.
    qx::resetQchemMemory();
    jobs = readJobs(optJob + readJob + readJob + "$rem\njobtype freq\n$end\n");
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[1].result, qx::kReadOk);
    EXPECT_EQ(jobs[2].result, -1);
    EXPECT_EQ(jobs[2].message, " READ not implemented");

    // Frequencies after the READ close the optimisation; a further READ needs frequencies again.
    qx::resetQchemMemory();
    jobs = readJobs(optJob + readJob + "$rem\njobtype freq\n$end\n" + readJob + "$rem\njobtype sp\n$end\n");
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[1].result, qx::kReadOk);
    EXPECT_EQ(jobs[2].message, " READ not implemented after an OPT");

    // A READ whose job names no job type leaves it open for the next READ; a job with a
    // geometry of its own is not concerned.
    qx::resetQchemMemory();
    jobs = readJobs(optJob + readJob + "@@@\n" + kWater + "$rem\njobtype sp\n$end\n" + readJob +
                    "$rem\njobtype sp\n$end\n");
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[1].result, qx::kReadOk);
    EXPECT_EQ(jobs[2].result, qx::kReadOk);
    EXPECT_EQ(jobs[2].record.keywords, " SOPT");
    EXPECT_EQ(jobs[3].result, qx::kReadOk);
    EXPECT_EQ(jobs[3].record.keywords, " SOPT");

    // A $rem block before the $molecule block has its OPT undone by the block's end.
    qx::resetQchemMemory();
    jobs = readJobs(std::string("$rem\njobtype opt\n$end\n") + kWater + readJob + "$rem\njobtype force\n$end\n");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].result, qx::kReadOk);
    EXPECT_EQ(jobs[1].record.keywords, " SOPT JOBTYPE=FORCE");
    EXPECT_EQ(jobs[1].record.atomCount(), 3);

    // READ rows may be followed by further rows of the block.
    qx::resetQchemMemory();
    jobs = readJobs(std::string(kWater) + "@@@\n$molecule\nread\nNe 5 5 5\n$end\n");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].record.atomCount(), 4);
}

TEST_F(QchemReader, InputBohrConvertsTheJobsCoordinates) {
    constexpr double k = 0.529177249;  // angstrom per bohr, as the archive reader has it
    const char* molecule = "$molecule\n0 1\nO 0.0 0.0 1.0\nH 0.0 2.0 -1.5\n$end\n";
    struct Case {
        const char* rem;   // a $rem block's lines
        bool remFirst;     // the $rem block before the $molecule block
        double scale;
    };
    const Case cases[] = {
        {"input_bohr = true\n", true, k},
        {"input_bohr = true\n", false, k},
        {"INPUT_BOHR TRUE\n", false, k},
        {"Input_Bohr   True  ! coordinates in bohr\n", true, k},
        {"input_bohr 1\n", false, k},
        {"input_bohr false\n", false, 1.0},
        {"input_bohr true\ninput_bohr false\n", false, 1.0},
        // Another variable of the same beginning, or none, leaves the coordinates in angstrom.
        {"input_bohrs true\n", false, 1.0},
        {"jobtype sp\n", false, 1.0},
    };
    for (const Case& c : cases) {
        const std::string rem = std::string("$rem\n") + c.rem + "$end\n";
        const auto jobs = readJobs(c.remFirst ? rem + molecule : molecule + rem);
        ASSERT_EQ(jobs.size(), 1u) << c.rem;
        ASSERT_EQ(jobs[0].result, qx::kReadOk) << c.rem;
        ASSERT_EQ(jobs[0].record.atomCount(), 2) << c.rem;
        EXPECT_EQ(jobs[0].record.coordinates[0], (qx::Vec3{0.0, 0.0, 1.0 * c.scale})) << c.rem << c.remFirst;
        EXPECT_EQ(jobs[0].record.coordinates[1], (qx::Vec3{0.0, 2.0 * c.scale, -1.5 * c.scale})) << c.rem << c.remFirst;
    }

    // Z-matrix lengths are converted, its angles are not: the bohr matrix builds the same
    // molecule as the angstrom one with converted lengths.
    const auto inBohr = readJobs("$molecule\n0 1\nO\nH 1 r\nH 1 r 2 a\n\nr 1.8\na 104.5\n$end\n"
                                 "$rem\ninput_bohr true\n$end\n");
    const auto inAngstrom = readJobs("$molecule\n0 1\nO\nH 1 0.9525190482\nH 1 0.9525190482 2 104.5\n$end\n");
    ASSERT_EQ(inBohr.size(), 1u);
    ASSERT_EQ(inAngstrom.size(), 1u);
    ASSERT_EQ(inBohr[0].record.atomCount(), 3);
    EXPECT_LT(qxtest::largestCoordinateDifference(inBohr[0].record.coordinates, inAngstrom[0].record.coordinates), 1e-6);
}

TEST_F(QchemReader, ReadKeepsTheUnitsOfTheGeometryItReads) {
    constexpr double k = 0.529177249;
    const std::string bohrJob = "$molecule\n0 1\nNe 0 0 2.0\n$end\n$rem\ninput_bohr true\n$end\n";
    const std::string angstromJob = "$molecule\n0 1\nNe 0 0 2.0\n$end\n";
    const std::string readJob = "@@@\n$molecule\nread\n$end\n";
    const std::string readJobInBohr = readJob + "$rem\ninput_bohr true\n$end\n";
    struct Case {
        std::string text;
        std::vector<double> z;  // each job's z coordinate
    };
    const Case cases[] = {
        {bohrJob + readJob, {2.0 * k, 2.0 * k}},
        {angstromJob + readJobInBohr, {2.0, 2.0}},
        {bohrJob + readJob + readJob, {2.0 * k, 2.0 * k, 2.0 * k}},
        // The units are the job's: a job of its own geometry after a bohr job is in angstrom.
        {bohrJob + "@@@\n" + angstromJob + readJob, {2.0 * k, 2.0, 2.0}},
    };
    for (const Case& c : cases) {
        qx::resetQchemMemory();
        const auto jobs = readJobs(c.text);
        ASSERT_EQ(jobs.size(), c.z.size()) << c.text;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            ASSERT_EQ(jobs[i].record.atomCount(), 1) << c.text << i;
            EXPECT_EQ(jobs[i].record.coordinates[0][2], c.z[i]) << c.text << i;
        }
    }
}

TEST_F(QchemReader, FragmentsGiveAllTheirAtomsWithTheTotalChargeLine) {
    struct Case {
        const char* molecule;  // the block after "$molecule\n"
        int result;
        int charge;
        int multiplicity;
        int atoms;
        const char* message;
    };
    const Case cases[] = {
        {"0 1\n--\n0 2\nC 0 0 0\n--\n0 2\nC 0 0 1.5\n$end\n", 0, 0, 1, 2, ""},
        {"1 1\n--\n1 1\nNa 0 0 0\n--\n0 1\nO 0 0 2.3\nH 0 0.76 2.9\nH 0 -0.76 2.9\n$end\n", 0, 1, 1, 4, ""},
        {"0 1\n--\n-1 1\nCl 0 0 0\n--\n1 1\nNa 0 0 2.4\n--\n0 1\nAr 0 0 6\n$end\n", 0, 0, 1, 3, ""},
        // Commas count as blanks in every charge line; a "--" may have blanks about it.
        {"0,1\n  --  \n-1,1\nCl 0 0 0\n--\n1,1\nNa 0 0 2.4\n$end\n", 0, 0, 1, 2, ""},
        {"0 1\n--\nC 0 0 0\n$end\n", -1, 0, 1, 0, " Problem reading charge/multiplicity  'C 0 0 0'"},
        {"0 1\n--\n0 2\nC 0 0 0\n--\n$end\n", -1, 0, 1, 0, " Problem reading charge/multiplicity  '$end'"},
        {"0 1\n--\n", -1, 0, 1, 0, " Problem reading charge/multiplicity  ''"},
    };
    for (const Case& c : cases) {
        const auto jobs = readJobs(std::string("$molecule\n") + c.molecule);
        ASSERT_FALSE(jobs.empty()) << c.molecule;
        EXPECT_EQ(jobs[0].result, c.result) << c.molecule;
        EXPECT_EQ(jobs[0].record.charge, c.charge) << c.molecule;
        EXPECT_EQ(jobs[0].record.multiplicity, c.multiplicity) << c.molecule;
        EXPECT_EQ(jobs[0].record.atomCount(), c.atoms) << c.molecule;
        EXPECT_EQ(jobs[0].message, c.message) << c.molecule;
    }
}

TEST_F(QchemReader, KeptGeometryOutlivesTheFile) {
    // A file that ends inside its $molecule block gives no atoms, but its rows are kept.
    auto jobs = readJobs("$molecule\n0 3\nO 0 0 0\nO 0 0 1.21\n");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].result, qx::kReadOk);
    EXPECT_EQ(jobs[0].record.atomCount(), 0);

    // The memory is the module's: a READ in the first job of the next file uses those rows.
    const std::string readOnly = "$molecule\nread\n$end\n";
    jobs = readJobs(readOnly);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].result, qx::kReadOk);
    EXPECT_EQ(jobs[0].record.atomCount(), 2);
    EXPECT_EQ(jobs[0].record.multiplicity, 3);

    qx::resetQchemMemory();
    jobs = readJobs(readOnly);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].message, " READ not implemented without previous coodrs");
}

TEST_F(QchemReader, RemTranslation) {
    struct Case {
        const char* rem;
        const char* keywords;
    };
    const Case cases[] = {
        {"JOBTYPE FREQ\nEXCHANGE B3LYP\nBASIS 6-31G*\n", " SOPT FREQ EXCHANGE=B3LYP 6-31G*"},
        {"EXCHANGE B3LYP\nBASIS 6-31G*\nJOBTYPE FREQ\n", " SOPT EXCHANGE=B3LYP 6-31G* SOPT FREQ"},
        {"BASIS gen\n", " SOPT 6-31G* GBASIS=USER-FILE.BAS"},
        {"basis General\n", " SOPT 6-31G* GBASIS=USER-FILE.BAS"},
        {"EXCHANGE hf\n", " SOPT HF"},
        {"JOBTYPE = OPT\n", " OPT"},
        {"jobtyp sp\n", " SOPT"},
        {"JobType ts\n", " TSOPT"},
        {"jobtype force\n", " SOPT JOBTYPE=FORCE"},
        {"jobtype Freq\n", " SOPT FREQ"},
        {"jobtype nmr\n", " SOPT JOBTYPE=nmr"},
        {"jobtype\njobtype =\n\n", ""},
        // Only the first two words count; "!" begins a comment line.
        {"scf_convergence 8  tighter than the default\n! basis sto-3g\n", " SOPT scf_convergence=8"},
        {"  method = b3lyp\n", " SOPT method=b3lyp"},
        {"ExChAnGe  HF\nunrestricted true\n", " SOPT HF unrestricted=true"},
    };
    for (const Case& c : cases) {
        const auto jobs = readJobs(std::string("$rem\n") + c.rem + "$end\n");
        ASSERT_EQ(jobs.size(), 1u) << c.rem;
        EXPECT_EQ(jobs[0].result, qx::kReadOk) << c.rem;
        EXPECT_EQ(jobs[0].record.keywords, c.keywords) << c.rem;
    }

    // Each $rem block rebuilds the keywords, erasing an $xc_functional text before it.
    auto jobs = readJobs("$rem\nbasis sto-3g\n$end\n$xc_functional\nX B88 1.0\n$end\n$rem\njobtype opt\n$end\n");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].record.keywords, " OPT");

    // Keys, values and the keyword text are cut to their storage.
    jobs = readJobs("$rem\n" + std::string(80, 'k') + " " + std::string(200, 'v') + "\n$end\n");
    EXPECT_EQ(jobs[0].record.keywords, " SOPT " + std::string(63, 'k') + "=" + std::string(159, 'v'));
    std::string many = "$rem\n";
    for (int i = 0; i < 200; ++i) many += "key" + std::to_string(i) + " value\n";
    jobs = readJobs(many + "$end\n");
    EXPECT_EQ(jobs[0].record.keywords.size(), qx::StructureRecord::kKeywordsLimit);
    EXPECT_TRUE(jobs[0].record.keywords.starts_with(" SOPT key0=value key1=value"));
}

TEST_F(QchemReader, XcFunctionalAndComment) {
    auto jobs = readJobs("$rem\nexchange general\n$end\n$xc_functional\nX B88 0.72\nK 0.28\n"
                         "C LYP 0.81\nC VWN 0.19\nX\nC LYP\n$end\n");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].record.keywords, " SOPT exchange=general XCFUNC=B88:0.72,HF:0.28,C,LYP:0.81,VWN:0.19,");

    // "$xc_functi" is enough; tokens are compared exactly (k is no K); the text keeps to 131
    // characters.
    std::string xc = "$XC_FUNCTI\nk 0.5\n";
    for (int i = 0; i < 20; ++i) xc += "X Slater" + std::to_string(i) + " 0.05\n";
    jobs = readJobs(xc + "$end\n");
    const std::string& k = jobs[0].record.keywords;
    EXPECT_EQ(k.size(), 131u);
    EXPECT_TRUE(k.starts_with(" XCFUNC=Slater0:0.05,Slater1:0.05,")) << k;

    jobs = readJobs("$comment\nhello\n  indented\n\n$END\n");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].record.comments, std::string(kImportNote) + " hello\n  indented\n\n");
    EXPECT_EQ(jobs[0].record.atomCount(), 0);
}

TEST_F(QchemReader, AFailedJobDoesNotLeakIntoTheNext) {
    const auto jobs = readJobs("$molecule\nread\nO 0 0 0\n$end\n$rem\njobtype sp\n$end\n@@@\n" + std::string(kWater));
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].result, -1);
    EXPECT_EQ(jobs[1].result, qx::kReadOk);
    EXPECT_EQ(jobs[1].record.atomCount(), 3);
    EXPECT_EQ(jobs[1].record.keywords, "");
}

// Files written by Open Babel's Q-Chem input writer (tests/data/qchem/SOURCES.md) and
// hand-written inputs in the manual's shapes, converted by the CLI.
TEST_F(QchemReader, FilesConvertEndToEnd) {
    struct Expected {
        const char* keywords;
        int charge;
        int multiplicity;
        std::vector<int> atomicNumbers;
        const char* reference;  // xyz the file was written from, or none
    };
    struct Case {
        const char* file;
        std::vector<Expected> structures;
    };
    const std::vector<Case> cases = {
        {"qchem/ethanol.in", {{" SOPT exchange=b3lyp 6-31G*", 0, 1, {6, 6, 8, 1, 1, 1, 1, 1, 1}, "amsol/reference/ethanol.xyz"}}},
        {"qchem/acetate.in", {{" OPT HF 6-31+G*", -1, 1, {6, 6, 8, 8, 1, 1, 1}, "amsol/reference/acetate.xyz"}}},
        {"qchem/methyl.in",
         {{" SOPT FREQ exchange=b3lyp 6-31G* GBASIS=USER-FILE.BAS unrestricted=true", 0, 2, {6, 1, 1, 1},
           "amsol/reference/methyl.xyz"}}},
        {"qchem/opt_then_freq.in",
         {{" OPT HF 6-31G*", 0, 1, {8, 1, 1}, nullptr},
          {" OPT FREQ HF 6-31G*", 0, 1, {8, 1, 1}, nullptr},
          {" SOPT 6-31G* GBASIS=USER-FILE.BAS scf_convergence=8", 1, 2, {6, 1, 1, 1, 1}, nullptr}}},
        {"qchem/zmatrix_variables.in",
         {{" SOPT EXCHANGE=general cc-pvdz XCFUNC=B88:0.72,HF:0.28,C,LYP:0.81,VWN:0.19,", 0, 1, {8, 1, 1}, nullptr}}},
        {"qchem/ethylene_zmatrix.in", {{" SOPT JOBTYPE=FORCE", 0, 1, {6, 6, 1, 1, 1, 1}, nullptr}}},
        {"qchem/ethylene_zmatrix_bohr.in", {{" SOPT JOBTYPE=FORCE input_bohr=true", 0, 1, {6, 6, 1, 1, 1, 1}, nullptr}}},
        {"qchem/ethanol_angstrom.in",
         {{" SOPT METHOD=B3LYP 6-31G* SYM_IGNORE=TRUE", 0, 1, {6, 6, 8, 1, 1, 1, 1, 1, 1}, nullptr}}},
        {"qchem/ethanol_bohr.in",
         {{" SOPT METHOD=B3LYP 6-31G* INPUT_BOHR=TRUE SYM_IGNORE=TRUE", 0, 1, {6, 6, 8, 1, 1, 1, 1, 1, 1}, nullptr}}},
        {"qchem/ethane_eda_fragments.in",
         {{" SOPT JOBTYPE=eda method=b3lyp 6-31G*", 0, 1, {6, 1, 1, 1, 6, 1, 1, 1}, nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const qxtest::CliRun run = qxtest::runConvert(qxtest::dataPath(c.file));
        EXPECT_EQ(run.status, 0);
        const auto structures = qxtest::parseNative(run.output);
        ASSERT_EQ(structures.size(), c.structures.size());
        for (std::size_t i = 0; i < structures.size(); ++i) {
            const Expected& e = c.structures[i];
            EXPECT_EQ(structures[i].keywords, e.keywords) << i;
            EXPECT_EQ(structures[i].charge, e.charge) << i;
            EXPECT_EQ(structures[i].multiplicity, e.multiplicity) << i;
            EXPECT_EQ(structures[i].atomicNumbers, e.atomicNumbers) << i;
            if (e.reference != nullptr) {
                const auto ref = qxtest::readReferenceXyz(qxtest::dataPath(e.reference));
                EXPECT_LT(qxtest::largestCoordinateDifference(structures[i].coordinates, ref.coordinates), 1e-9);
            }
        }

        // In process, with the memory reset, the same text arrives in chunks of any size.
        qx::resetQchemMemory();
        const std::string whole = qxtest::joined(qxtest::readAll(qxtest::dataPath(c.file), kQchemType));
        EXPECT_EQ(whole, run.output);
        for (int size : {768, 771, 1000, 4096}) {
            qx::resetQchemMemory();
            EXPECT_EQ(qxtest::joined(qxtest::readAll(qxtest::dataPath(c.file), kQchemType, size)), whole) << size;
        }
    }

    // The READ of the second job gives the first job's geometry; the manual's Z-matrices give
    // their bond lengths and angles.
    const auto jobs = qxtest::parseNative(qxtest::runConvert(qxtest::dataPath("qchem/opt_then_freq.in")).output);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[1].coordinates, jobs[0].coordinates);
    const auto water = qxtest::parseNative(qxtest::runConvert(qxtest::dataPath("qchem/zmatrix_variables.in")).output);
    ASSERT_EQ(water.size(), 1u);
    EXPECT_NEAR(qxtest::distance(water[0].coordinates[0], water[0].coordinates[2]), 1.0, 1e-8);
    const auto ethylene = qxtest::parseNative(qxtest::runConvert(qxtest::dataPath("qchem/ethylene_zmatrix.in")).output);
    ASSERT_EQ(ethylene.size(), 1u);
    EXPECT_NEAR(qxtest::distance(ethylene[0].coordinates[0], ethylene[0].coordinates[1]), 1.33, 1e-8);
    EXPECT_NEAR(qxtest::distance(ethylene[0].coordinates[1], ethylene[0].coordinates[5]), 1.08, 1e-8);

    // Inputs in bohr give the molecules of their angstrom twins: ASE's ethanol, written by ASE
    // in both units (its %f digits and its own bohr bound the agreement), and the ethylene
    // Z-matrix with its lengths in bohr.
    const auto twins = [](const char* bohr, const char* angstrom) {
        const auto a = qxtest::parseNative(qxtest::runConvert(qxtest::dataPath(bohr)).output);
        const auto b = qxtest::parseNative(qxtest::runConvert(qxtest::dataPath(angstrom)).output);
        return a.size() == 1 && b.size() == 1 ? qxtest::largestCoordinateDifference(a[0].coordinates, b[0].coordinates) : 1e9;
    };
    EXPECT_LT(twins("qchem/ethanol_bohr.in", "qchem/ethanol_angstrom.in"), 1.5e-6);
    EXPECT_LT(twins("qchem/ethylene_zmatrix_bohr.in", "qchem/ethylene_zmatrix.in"), 1e-7);

    // The fragments of an EDA job: both methyl groups, in the file's order.
    const auto ethane = qxtest::parseNative(qxtest::runConvert(qxtest::dataPath("qchem/ethane_eda_fragments.in")).output);
    ASSERT_EQ(ethane.size(), 1u);
    ASSERT_EQ(ethane[0].coordinates.size(), 8u);
    EXPECT_NEAR(qxtest::distance(ethane[0].coordinates[0], ethane[0].coordinates[4]), 1.524418, 1e-9);
}

TEST_F(QchemReader, BadFilesReportTheirFailure) {
    struct Case {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        {"qchem/bad/read_first.in", " Problem [-1] reading q-chem input format:  READ not implemented without previous coodrs"},
        {"qchem/bad/charge_line.in",
         " Problem [-1] reading q-chem input format:  Problem reading charge/multiplicity  'neutral singlet'"},
    };
    for (const Case& c : cases) {
        qx::resetQchemMemory();
        const qxtest::ReadResult r = qxtest::readAll(qxtest::dataPath(c.file), kQchemType);
        ASSERT_TRUE(r.opened) << c.file;
        ASSERT_EQ(r.errors.size(), 1u) << c.file;
        EXPECT_EQ(r.errors[0], c.error);
        EXPECT_TRUE(r.texts.empty()) << c.file;
        EXPECT_EQ(qxtest::runConvert(qxtest::dataPath(c.file)).status, 1) << c.file;
    }
}

// A job that reads the kept geometry writes the text the same job with the geometry written out
// gives (the emitters copy the rows they wrote for the last such job): in every style, chunk by
// chunk in small buffers and in one, over geometries that change between the READ jobs (rows
// added by a READ, a new molecule, one in bohr) and one above 999 atoms (SDF V3000).
TEST_F(QchemReader, ReadJobsWriteWhatTheirGeometryWrittenOutGives) {
    struct FixedClock {
        FixedClock() { qx::setSdfClock([] { return qx::SdfTimestamp{6, 14, 2024, 15, 30}; }); }
        ~FixedClock() { qx::setSdfClock(nullptr); }
    } fixedClock;
    const auto rows = [](int n, double shift) {
        std::string text;
        const char* elements[] = {"C", "H", "O", "N", "Cl", "H"};
        for (int i = 0; i < n; ++i) {
            text.append(elements[i % 6]);
            if (i % 7 == 3) text.append(std::to_string(i));  // labels of varying length
            text.append(" ").append(std::to_string(0.37 * i - 20.0 + shift)).append(" -0.0 ");
            text.append(std::to_string((i % 11) * 1.25 - shift)).append("\n");
        }
        return text;
    };
    const std::string big = rows(1001, 0.0);
    const std::string extended = std::string(big).append("Ne 0.5 0.5 99.0\n");
    const std::string small = rows(23, 0.125);
    const std::string bohr = "$rem\ninput_bohr true\n$end\n";
    struct JobPair {
        std::string withRead;   // the $molecule block of the job in the file with READ
        std::string written;    // the same job with its geometry written out
    };
    const auto molecule = [](std::string_view charge, const std::string& body) {
        return std::string("$molecule\n").append(charge).append("\n").append(body).append("$end\n");
    };
    const std::string read = "$molecule\nread\n$end\n";
    const std::vector<JobPair> jobs = {
        {molecule("0 1", big), molecule("0 1", big)},
        {read, molecule("0 1", big)},
        {read, molecule("0 1", big)},
        {read, molecule("0 1", big)},
        {"$molecule\nread\nNe 0.5 0.5 99.0\n$end\n", molecule("0 1", extended)},
        {read, molecule("0 1", extended)},
        {read, molecule("0 1", extended)},
        {molecule("1 2", small), molecule("1 2", small)},
        {read, molecule("1 2", small)},
        {read, molecule("1 2", small)},
        {molecule("-1 1", small).append(bohr), molecule("-1 1", small).append(bohr)},
        {std::string(read).append(bohr), molecule("-1 1", small).append(bohr)},
        {std::string(read).append(bohr), molecule("-1 1", small).append(bohr)},
        {std::string(read).append(bohr), molecule("-1 1", small).append(bohr)},
    };
    std::string withRead;
    std::string written;
    for (const JobPair& job : jobs) {
        if (!withRead.empty()) {
            withRead += "@@@\n";
            written += "@@@\n";
        }
        withRead += job.withRead;
        written += job.written;
    }
    const std::string readPath = qxtest::writeTempFile("read_jobs.in", withRead);
    const std::string writtenPath = qxtest::writeTempFile("written_jobs.in", written);
    for (const int style : {0, 1, 2}) {
        for (const int size : {768, 769, 1000, 4093, 1 << 20}) {
            qx::resetQchemMemory();
            const qxtest::ReadResult a = qxtest::readAll(readPath, kQchemType + 1000 * style, size);
            qx::resetQchemMemory();
            const qxtest::ReadResult b = qxtest::readAll(writtenPath, kQchemType + 1000 * style, size);
            ASSERT_EQ(a.texts.size(), jobs.size());
            EXPECT_TRUE(a.errors.empty());
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                ASSERT_EQ(a.texts[i], b.texts[i]) << "style " << style << " size " << size << " job " << i;
            }
        }
    }
}

}  // namespace
