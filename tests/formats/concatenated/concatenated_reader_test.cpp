/*
 * Drives the reader of concatenated input, property and archive sections, directly and through the
 * host-style open/read/close calls. Most tests build a text from small section builders or load
 * the water and ammonia sample, let readStructures collect what comes out, and compare records and
 * names. Option 0 merges a molecule's sections into one structure, while option 1 hands out the
 * sections one by one. The reader keeps its section, atom count and keywords in module-wide state,
 * so the fixture resets it around each test, and loops over several texts must reset it
 * themselves.
 */
#include "formats/concatenated/concatenated_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/host_text.hpp"
#include "plugin/result_codes.hpp"
#include "formats/xyz_zmatrix.hpp"
#include "structure/log.hpp"
#include "text/numbers.hpp"
#include "support/test_support.hpp"

namespace {

using qx::ConcatenatedState;
using qx::StructureRecord;
using qx::Vec3;

// Factor from bohr to angstrom. Archive geometries are written in bohr, so expected archive values
// carry it: 0.22259084 bohr becomes about 0.11779. Input and ORIG coordinates are compared without
// it.
constexpr double kBohr = 0.529177249;
constexpr int kConcatenatedMode = 9;
// The same format as kConcatenatedMode, 9 plus 100.
constexpr int kSeparateMode = 109;  // open option 1

// Global because the log callback is a plain function that receives only the text. Messages are
// appended, so a test comparing the whole string also fails on an extra message.
std::string gLog;
void captureLog(const char* text) { gLog += text; }

// Each test starts from the module's load-time state and leaves it so.
class ConcatenatedReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        previous_ = qx::setLogCallback(&captureLog);
        qx::resetConcatenatedState();
        qx::resetPropertyParserState();
    }
    void TearDown() override {
        qx::setLogCallback(previous_);
        qx::resetConcatenatedState();
        qx::resetPropertyParserState();
    }

private:
    // The callback found by SetUp, given back by TearDown so that later tests do not keep logging
    // into gLog.
    qx::LogCallback previous_ = nullptr;
};

struct Produced {
    StructureRecord record;
    std::string name;
};

// Calls the reader as the read protocol does (reset, default name, read) until it reports the
// end of the text or an error; the error ends the list with its message in lastMessage.
struct Reading {
    std::vector<Produced> structures;
    // Stays at kReadOk only if the call limit in readStructures ran out, so checking for
    // kNoMoreStructures also proves that the reader stopped by itself.
    int lastResult = 0;
    std::string lastMessage;
};

// One context serves all calls, so each call goes on where the last one left the stream. The
// module state is not reset here: a caller reading several texts has to do that, or a text starts
// in whatever section the previous one ended in.
Reading readStructures(std::string_view text, int option) {
    Reading r;
    qx::ReadContext h;
    h.stream = qx::InputStream::fromText(text);
    h.openOption = option;
    // The limit keeps a reader that never reports the end from hanging the test; the longest list
    // expected here has five structures.
    for (int call = 0; call < 100; ++call) {
        h.record.clear();
        std::vector<char> buffer(256, '\0');
        qx::NameBuffer name{buffer.data(), static_cast<int>(buffer.size())};
        name.set("Molecule 1");
        r.lastResult = qx::readConcatenated(h, name, r.lastMessage);
        if (r.lastResult != qx::kReadOk) break;
        // Both parts are copied, because the record is cleared and the name buffer replaced on the
        // next call.
        r.structures.push_back({h.record, std::string(name.view())});
    }
    return r;
}

std::vector<std::string> names(const Reading& r) {
    std::vector<std::string> v;
    for (const Produced& p : r.structures) v.push_back(p.name);
    return v;
}

// The ASSERT leaves only this helper, not the calling test. It keeps the loop from indexing past a
// shorter list, while the caller's later checks still run.
void expectCoordinates(const StructureRecord& r, const std::vector<Vec3>& expected, double tolerance = 1e-12) {
    ASSERT_EQ(r.coordinates.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(r.coordinates[i][c], expected[i][c], tolerance) << "atom " << i << " component " << c;
    }
}

std::vector<std::string> labels(const StructureRecord& r) {
    std::vector<std::string> v;
    for (const qx::AtomLabel& l : r.atomLabels) v.emplace_back(l.view());
    return v;
}

// Strict comparison: the order of the bonds and of the two atoms in each counts, so a bond 0-1
// does not match 1-0.
bool sameBonds(const std::vector<qx::Bond>& a, const std::vector<qx::Bond>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].first != b[i].first || a[i].second != b[i].second || a[i].order != b[i].order) return false;
    }
    return true;
}

// The water archive's coordinates: the GEOMETRY2 block, which comes after GEOMETRY, wins.
const std::vector<Vec3> kWaterArchive = {{0.0, 0.0, 0.22259084 * kBohr},
                                         {0.0, 1.42759927 * kBohr, -0.890365251 * kBohr},
                                         {0.0, -1.42759927 * kBohr, -0.890365251 * kBohr}};
const std::vector<Vec3> kAmmoniaArchive = {{0.0, 0.0, 0.19 * kBohr},
                                           {1.78 * kBohr, 0.0, -0.51 * kBohr},
                                           {-0.89 * kBohr, 1.53 * kBohr, -0.51 * kBohr},
                                           {-0.89 * kBohr, -1.53 * kBohr, -0.51 * kBohr}};

TEST_F(ConcatenatedReaderTest, OneStructurePerMoleculeWithTheArchiveGeometry) {
    const std::string text = qxtest::readFile(qxtest::dataPath("cvipa/water_ammonia.cvipa"));
    const Reading r = readStructures(text, 0);
    EXPECT_EQ(r.lastResult, qx::kNoMoreStructures);
    EXPECT_EQ(r.lastMessage, "");
    ASSERT_EQ(r.structures.size(), 2U);
    const StructureRecord& water = r.structures[0].record;
    EXPECT_EQ(r.structures[0].name, "water one");
    EXPECT_EQ(water.atomicNumbers, (std::vector<int>{8, 1, 1}));
    expectCoordinates(water, kWaterArchive);
    // Merging leaves the label texts empty, although the same input section gives O, H and H3 when
    // it is handed out alone with option 1.
    EXPECT_EQ(labels(water), (std::vector<std::string>{"", "", ""}));
    // The title appears twice, followed by the line telling that the geometry came from the
    // archive. With option 1 the archive structure has a single title line, marked [Archive].
    EXPECT_EQ(water.comments, "water one\nwater one\n From 'Archive'\n");
    EXPECT_EQ(water.keywords, " SOPT MMFF ");
    EXPECT_EQ(water.charge, 0);
    EXPECT_EQ(water.multiplicity, 1);
    EXPECT_FALSE(water.archiveText.has_value());
    const StructureRecord& ammonia = r.structures[1].record;
    EXPECT_EQ(r.structures[1].name, "ammonia");
    EXPECT_EQ(ammonia.atomicNumbers, (std::vector<int>{7, 1, 1, 1}));
    expectCoordinates(ammonia, kAmmoniaArchive);
    // The atom count learned from water's property section carries over to the next molecule.
    EXPECT_EQ(qx::knownAtomCount(), 3);
    EXPECT_EQ(qx::concatenatedState().section, ConcatenatedState::kExpectingInput);
}

TEST_F(ConcatenatedReaderTest, OptionOneHandsOutEachSectionsGeometry) {
    const std::string text = qxtest::readFile(qxtest::dataPath("cvipa/water_ammonia.cvipa"));
    const Reading r = readStructures(text, 1);
    EXPECT_EQ(r.lastResult, qx::kNoMoreStructures);
    EXPECT_EQ(names(r), (std::vector<std::string>{"water one", "water one [ORIG]", "water one [Archive]", "ammonia",
                                                  "ammonia [Archive]"}));
    ASSERT_EQ(r.structures.size(), 5U);

    const StructureRecord& input = r.structures[0].record;
    expectCoordinates(input, {{0.0, 0.0, 0.117}, {0.0, 0.757, -0.467}, {0.0, -0.757, -0.467}});
    EXPECT_EQ(labels(input), (std::vector<std::string>{"O", "H", "H3"}));
    EXPECT_EQ(input.comments, "water one\n");

    const StructureRecord& orig = r.structures[1].record;
    EXPECT_EQ(orig.atomicNumbers, (std::vector<int>{8, 1, 1}));
    // These differ slightly from the input section's 0.117, 0.757 and -0.467, so a reader that
    // repeated the input geometry under the ORIG name would fail here.
    expectCoordinates(orig, {{0.0, 0.0, 0.12}, {0.0, 0.75, -0.47}, {0.0, -0.75, -0.47}});
    EXPECT_EQ(orig.comments, "water one [ORIG]\n From 'Original_coords' in proparc\n");
    EXPECT_EQ(orig.keywords, " SOPT MMFF ");

    // The archive is read from the same place as in one-structure mode.
    const StructureRecord& archive = r.structures[2].record;
    expectCoordinates(archive, kWaterArchive);
    EXPECT_EQ(archive.comments, "water one [Archive]\n From 'Archive'\n");
    expectCoordinates(r.structures[4].record, kAmmoniaArchive);
    EXPECT_EQ(labels(r.structures[3].record), (std::vector<std::string>{"N", "H", "H3", "H4"}));
}

TEST_F(ConcatenatedReaderTest, ThroughTheReadProtocolAtEveryBufferSize) {
    const std::string path = qxtest::dataPath("cvipa/water_ammonia.cvipa");
    const qxtest::HostRead one = qxtest::readLikeHost(path, kConcatenatedMode);
    EXPECT_EQ(one.names, (std::vector<std::string>{"water one", "ammonia"}));
    ASSERT_EQ(one.texts.size(), 2U);
    // The 23 characters are 12 of keywords, 9 of title and two line ends. The emitted keyword line
    // has one more leading blank than the record's keywords.
    EXPECT_EQ(one.texts[0].substr(0, 23), "  SOPT MMFF \nwater one\n");
    const qxtest::HostRead separate = qxtest::readLikeHost(path, kSeparateMode);
    EXPECT_EQ(separate.names.size(), 5U);
    // Results must not depend on where the output is cut into pieces. The step of 13 tries 34
    // sizes from 768 to 1197, so the cuts fall at many different places in the text.
    for (int size = 768; size < 1200; size += 13) {
        EXPECT_EQ(qxtest::readLikeHost(path, kConcatenatedMode, size).texts, one.texts) << size;
        EXPECT_EQ(qxtest::readLikeHost(path, kSeparateMode, size).texts, separate.texts) << size;
    }
}

// A structure with everything the input section carries: labels, bonds, charge and
// multiplicity, cell definitions.
StructureRecord formaldehyde() {
    // The values are chosen to be awkward: a label and a cell definition containing blanks, an
    // empty label, a double bond, and a nonzero charge. Charge -1 gives 6+8+1+1+1 = 17 electrons,
    // which fits multiplicity 2. Bonds hold zero-based atom indices, then the order.
    StructureRecord r;
    qx::addAtom(r, 6, 0.0, 0.0, -0.5296, "C1");
    qx::addAtom(r, 8, 0.0, 0.0, 0.6746, "O carbonyl");
    qx::addAtom(r, 1, 0.0, 0.9349, -1.1038, "Ha");
    qx::addAtom(r, 1, 0.0, -0.9349, -1.1038, "");
    r.bonds = {{0, 1, 2}, {0, 2, 1}, {0, 3, 1}};
    r.charge = -1;
    r.multiplicity = 2;
    qx::appendCellDefinition(r, "a=1.5");
    qx::appendCellDefinition(r, "label=first cell");
    qx::appendComment(r, "made for the round trip");
    return r;
}

// One molecule of a concatenated file around an emitted input section; the archive holds the
// given coordinates in bohr.
std::string wrapConcatenated(const std::string& input, const std::vector<Vec3>& coordinates, std::string_view properties = {}) {
    std::string text = input + "ENDINPUT\nBEGINPROPARC\n header\n" + std::string(properties) + "ENDPROPARC\n";
    text += " archive\n second line\n";
    qx::putInt(text, static_cast<long long>(coordinates.size()), 4);
    text += "   0   1\nGEOMETRY\n";
    for (const Vec3& c : coordinates) {
        // Each archive line names element 6, whatever the atom is. The round trip still expects
        // the original atomic numbers in one-structure mode, so they have to come from the input
        // section.
        text += "  6";
        for (const double v : c) {
            // Dividing by kBohr here cancels the reader's multiplication, so the original
            // coordinates come back up to the rounding of the written digits; hence the tolerance
            // of 1e-9 in the round trip.
            text += " ";
            qx::putFixed(text, v / kBohr, 0, 12);
        }
        text += "\n";
    }
    return text + "ENDARCH\n";
}

TEST_F(ConcatenatedReaderTest, EmittedStructuresComeBackWhole) {
    // Structures of the xyz reader and one made in memory: emit them, wrap them, read them back.
    std::vector<std::pair<StructureRecord, std::string>> originals;
    originals.emplace_back(formaldehyde(), "formaldehyde");
    {
        qx::ReadContext h;
        h.stream = qx::InputStream::fromText("3\nwater\nO 0 0 0.117\nH 0 0.757 -0.467\nH 0 -0.757 -0.467\n");
        std::vector<char> buffer(256, '\0');
        qx::NameBuffer name{buffer.data(), 256};
        std::string message;
        ASSERT_EQ(qx::readCartesian(h, name, message), 0);
        originals.emplace_back(h.record, std::string(name.view()));
    }
    for (const auto& [original, title] : originals) {
        SCOPED_TRACE(title);
        const std::string input = qxtest::emitNativeText(original, title);
        // Two copies of the molecule show that the reader finds its way back to an input section
        // after an archive and that the first copy leaves nothing behind that changes the second.
        const std::string text = wrapConcatenated(input, original.coordinates) + wrapConcatenated(input, original.coordinates);

        const Reading separate = readStructures(text, 1);
        ASSERT_EQ(separate.structures.size(), 4U);
        // Without original coordinates in the properties, each copy yields input and archive, so 0
        // and 2 are the input structures and 1 and 3 the archive ones.
        for (const std::size_t i : {0U, 2U}) {
            const StructureRecord& back = separate.structures[i].record;
            EXPECT_EQ(separate.structures[i].name, title);
            EXPECT_EQ(back.atomicNumbers, original.atomicNumbers);
            expectCoordinates(back, original.coordinates, 1e-9);
            EXPECT_EQ(labels(back), labels(original));
            EXPECT_TRUE(sameBonds(back.bonds, original.bonds));
            EXPECT_EQ(back.cellDefinitions, original.cellDefinitions);
            EXPECT_EQ(back.charge, original.charge);
            EXPECT_EQ(back.multiplicity, original.multiplicity);
        }
        const Reading one = readStructures(text, 0);
        ASSERT_EQ(one.structures.size(), 2U);
        for (const Produced& p : one.structures) {
            EXPECT_EQ(p.record.atomicNumbers, original.atomicNumbers);
            EXPECT_TRUE(sameBonds(p.record.bonds, original.bonds));
            EXPECT_EQ(p.record.cellDefinitions, original.cellDefinitions);
            expectCoordinates(p.record, original.coordinates, 1e-9);
        }

        // The same text in a list passes through unchanged.
        const std::string list = "BEGINCORVANE " + title + "\n" + input;
        const qxtest::HostRead passed = qxtest::readLikeHost(qxtest::writeTempFile("x.cvlist", list), 1);
        EXPECT_EQ(passed.texts, (std::vector<std::string>{input}));
    }
}

// A small input section: keywords, title, charge line, atoms, then whatever follows.
std::string inputSection(std::string_view atoms, std::string_view blocks = {}, std::string_view head = " SOPT\ntitle\n0 1\n") {
    return std::string(head) + std::string(atoms) + "ENDCART\n" + std::string(blocks) + "ENDINPUT\n";
}

const char* const kThreeAtoms = "8 0 0 0\n1 0 0 1\n1 0 1 0\n";
// Two opening lines and the end mark: a property section that supplies no original coordinates and
// no atom count.
const char* const kNoProperties = "p1\np2\nENDPROPARC\n";

// The count is text, not a number, so that a case can pass something unreadable such as "none". An
// empty geometry leaves out the GEOMETRY block altogether.
std::string archive(std::string_view count, std::string_view geometry) {
    return " a1\n a2\n" + std::string(count) + "   0   1\n" + std::string(geometry) + "ENDARCH\n";
}

TEST_F(ConcatenatedReaderTest, InputSectionBlocks) {
    const std::string text = inputSection(kThreeAtoms,
                                          "FROZEN\nENDFROZEN\nATOMLABELS\n\"\"\n  \"x y\"  \nplain\nfourth\nENDATOMLABELS\n"
                                          "HESSIAN\n -1 -2\n -1\n 1 2 1\n 2 3 2\n 0 1 1\n 1 9 1\n ENDHESS\nENDHESS\n"
                                          "BEGIN_CELL_DEFINITIONS\n\n  a=1  \n\nEND_CELL_DEFINITIONS\n") +
                             kNoProperties + archive("   0", "");
    const Reading r = readStructures(text, 1);
    ASSERT_EQ(r.structures.size(), 2U);
    const StructureRecord& s = r.structures[0].record;
    // Three atoms take three labels, so "fourth" is dropped. The quotes around "x y" and the
    // blanks outside them go, and a quoted empty label stays empty.
    EXPECT_EQ(labels(s), (std::vector<std::string>{"", "x y", "plain"}));
    // Of the four bond lines, "1 2 1" and "2 3 2" survive and become the zero-based pairs 0-1 and
    // 1-2. "0 1 1" is dropped without a message and "1 9 1" with one.
    ASSERT_EQ(s.bonds.size(), 2U);
    EXPECT_EQ(s.bonds[1].first, 1);
    EXPECT_EQ(s.bonds[1].second, 2);
    EXPECT_EQ(s.bonds[1].order, 2);
    EXPECT_EQ(gLog, "cvipa input line 22: bond to atom 9 of 3 skipped\n");
    EXPECT_EQ(s.cellDefinitions, "  a=1\n");
    // An archive of 0 atoms is skipped: an empty structure named after the title.
    EXPECT_EQ(r.structures[1].name, "title");
    EXPECT_EQ(r.structures[1].record.atomCount(), 0);
}

struct HeadCase {
    const char* what;
    std::string head;
    std::string keywords;
    std::string name;
    int charge;
    int multiplicity;
};

TEST_F(ConcatenatedReaderTest, KeywordsTitleAndChargeLine) {
    // Line ends and tabs in keywords become blanks, so "C first line" followed by " more" has two
    // blanks between them. In the long title, 2 blanks and 68 letters leave 58 letters, as a cut
    // at 60 characters followed by trimming gives. Missing charge line values fall back to charge
    // 0 and multiplicity 1.
    const std::vector<HeadCase> cases = {
        {"continued keywords", "C first line\n more\ttext\ntitle\n1 3\n", "C first line  more text ", "title", 1, 3},
        {"a tab after the C, and CR LF line ends", "C\tx\n y\r\nT\n-1\n", "C x  y ", "T", -1, 1},
        {"a title of 70 characters", " K\n  " + std::string(68, 't') + "\n0 1\n", " K ", std::string(58, 't'), 0, 1},
        {"no charge line values", " K\ntitle\nnone\n", " K ", "title", 0, 1},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each text ends after ENDINPUT, so the previous case leaves the reader waiting for a
        // property section; without the reset the next input would be taken for one.
        qx::resetConcatenatedState();
        const Reading r = readStructures(inputSection(kThreeAtoms, "", c.head), 1);
        ASSERT_EQ(r.structures.size(), 1U);
        EXPECT_EQ(r.structures[0].record.keywords, c.keywords);
        EXPECT_EQ(r.structures[0].name, c.name);
        EXPECT_EQ(r.structures[0].record.charge, c.charge);
        EXPECT_EQ(r.structures[0].record.multiplicity, c.multiplicity);
        EXPECT_EQ(qx::concatenatedState().savedKeywords, c.keywords);
    }
}

struct ArchiveCase {
    const char* what;
    std::string text;
    int option;
    std::vector<std::string> names;
    std::vector<Vec3> lastCoordinates;  // of the last structure
};

TEST_F(ConcatenatedReaderTest, ArchivesThatDoNotFitTheInput) {
    const std::string input = inputSection(kThreeAtoms);
    // A complete second molecule placed after a misfitting one. Finding its name and its archive
    // point, 1 bohr on each axis, shows that the reader is back in step with the sections.
    const std::string next = inputSection("6 5 5 5\n", "", " K\nnext\n0 1\n") + kNoProperties + archive("   1", "GEOMETRY\n 6 1 1 1\n");
    const std::vector<Vec3> inputCoordinates = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    // With fewer archive atoms, the second line is a bare " 1" and repeats the coordinates of the
    // line before it, giving kBohr, 0, 0 twice; the third atom goes to the origin and does not
    // keep its input position 0, 1, 0. In the ORIG case the archive announces 3 atoms but has no
    // GEOMETRY block, so all three are at the origin. A file cut inside the atom list still yields
    // the two atoms read so far.
    const std::vector<ArchiveCase> cases = {
        {"an archive of 0 atoms keeps the input geometry", input + kNoProperties + archive("   0", "GEOMETRY\n 8 9 9 9\n"), 0,
         {"title"}, inputCoordinates},
        {"an archive without an atom count keeps it too", input + kNoProperties + archive("none", "GEOMETRY\n 8 9 9 9\n"), 0,
         {"title"}, inputCoordinates},
        {"so does a file that ends before the archive", input + kNoProperties, 0, {"title"}, inputCoordinates},
        {"more archive atoms than input atoms", input + kNoProperties + archive("   4", "GEOMETRY\n 8 1 0 0\n 1 2 0 0\n 1 3 0 0\n 1 4 0 0\n") + next,
         0, {"title", "next"}, {{kBohr, kBohr, kBohr}}},
        {"fewer archive atoms: the others stay at the origin", input + kNoProperties + archive("   2", "GEOMETRY\n 8 1 0 0\n 1\n"), 0,
         {"title"}, {{kBohr, 0, 0}, {kBohr, 0, 0}, {0, 0, 0}}},
        {"ENDARCH ends a block that promises more lines", input + kNoProperties + archive("   3", "GEOMETRY\n 8 1 0 0\n") + next, 1,
         {"title", "title [Archive]", "next", "next [Archive]"}, {{kBohr, kBohr, kBohr}}},
        {"ORIGINAL_ATOM_COUNT other than the input's: no ORIG structure",
         input + "p1\np2\nPROP VALUE ORIGINAL_ATOM_COUNT = 2\nPROP VALUE ORIGINAL_COORDS 2 3\n1 1 1\n2 2 2\nEND\nENDPROPARC\n" +
             archive("   3", ""),
         1, {"title", "title [Archive]"}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"a file that ends inside the atom list", " K\ntitle\n0 1\n8 0 0 0\n1 0 0 1\n", 1, {"title"}, {{0, 0, 0}, {0, 0, 1}}},
    };
    for (const ArchiveCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Some cases stop in the middle of a molecule, and the property sections can leave an atom
        // count behind, so both states are put back before the next text.
        qx::resetConcatenatedState();
        qx::resetPropertyParserState();
        const Reading r = readStructures(c.text, c.option);
        EXPECT_EQ(r.lastResult, qx::kNoMoreStructures);
        EXPECT_EQ(names(r), c.names);
        // The guard avoids calling back() on an empty list; a missing structure has already been
        // reported by the name comparison.
        if (!r.structures.empty()) expectCoordinates(r.structures.back().record, c.lastCoordinates);
    }
}

TEST_F(ConcatenatedReaderTest, TheSectionStateOutlivesTheFile) {
    // A file left after its input structure: the next concatenated file begins with the property
    // section, as one module-wide state implies; the reset hook puts it back.
    const std::string text = inputSection(kThreeAtoms) + kNoProperties + archive("   3", "");
    qx::ImportHandle* h = qx::genericOpen2(qxtest::writeTempFile("a.cvipa", text).c_str(), kSeparateMode);
    ASSERT_NE(h, nullptr);
    std::vector<char> out(8192), name(64);
    // A single read takes only the input structure, leaving the property and archive sections
    // unread when the handle is closed.
    EXPECT_GT(qx::genericRead(h, out.data(), 8192, name.data(), 64), 0);
    qx::genericClose(h);
    EXPECT_EQ(qx::concatenatedState().section, ConcatenatedState::kExpectingProperties);
    EXPECT_EQ(qx::concatenatedState().savedAtomCount, 3);
    qx::resetConcatenatedState();
    EXPECT_EQ(qx::concatenatedState().section, ConcatenatedState::kExpectingInput);
    EXPECT_EQ(qx::concatenatedState().savedAtomCount, 0);
}

TEST_F(ConcatenatedReaderTest, AnEmptyFileHoldsNoStructure) {
    const Reading r = readStructures("", 0);
    EXPECT_EQ(r.lastResult, qx::kNoMoreStructures);
    EXPECT_TRUE(r.structures.empty());
    // The reader itself only reports the end of the text; turning an empty result into an error
    // message is left to the read protocol around it.
    const qxtest::HostRead host = qxtest::readLikeHost(qxtest::writeTempFile("e.cvipa", ""), kConcatenatedMode);
    EXPECT_EQ(host.errors, (std::vector<std::string>{" No structures found in 'corvane concatenated input/proparc/archive' file\n"}));
}

TEST_F(ConcatenatedReaderTest, NoInputCrashes) {
    const std::string base = qxtest::readFile(qxtest::dataPath("cvipa/water_ammonia.cvipa"));
    const char replacements[] = {'\n', 'E', '9', ' '};
    // For every third position the sample is read once cut off there and once with that character
    // replaced, with both options. As 3 and 4 share no factor, at % 4 runs through all the
    // replacements: 0, 3, 2, 1.
    for (std::size_t at = 0; at < base.size(); at += 3) {
        for (const int option : {0, 1}) {
            qx::resetConcatenatedState();
            qx::resetPropertyParserState();
            readStructures(base.substr(0, at), option);
            std::string mutated = base;
            mutated[at] = replacements[at % 4];
            qx::resetConcatenatedState();
            const Reading r = readStructures(mutated, option);
            // The intact sample gives at most 5 structures, so one changed character may add one
            // at most. A reader that stopped advancing would run to the 100-call limit and fail
            // here.
            EXPECT_LE(r.structures.size(), 6U);
        }
    }
}

}  // namespace
