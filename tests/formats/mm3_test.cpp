// MM3/MM4 input: the fixed columns, the skip rules, the failures and the bond orders from QxMin.

#include "formats/mm3.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bonds/bond_orders.hpp"
#include "formats/failure_messages.hpp"
#include "platform/platform.hpp"
#include "structure/log.hpp"
#include "support/test_support.hpp"

namespace {

std::string& logged() {
    static std::string text;
    return text;
}
void captureLog(const char* text) { logged() += text; }

std::string qxminPath() {
    const std::string plugin = QX_PLUGIN_PATH;
    return plugin.substr(0, plugin.find_last_of('/') + 1) + qx::platform::sharedLibraryName("QxMin");
}

// A line with texts placed at 1-based columns.
std::string cols(std::initializer_list<std::pair<std::size_t, std::string_view>> fields) {
    std::string line;
    for (const auto& [first, text] : fields) {
        if (line.size() < first - 1 + text.size()) line.resize(first - 1 + text.size(), ' ');
        line.replace(first - 1, text.size(), text);
    }
    return line + "\n";
}

// One atom in the columns of the first (second = false) or second atom of a line.
std::string atomCells(double x, double y, double z, std::string_view symbol, int type) {
    std::array<char, 64> buf{};
    std::snprintf(buf.data(), buf.size(), "%10.5f%10.5f%10.5f%-2.2s%3d", x, y, z, std::string(symbol).c_str(), type);
    return buf.data();
}

std::string titleLine(int atoms, std::string_view title = "job") {
    std::array<char, 8> n{};
    std::snprintf(n.data(), n.size(), "%4d", atoms);
    return cols({{1, title}, {62, n.data()}});
}

struct JobResult {
    int result = 0;
    std::string message;
    std::string name;
    qx::StructureRecord record;
};

// Reads the jobs of text one call after another, as GenericRead does.
std::vector<JobResult> readJobs(const std::string& text, int calls) {
    qx::ReadContext h;
    h.stream = qx::InputStream::fromText(text);
    std::vector<JobResult> out;
    for (int k = 0; k < calls; ++k) {
        std::array<char, 256> nameData{};
        qx::NameBuffer name{nameData.data(), static_cast<int>(nameData.size())};
        h.record.clear();
        JobResult r;
        r.result = qx::readMmInput(h, name, r.message);
        r.name = std::string(name.view());
        r.record = h.record;
        out.push_back(std::move(r));
    }
    return out;
}

class MmReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        logged().clear();
        previous_ = qx::setLogCallback(&captureLog);
        qx::setBondOrderModulePathForTesting(qxminPath());
    }
    void TearDown() override {
        qx::setLogCallback(previous_);
        qx::setBondOrderModulePathForTesting("");
    }
    qx::LogCallback previous_ = nullptr;
};

TEST_F(MmReaderTest, TwoJobsWithOptionsSkipsAndHeatOfFormation) {
    const std::vector<JobResult> runs = readJobs(qxtest::readFile(qxtest::dataPath("mm3/two_jobs.mm3")), 3);
    ASSERT_EQ(runs[0].result, 0) << runs[0].message;
    const qx::StructureRecord& a = runs[0].record;
    EXPECT_EQ(runs[0].name, "Formaldehyde with options");
    EXPECT_EQ(a.atomicNumbers, (std::vector<int>{6, 8, 1, 1}));
    ASSERT_EQ(a.atomLabels.size(), 4u);
    EXPECT_EQ(a.atomLabels[0].view(), "C1");
    EXPECT_EQ(a.atomLabels[3].view(), "H4");
    EXPECT_DOUBLE_EQ(a.coordinates[1][0], 1.208);
    EXPECT_DOUBLE_EQ(a.coordinates[3][1], -0.94);
    ASSERT_EQ(a.bondCount(), 3);
    EXPECT_EQ(a.bonds[0].first, 0);
    EXPECT_EQ(a.bonds[0].second, 1);
    EXPECT_EQ(a.bonds[0].order, 2) << "C=O from QxMin";
    EXPECT_EQ(a.bonds[1].order, 1);
    EXPECT_EQ(a.cellDefinitions, "  MM4_POPI=1.500000\n  EXPT_HOF=-25.950000\n");
    // The reference columns hold the line feed of a line that ends before column 80.
    EXPECT_EQ(a.comments, " Experimental HOF -25.950000 +- 0.100000 , REF: J. Phys. Chem. Ref. Data\n\n");

    ASSERT_EQ(runs[1].result, 0) << runs[1].message;
    const qx::StructureRecord& b = runs[1].record;
    EXPECT_EQ(runs[1].name, "HCN");
    EXPECT_EQ(b.atomicNumbers, (std::vector<int>{1, 6, 7})) << "a second atom beyond the count is not read";
    ASSERT_EQ(b.bondCount(), 2);
    EXPECT_EQ(b.bonds[1].order, 3);
    EXPECT_EQ(b.commentsCapacity, 0);
    EXPECT_EQ(runs[2].result, qx::kNoMoreStructures) << "the count block was skipped to the end";
    EXPECT_EQ(logged(), "");
}

TEST_F(MmReaderTest, AtomAndConnectivityColumns) {
    std::string text = titleLine(5) + cols({{2, "   1"}, {26, "    1"}}) +
                       // chain 1-2-3, stopped by the 0; the 5 after it is not read
                       cols({{1, "    1    2    3    0    5"}}) +
                       // attached pairs 4-5, then a blank pair ends the line
                       cols({{1, "    4    5"}, {21, "    1    5"}}) +
                       // type 10 ends in 0: the second atom is read
                       atomCells(0, 0, 0, "N+", 8) + "     " + atomCells(1, 0, 0, "", 10) + "\n" +
                       atomCells(2, 0, 0, "", 20) + "     " + atomCells(3, 0, 0, "", 5) + "\n" +
                       atomCells(4, 0, 0, " O", 0) + "     " + atomCells(5, 0, 0, "C", 1) + "\n";
    qx::setBondOrderModulePathForTesting("/nonexistent/" + qx::platform::sharedLibraryName("QxMin"));
    const std::vector<JobResult> runs = readJobs(text, 1);
    ASSERT_EQ(runs[0].result, 0) << runs[0].message;
    const qx::StructureRecord& r = runs[0].record;
    EXPECT_EQ(r.atomicNumbers, (std::vector<int>{7, 7, 0, 1, 8}));
    std::vector<std::string> labels;
    for (const auto& l : r.atomLabels) labels.emplace_back(l.view());
    EXPECT_EQ(labels, (std::vector<std::string>{"N1", "N2", "Du3", "H4", "O5"}));
    ASSERT_EQ(r.bondCount(), 3);
    EXPECT_EQ(std::make_pair(r.bonds[0].first, r.bonds[0].second), std::make_pair(0, 1));
    EXPECT_EQ(std::make_pair(r.bonds[1].first, r.bonds[1].second), std::make_pair(1, 2));
    EXPECT_EQ(std::make_pair(r.bonds[2].first, r.bonds[2].second), std::make_pair(3, 4));
    EXPECT_EQ(logged(), "Warning, cannot calculate double bonds\n") << "once per call, bonds kept single";
    for (const auto& b : r.bonds) EXPECT_EQ(b.order, 1);
}

TEST_F(MmReaderTest, MmTypeTable) {
    const std::vector<std::pair<int, int>> cases = {{1, 6},   {4, 6},   {5, 1},   {10, 7},  {20, 0},  {31, 32}, {61, 26},
                                                    {103, 8}, {126, 38}, {127, 56}, {142, 71}, {143, 7}, {158, 0}, {163, 3},
                                                    {176, 1}, {177, 0}, {209, 0}, {0, 0},   {-3, 0},  {210, 0}};
    for (const auto& [type, element] : cases) EXPECT_EQ(qx::mmTypeElement(type), element) << "type " << type;
}

TEST_F(MmReaderTest, FailuresAndTheirTexts) {
    const std::string oneAtom = atomCells(0, 0, 0, "C", 1) + "\n";
    const std::string control = cols({{2, "   0"}});
    struct Case {
        std::string text;
        int result;
        std::string message;
    };
    // Chains of 16 fields on atom 1 of a 1-atom job: 15 bonds 1-1 per line, the limit 5n + 15 = 20
    // is reached in the second line (24 attached pairs: in the third line).
    const std::string manyBonds = titleLine(1) + cols({{2, "   2"}}) + cols({{1, "    1    1    1    1    1    1    1    1    1    1    1    1    1    1    1    1"}}) +
                cols({{1, "    1    1    1    1    1    1    1    1    1    1    1    1    1    1    1    1"}}) + oneAtom;
    const std::string manyPairs = titleLine(1) + cols({{2, "   0"}, {26, "   24"}}) +
                                  cols({{1, "    1    1    1    1    1    1    1    1    1    1    1    1    1    1    1    1"}}) +
                                  cols({{1, "    1    1    1    1    1    1    1    1    1    1    1    1    1    1    1    1"}}) +
                                  cols({{1, "    1    1    1    1    1    1    1    1    1    1    1    1    1    1    1    1"}}) + oneAtom;
    // An atom line of 300 characters comes in two pieces, the second read as an atom of its own;
    // both are line 3.
    const std::string longAtomLine = oneAtom.substr(0, oneAtom.size() - 1) + std::string(300 - oneAtom.size() + 1, ' ') + "\n";
    const std::vector<Case> cases = {
        {"", qx::kNoMoreStructures, ""},
        {"\n", 3, "No atoms in MM4 archive (line 1: columns 62-65 hold no atom count)"},
        {titleLine(0), 3, "No atoms in MM4 archive (line 1: columns 62-65 give 0 atoms)"},
        {titleLine(-2), 3, "No atoms in MM4 archive (line 1: columns 62-65 give -2 atoms)"},
        {titleLine(1) + cols({{2, "   0"}, {36, "    1"}}) + oneAtom + "x\n", 4,
         "coordinate calculation not implemented in MM4 input (line 2: columns 36-40 ask for 1 calculations of coordinates)"},
        {titleLine(1) + cols({{2, "   0"}, {60, "1"}}) + oneAtom + "x\n", 5,
         "crystal coordinatnes not (yet) implemented in MM4 archive (line 2: column 60 gives coordinate form 1)"},
        {titleLine(1) + cols({{2, "   0"}, {60, "3"}}) + oneAtom, 5,
         "crystal coordinatnes not (yet) implemented in MM4 archive (line 2: column 60 gives coordinate form 3)"},
        {cols({{1, "job"}, {61, "1"}, {62, "   1"}}) + cols({{78, "1"}}) + control + oneAtom + "x\n", 6,
         "pi-atom charge not implemented (line 2: column 78 asks for pi-atom charges)"},
        {manyBonds, 5, " Too many bonds (line 4: bond 20 reaches the limit of 5n + 15 for 1 atom)"},
        {manyPairs, 6, " Too many bonds (line 5: bond 20 reaches the limit of 5n + 15 for 1 atom)"},
        {titleLine(3) + control + oneAtom, 7, "line 3: the file ends after 1 of the 3 atoms declared on line 1"},
        {titleLine(3) + control + longAtomLine, 7, "line 3: the file ends after 2 of the 3 atoms declared on line 1"},
    };
    for (const Case& c : cases) {
        const std::vector<JobResult> runs = readJobs(c.text, 1);
        EXPECT_EQ(runs[0].result, c.result) << c.text;
        EXPECT_EQ(runs[0].message, c.message) << c.text;
        if (c.result != qx::kNoMoreStructures) qxtest::expectNamesALine(runs[0].message, c.text);
    }
    // The lines are counted through the jobs: the second job of a file fails at its own line.
    const std::vector<JobResult> second = readJobs(titleLine(1) + control + oneAtom + titleLine(2) + control + oneAtom, 2);
    EXPECT_EQ(second[0].result, 0);
    EXPECT_EQ(second[1].result, 7);
    EXPECT_EQ(second[1].message, "line 6: the file ends after 1 of the 2 atoms declared on line 4");
    const std::vector<JobResult> cut = readJobs(qxtest::readFile(qxtest::dataPath("mm3/bad/second_job_cut.mm3")), 2);
    EXPECT_EQ(cut[0].result, 0) << cut[0].message;
    EXPECT_EQ(cut[1].result, 7);
    EXPECT_EQ(cut[1].message, "line 27: the file ends after 2 of the 3 atoms declared on line 24");
    // A file that ends with a blank line: result 3 at the call after the last job.
    const std::vector<JobResult> runs = readJobs(titleLine(1) + control + oneAtom + "\n", 3);
    EXPECT_EQ(runs[0].result, 0);
    EXPECT_EQ(runs[1].result, 3);
    EXPECT_EQ(runs[1].message, "No atoms in MM4 archive (line 4: columns 62-65 hold no atom count)");
    EXPECT_EQ(runs[2].result, qx::kNoMoreStructures);
}

// Atom numbers beyond the count (or below 1) never reach the record: each is skipped with a
// log line that names the line of the file.
TEST_F(MmReaderTest, BondsToMissingAtomsAreSkipped) {
    const std::string text = titleLine(2) + cols({{2, "   1"}, {26, "    2"}}) + cols({{1, "    1    9    2"}}) +
                             cols({{1, "    1    2    3    1"}}) + atomCells(0, 0, 0, "H", 5) + "     " +
                             atomCells(0.74, 0, 0, "H", 5) + "\n";
    const std::vector<JobResult> runs = readJobs(text, 1);
    ASSERT_EQ(runs[0].result, 0) << runs[0].message;
    ASSERT_EQ(runs[0].record.bondCount(), 1);
    EXPECT_EQ(runs[0].record.bonds[0].first, 0);
    EXPECT_EQ(runs[0].record.bonds[0].second, 1);
    EXPECT_EQ(logged(),
              "line 3: bond to atom 9 of 2 skipped\n"
              "line 3: bond to atom 9 of 2 skipped\n"
              "line 4: bond to atom 3 of 2 skipped\n");
}

TEST_F(MmReaderTest, HeatOfFormationAloneAddsOneDefinitionAndTheNote) {
    const std::string ref(40, 'R');
    const std::string text = titleLine(1) + cols({{2, "   0"}, {64, " 2"}}) + atomCells(0, 0, 0, "C", 1) + "\n" +
                             cols({{1, "  0.0"}, {21, "     12.5"}, {41, ref}});
    const std::vector<JobResult> runs = readJobs(text, 1);
    ASSERT_EQ(runs[0].result, 0) << runs[0].message;
    EXPECT_EQ(runs[0].record.cellDefinitions, "  EXPT_HOF=12.500000\n");
    EXPECT_EQ(runs[0].record.comments, " Experimental HOF 12.500000 +- 0.000000 , REF: " + ref + "\n");
}

// The whole file through the read protocol gives the same text for every buffer size.
TEST_F(MmReaderTest, ChunkedOutputEqualsOneChunk) {
    const std::string path = qxtest::dataPath("mm3/two_jobs.mm3");
    // A non-empty initial name: readAll copies it with memcpy, which a null pointer must not reach.
    const qxtest::ReadResult whole = qxtest::readAll(path, 8, 1 << 20, 256, "mm");
    ASSERT_EQ(whole.texts.size(), 2u);
    ASSERT_TRUE(whole.errors.empty());
    EXPECT_NE(whole.texts[1].find("    2    3    3\n"), std::string::npos) << whole.texts[1];
    for (const int size : {768, 800, 1000, 1500, 4096}) {
        const qxtest::ReadResult r = qxtest::readAll(path, 8, size, 256, "mm");
        EXPECT_EQ(qxtest::joined(r), qxtest::joined(whole)) << "buffer " << size;
        EXPECT_EQ(r.names, whole.names);
    }
}

// Through the command-line host: the plug-in finds QxMin in its own folder, and without it
// warns and keeps single bonds.
TEST_F(MmReaderTest, CommandLineWithAndWithoutQxMin) {
    const std::string input = qxtest::dataPath("mm3/two_jobs.mm3");
    auto run = [&](const std::string& plugin) {
        return qxtest::runCommand(qxtest::shellWord(QX_CLI_PATH) + " --plugin " + qxtest::shellWord(plugin) + " convert " +
                                  qxtest::shellWord(input) + " 2>&1")
            .output;
    };
    const std::string with = run(QX_PLUGIN_PATH);
    EXPECT_NE(with.find("    2    3    3\n"), std::string::npos) << with;
    EXPECT_EQ(with.find("Warning"), std::string::npos);

    // A copy of the plug-in alone in a folder: no QxMin beside it. (One from the current
    // directory or the search path is never taken.)
    const std::string copy = qxtest::writeTempFile(std::filesystem::path(QX_PLUGIN_PATH).filename().string(),
                                                   qxtest::readFile(QX_PLUGIN_PATH));
    const std::string without = run(copy);
    EXPECT_NE(without.find("Warning, cannot calculate double bonds"), std::string::npos) << without;
    EXPECT_NE(without.find("    2    3    1\n"), std::string::npos) << without;
}

}  // namespace

namespace {

// Every prefix of the fixture, and random byte changes of it, read without a crash and with
// one of the reader's own results; the bonds always name atoms of the record.
TEST_F(MmReaderTest, DamagedInputNeverBreaksTheReader) {
    const std::string text = qxtest::readFile(qxtest::dataPath("mm3/two_jobs.mm3"));
    auto check = [](const std::string& input) {
        for (const JobResult& r : readJobs(input, 4)) {
            EXPECT_TRUE(r.result == 0 || r.result == qx::kNoMoreStructures || (r.result >= 2 && r.result <= 7)) << r.result;
            for (const qx::Bond& b : r.record.bonds) {
                EXPECT_GE(b.first, 0);
                EXPECT_GE(b.second, 0);
                if (r.result == 0) {
                    EXPECT_LT(b.first, r.record.atomCount());
                    EXPECT_LT(b.second, r.record.atomCount());
                }
            }
        }
    };
    for (std::size_t n = 0; n <= text.size(); n += 7) check(text.substr(0, n));
    std::uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const std::string alphabet = "0123456789 -+.T\n\r9";
    for (int trial = 0; trial < 400; ++trial) {
        std::string input = text;
        for (int k = 0; k < 4; ++k) input[next() % input.size()] = alphabet[next() % alphabet.size()];
        check(input);
    }
}

}  // namespace

namespace {

// A library without the five entry points is no module: not loaded, and the next call tries
// again (and then finds the real one).
TEST_F(MmReaderTest, LoadingNeedsAllFiveEntryPoints) {
    qx::setBondOrderModulePathForTesting(QX_PLUGIN_PATH);
    EXPECT_FALSE(qx::loadBondOrderModule());
    EXPECT_FALSE(qx::loadBondOrderModule());
    qx::setBondOrderModulePathForTesting("/nonexistent/folder/" + qx::platform::sharedLibraryName("QxMin"));
    EXPECT_FALSE(qx::loadBondOrderModule());
    qx::setBondOrderModulePathForTesting(qxminPath());
    EXPECT_TRUE(qx::loadBondOrderModule());
    EXPECT_TRUE(qx::loadBondOrderModule());
}

}  // namespace
