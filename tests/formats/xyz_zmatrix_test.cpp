/*
 * Checks the reader of xyz frames, plain cartesian lists and Z-matrices by feeding it texts and
 * comparing the elements, names, labels, coordinates, cells and messages that come out. The table
 * tests go through one of two loops, readText here or the shared readStructures behind readAllOf,
 * which call readCartesian on one input until it reports the end or, in the second, a failure. A
 * context has to live across those calls, because the line that ends one structure may belong to
 * the next. Two randomized tests compare the quick ways of storing rows with the general
 * classifier, bit for bit. The last tests run all the fixtures and some hostile numbers through
 * properties that hold whatever the input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "plugin/protocol.hpp"
#include "plugin/result_codes.hpp"
#include "formats/reader_support.hpp"
#include "formats/xyz_zmatrix.hpp"
#include "support/test_support.hpp"
#include "text/numbers.hpp"

namespace qx {
namespace {

// The four vectors run in parallel: index i in each belongs to the i-th structure read, and
// readText appends to all of them in the same round.
struct Read {
    std::vector<std::vector<int>> elements;  // per structure
    std::vector<std::vector<std::string>> labels;
    std::vector<std::string> names;
    std::vector<std::vector<Vec3>> coordinates;
};

// Reads structure after structure from one context. The limit of 100 rounds keeps a reader that
// never reports the end from hanging the test; a result other than kReadOk is noted as a failed
// expectation and the loop goes on.
Read readText(std::string_view text) {
    ReadContext h;
    h.stream = InputStream::fromText(text);
    Read out;
    for (int i = 0; i < 100; ++i) {
        // The record is emptied for each structure while the context stays, since its stream holds
        // the read position.
        h.record.clear();
        // The name is preset before each call, so a structure whose text gives no title comes out
        // as "Molecule 1". The tables below rely on this to tell "no title" from a title.
        char nameBuf[64] = "Molecule 1";
        NameBuffer name{nameBuf, sizeof nameBuf};
        std::string message;
        const int r = readCartesian(h, name, message);
        if (r == kNoMoreStructures) break;
        EXPECT_EQ(r, kReadOk);
        EXPECT_EQ(h.record.comments, "Imported from cartesian file\n");
        out.elements.push_back(h.record.atomicNumbers);
        out.coordinates.push_back(h.record.coordinates);
        // The labels are copied into strings of their own, as the views point into a record that
        // the next round clears.
        std::vector<std::string> labels;
        for (const auto& l : h.record.atomLabels) labels.emplace_back(l.view());
        out.labels.push_back(labels);
        out.names.emplace_back(name.view());
    }
    return out;
}

using Elements = std::vector<std::vector<int>>;

TEST(CartesianReader, StructuresAndTitles) {
    struct Case {
        const char* what;
        std::string_view text;
        Elements elements;
        std::vector<std::string> names;
    };
    // Titles are cleaned before they are stored: "12 atoms in here" loses its leading count,
    // "ethanol scan 3 -154.2 0.001" loses its trailing numbers, and a comma turns into a blank,
    // which is why "benzene, 298 K, gas" is expected with double blanks. Blocks without a count
    // end at a line that is no row, so a comment line between two atoms gives two structures.
    const Case cases[] = {
        {"two xyz molecules", "3\nwater -76.4\nO 0 0 0.117\nH 0 0.757 -0.467\nH 0 -0.757 -0.467\n3\nsecond water\nO 0 0 0\nH 1 0 0\nH 0 1 0\n",
         {{8, 1, 1}, {8, 1, 1}}, {"water", "second water"}},
        {"plain list without header", "C 0 0 0\nH 1 0 0\nH 0 1 0\n", {{6, 1, 1}}, {"Molecule 1"}},
        {"serial numbers from 1", "1 C 0.0 0.0 0.0\n2 H 1.0 0.0 0.0\n", {{6, 1}}, {"Molecule 1"}},
        {"a 5 that is no serial number is boron", "5 C 0 0 0\n", {{5}}, {"Molecule 1"}},
        {"fifth column ignored", "C 0 0 0 0.25\n", {{6}}, {"Molecule 1"}},
        {"comment line ends the block", "C 0 0 0\n-- geometry\nO 0 0 1\n", {{6}, {8}}, {"Molecule 1", "Molecule 1"}},
        {"hash comment", "# comment\nC 0 0 0\n", {{6}}, {"Molecule 1"}},
        {"header lines passed over", "Standard orientation:\nI Atom x y z\nC 0 0 0\nStandard orientation:\nO 0 0 0\n",
         {{6}, {8}}, {"Molecule 1", "Molecule 1"}},
        {"blank line at the end gives no structure", "C 0 0 0\n\n", {{6}}, {"Molecule 1"}},
        {"z-matrix at the end of the file", "O\nH 1 0.96\nH 1 0.96 2 104.5\n", {{8, 1, 1}}, {"Molecule 1"}},
        {"three z-matrix rows before a final blank line", "O\nH 1 0.96\nH 1 0.96 2 104.5\n\n", {{8, 1, 1}},
         {"Molecule 1"}},
        {"four z-matrix rows before a final blank line", "O\nH 1 0.96\nH 1 0.96 2 104.5\nH 1 0.96 2 104.5 3 120\n\n",
         {{8, 1, 1, 1}}, {"Molecule 1"}},
        {"three z-matrix rows before a blank line and a list are a title", "O\nH 1 0.96\nH 1 0.96 2 104.5\n\nC 0 0 0\n",
         {{6}}, {"Molecule 1"}},
        {"three-word comment caught one line later", "2\nwater 1 2.5\nO 0 0 0\nH 0 0 1\n", {{8, 1}}, {"Molecule 1"}},
        {"short comment gives no title", "1\nab 12\nC 0 0 0\n", {{6}}, {"Molecule 1"}},
        // Three words form a valid second Z-matrix row, so the title needs four or more.
        {"comma becomes a blank", "1\nbenzene, 298 K, gas\nC 0 0 0\n", {{6}}, {"benzene  298 K  gas"}},
        {"three-word comment gives no title", "1\nbenzene, 298 K\nC 0 0 0\n", {{6}}, {"Molecule 1"}},
        {"leading count dropped", "1\n12 atoms in here\nC 0 0 0\n", {{6}}, {"atoms in here"}},
        {"trailing numbers dropped", "1\nethanol scan 3 -154.2 0.001\nC 0 0 0\n", {{6}}, {"ethanol scan"}},
        {"one line without line end", "C 0 0 0", {{6}}, {"Molecule 1"}},
        {"commas between coordinates", "C,0.0,0.0,0.0\nO,0.0,0.0,1.2\n", {{6, 8}}, {"Molecule 1"}},
        {"CRLF line ends", "2\r\nCO molecule\r\nC 0 0 0\r\nO 0 0 1.128\r\n", {{6, 8}}, {"CO molecule"}},
        {"empty file", "", {}, {}},
    };
    for (const Case& c : cases) {
        const Read r = readText(c.text);
        EXPECT_EQ(r.elements, c.elements) << c.what;
        EXPECT_EQ(r.names, c.names) << c.what;
    }
}

TEST(CartesianReader, TitleStartedZMatrixGivesNoAtoms) {
    // The title starts a Z-matrix; every later row is then out of step.
    const Read r = readText("water molecule\nO\nH 1 0.96\nH 1 0.96 2 104.5\n");
    // Without this check the loop below would pass on an empty result and prove nothing.
    ASSERT_FALSE(r.elements.empty());
    for (const auto& e : r.elements) EXPECT_TRUE(e.empty());
}

TEST(CartesianReader, CoordinatesAndLabels) {
    const Read r = readText("3\nwater\nO 0.000 0.000 0.117\nH 0.000 0.757 -0.467\nH 0.000 -0.757 -0.467\n");
    ASSERT_EQ(r.coordinates.size(), 1u);
    EXPECT_EQ(r.coordinates[0][2], (Vec3{0.0, -0.757, -0.467}));
    // A label that repeats is told apart by a number: the first H keeps its name, and the second,
    // which is atom 3, becomes H3.
    EXPECT_EQ(r.labels[0], (std::vector<std::string>{"O", "H", "H3"}));
}

TEST(CartesianReader, LongEndingLineIsCarriedWhole) {
    // The line that ends a structure waits for the next one, however long it is.
    const std::string title = "a long title " + std::string(400, 't');
    // The plain list of two carbons has no count, so the line "1" is what ends it, and it must
    // still serve as the count of the next frame. The title after it has 413 characters.
    const std::string text = "C 0 0 0\nC 1 0 0\n1\n" + title + "\nO 0 0 0\n";
    const Read r = readText(text);
    ASSERT_EQ(r.elements.size(), 2u);
    EXPECT_EQ(r.elements[1], (std::vector<int>{8}));
    // The 64-byte name buffer keeps 63 characters and the terminating zero; the rest of the title
    // is cut off without an error.
    EXPECT_EQ(r.names[1], title.substr(0, 63));
}

TEST(ClassifyCoordinateLine, Results) {
    ZMatrix zm;
    std::string line = "C 0 0 0\n";
    EXPECT_EQ(classifyCoordinateLine(zm, line), kRowStored);
    // The classifier works on the caller's string in place, here turning the line end into a
    // blank. Callers that need the line afterwards must pass a copy, as the tests below do.
    EXPECT_EQ(line, "C 0 0 0 ");
    std::string three = "1 2 3\n";
    EXPECT_EQ(classifyCoordinateLine(zm, three), kNotARow);
    std::string blank = " \t\n";
    EXPECT_EQ(classifyCoordinateLine(zm, blank), kSkippedLine);
    // A new matrix is needed here, since the one above already holds a cartesian row and a lone
    // "O" is to be read as the first row of a Z-matrix.
    ZMatrix z;
    std::string start = "O\n";
    EXPECT_EQ(classifyCoordinateLine(z, start), kRowStored);
    std::string bad = "H\n";  // a second row without bond atom and length
    EXPECT_EQ(classifyCoordinateLine(z, bad), -3);
}

// The one-pass reader of the common frame row stores what the classifier stores, or declines
// the line; over rows made of every kind of label, separator, number and line end, and it takes
// the plain rows.
TEST(FrameRows, CommonRowsAsTheClassifierStoresThem) {
    const char* const leads[] = {"", " ", "   ", "\t"};
    // The labels are string views so that one of them can hold a zero byte: the explicit length 2
    // keeps the byte that a plain C string would end at.
    const std::string_view labels[] = {"C", "Cl", "H12", "#x", ";c", "--", "-x", "Standard", "\xc3\xa9", "C,", "1",
                                       "X", "Xx", "I", std::string_view("C\0", 2), "\x01"};
    const char* const separators[] = {" ", " ", "   ", "\t", ",", " , ", "\r"};
    // Repeated entries raise the odds of the ordinary coordinates. The long digit strings lie
    // around the 15 significant digits a double is sure to keep, where a shortcut in the
    // conversion could differ in the last bit, and "-0" has a sign that must survive.
    const char* const numbers[] = {"0", "-0", "1.5", "-18.051550", "45.134258", "-18.051550", "45.134258", ".5", "-.5",
                                   "5.", ".", "-", "1e3", "+1.0", "1.2.3", "0x10", "1234567890123456",
                                   "123456789012345.6", "12345678901234.5", "-0.0000000000000001", "nan", "inf",
                                   "00000000000000012", "1.5x", "7", "1234567.123456789"};
    const char* const ends[] = {"", "\n", "\n", " \n", "  ", " \r\n", " x\n", "\n\n", " 7\n", ",\n"};
    std::uint64_t state = 0x853C49E6748FEA9BULL;
    // Gives an index below n and moves the shared state on; n must not be zero. The fixed start
    // value is there to make the sequence of lines repeat from run to run.
    const auto pick = [&](std::size_t n) {
        return static_cast<std::size_t>(qxtest::nextRandom(state) % n);
    };
    // Each part is one of the first few of its list (the plain ones) half of the time.
    const auto part = [&](std::size_t n, std::size_t plain) { return pick(2) == 0 ? pick(plain) : pick(n); };
    int taken = 0;
    for (int i = 0; i < 100000; ++i) {
        // With 4 leads of which 3 are plain, a plain one comes up in 1/2 + 1/2 * 3/4 = 7/8 of the
        // lines. Without such a bias, few lines would be plain in all their parts at once.
        std::string line = leads[part(std::size(leads), 3)];
        line.append(labels[part(std::size(labels), 3)]);
        // One line in eight gets 2, 3 or 4 numbers with equal chance, so about one in twelve has a
        // number too few or too many.
        const std::size_t fields = pick(8) == 0 ? 2 + pick(3) : 3;
        for (std::size_t k = 0; k < fields; ++k) {
            line += separators[part(std::size(separators), 3)];
            line += numbers[part(std::size(numbers), 7)];
        }
        line += ends[part(std::size(ends), 4)];
        // Both matrices are new for each line, so that row 0 is this line's row and no earlier row
        // affects how it is read.
        ZMatrix fast;
        ZMatrix general;
        // The classifier rewrites its argument, so it gets a copy; the quick reader and the
        // failure messages need the line as it was made.
        std::string rewritten = line;
        const int generalResult = classifyFrameRow(general, rewritten);
        // The quick reader may decline a line, even one the classifier would store, but then it
        // must leave the matrix without a row, so that the general way can still start from it.
        if (!storeCommonFrameRow(fast, line)) {
            ASSERT_EQ(fast.rowCount, 0) << line;
            continue;
        }
        ++taken;
        // The rule holds in one direction: what the quick reader takes, the classifier must have
        // stored too.
        ASSERT_EQ(generalResult, kRowStored) << line;
        ASSERT_EQ(fast.rowCount, 1);
        ASSERT_EQ(general.rowCount, 1);
        EXPECT_EQ(fast.label(fast.rows[0]), general.label(general.rows[0])) << line;
        for (std::size_t k = 0; k < 3; ++k) {
            const double a = fast.rows[0].value[k];
            const double b = general.rows[0].value[k];
            // Comparing bytes is stricter than ==, which holds 0 and -0 to be equal. Here the sign
            // of zero and the last bit of each value have to agree.
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << line << " field " << k;
        }
        EXPECT_EQ(fast.texts.size(), general.texts.size());
    }
    // A quick reader that declined everything would pass the loop above. At least one line in
    // twenty has to be taken for the comparison to mean something.
    EXPECT_GT(taken, 5000);
    ZMatrix zm;
    EXPECT_TRUE(storeCommonFrameRow(zm, "C    -18.051550    45.134258    14.719818\n"));
}

// A frame's rows go into the record as they are read (the common ones straight, the others a
// block at a time); what it builds is what one build of all its rows, each classified by the
// general road, builds: over frames of many sizes (across the blocks and the room reserved for
// large frames) mixing common rows, rows of other forms (tabs, commas, exponents, a serial
// number column, a word after the numbers), dummy atoms, labels that repeat or are numbers,
// blank and comment lines; read from memory and from a file. A frame that fails keeps no atom.
TEST(XyzFrames, RowsMovedIntoTheRecordAsReadBuildWhatTheGeneralRoadBuilds) {
    std::uint64_t state = 0x4F1BBCDCBFA53E0BULL;
    const auto pick = [&](std::size_t n) {
        return static_cast<std::size_t>(qxtest::nextRandom(state) % n);
    };
    const char* const labels[] = {"C", "H", "O", "Cl", "X", "X!", "Xx", "H12", "6", "17", "He",
                                  "averyverylonglabelofmorethanthirtytwocharacters"};
    // Makes a number between about -100.3 and 100.3 with 0 to 6 decimals. A pick of 0 with 3
    // decimals gives -100000 / 997, printed as "-100.301"; small negative values with few decimals
    // print as a negative zero.
    const auto number = [&] {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(pick(7)), (static_cast<double>(pick(200001)) - 100000.0) / 997.0);
        return std::string(text);
    };
    // 255, 256 and 257 lie just before, on and just after a block border, 1 and 3 stay far below
    // it, and 5000 runs over many blocks.
    for (const std::size_t rows : {1u, 3u, 255u, 256u, 257u, 700u, 5000u}) {
        std::vector<std::string> lines;
        std::size_t stored = 0;
        // Blank and comment lines are added without being counted, so the frame holds exactly the
        // declared number of rows. The loop stops right after a stored row, which makes the last
        // line a row in every frame; the failing text below depends on that.
        while (stored < rows) {
            const std::string label = labels[pick(std::size(labels))];
            std::string line;
            // Cases 0 to 5 come up once in twelve each and the common form in the other half, so
            // rows of both kinds alternate in short runs and their order in the record is put to
            // the test.
            switch (pick(12)) {
                case 0: line = label + "\t" + number() + "\t" + number() + "\t" + number() + "\n"; break;
                case 1: line = label + "," + number() + "," + number() + "," + number() + "\n"; break;
                case 2: line = label + " 1.5e-3 " + number() + " -2E1\n"; break;
                // The serial number follows the count of stored rows, not of lines, so it stays
                // right after a blank or comment line.
                case 3: line = std::to_string(stored + 1) + " " + label + " " + number() + " " + number() + " " + number() + "\n"; break;
                case 4: line = label + " " + number() + " " + number() + " " + number() + " 0.25\r\n"; break;
                case 5: line = pick(2) == 0 ? "\n" : "# a comment\n"; break;
                default: line = "  " + label + "   " + number() + " " + number() + "    " + number() + "\n"; break;
            }
            std::string probe = line;
            // Each line is tried on an empty matrix, so the answer depends on the line alone. The
            // assertion after it catches a line form that the classifier refuses, which would
            // otherwise upset the declared count.
            ZMatrix scratch;
            const int r = classifyFrameRow(scratch, probe);
            ASSERT_TRUE(r == kRowStored || r == kSkippedLine) << line;
            if (r == kRowStored) ++stored;
            lines.push_back(line);
        }
        // The general road: every row classified into one ZMatrix, built once.
        ZMatrix zm;
        for (const std::string& line : lines) {
            std::string l = line;
            classifyFrameRow(zm, l);
        }
        StructureRecord expected;
        buildCartesian(zm, expected);
        // The count and a title go in front of the lines, which makes them a frame with a declared
        // size.
        std::string text = std::to_string(rows) + "\nframe of " + std::to_string(rows) + " rows\n";
        for (const std::string& line : lines) text += line;
        // The last row is swapped for one with nan, so rows - 1 good rows come before the failure.
        // For 257 rows, 256 have been read by then, and they must all vanish from the record.
        const std::string failing = text.substr(0, text.size() - lines.back().size()) + "C 0 0 nan\n";
        for (const bool fromFile : {false, true}) {
            // The loop goes over addresses so that the failing text can be recognized by identity
            // further down. The cast is needed because one string is const and the other is not,
            // and the list needs a single pointer type.
            for (const std::string* input : {static_cast<const std::string*>(&text), &failing}) {
                std::FILE* file = nullptr;
                ReadContext h;
                if (fromFile) {
                    file = std::tmpfile();
                    ASSERT_NE(file, nullptr);
                    std::fwrite(input->data(), 1, input->size(), file);
                    // C demands a repositioning call between writing to a stream and reading from
                    // it; this one also brings the reader to the first byte. The temporary file is
                    // opened in binary mode, so the "\r\n" endings stay as written.
                    std::rewind(file);
                    h.file = file;
                    h.stream = InputStream(file);
                } else {
                    h.stream = InputStream::fromText(*input);
                }
                char nameBuf[64] = "";
                NameBuffer name{nameBuf, sizeof nameBuf};
                std::string message;
                const int r = readCartesian(h, name, message);
                // The file belongs to the test. The context lives on until the end of the loop
                // body, so its pointer is taken away before fclose makes it invalid.
                h.file = nullptr;
                if (file != nullptr) std::fclose(file);
                const std::string what = std::to_string(rows) + " rows" + (fromFile ? ", from a file" : "");
                if (input == &failing) {  // the last line of the general road's frame is a row
                    EXPECT_EQ(r, 1) << what;
                    // The context is used here as it was created, with no structure number set by
                    // a caller, so the message speaks of frame 0; the messages seen through
                    // readAllOf count from 1. The offending line is quoted without its line end.
                    EXPECT_EQ(message, cat("frame 0 declares ", rows, " atoms, but the line after ", rows - 1,
                                           " of them is no atom row: \"C 0 0 nan\"")) << what;
                    // Rows go into the record while the frame is still being read, so a failure
                    // has to take them out again: all three lists must be empty, not just shorter.
                    EXPECT_TRUE(h.record.atomicNumbers.empty() && h.record.coordinates.empty() && h.record.atomLabels.empty()) << what;
                    continue;
                }
                ASSERT_EQ(r, kReadOk) << what << ": " << message;
                EXPECT_EQ(h.record.atomicNumbers, expected.atomicNumbers) << what;
                // The sizes must agree before the bytes are compared, or memcmp would read past
                // the end of the shorter list.
                ASSERT_EQ(h.record.coordinates.size(), expected.coordinates.size()) << what;
                EXPECT_EQ(std::memcmp(h.record.coordinates.data(), expected.coordinates.data(),
                                      expected.coordinates.size() * sizeof(Vec3)),
                          0)
                    << what;
                ASSERT_EQ(h.record.atomLabels.size(), expected.atomLabels.size()) << what;
                for (std::size_t i = 0; i < expected.atomLabels.size(); ++i) {
                    // An assertion rather than an expectation, so that one shift in the labels
                    // does not print thousands of failures.
                    ASSERT_EQ(h.record.atomLabels[i].view(), expected.atomLabels[i].view()) << what << ", atom " << i;
                }
            }
        }
    }
}

// ---- frames, footers, failures ---------------------------------------------------------------

std::string fixture(std::string_view path) { return qxtest::readFile(qxtest::dataPath(path)); }

// Runs the reader over the whole text through the shared loop. The outcome holds the structures
// read, the last result code and the message, so a test can see both a failure and what was read
// before it.
qxtest::ReadOutcome readAllOf(std::string_view text) { return qxtest::readStructures(&readCartesian, text); }

// A frame without atoms adds an empty inner list, which keeps it distinct from a frame that was
// not delivered at all.
Elements elementsOf(const qxtest::ReadOutcome& o) {
    Elements e;
    for (const auto& s : o.structures) e.push_back(s.record.atomicNumbers);
    return e;
}

std::vector<std::string> namesOf(const qxtest::ReadOutcome& o) {
    std::vector<std::string> n;
    for (const auto& s : o.structures) n.push_back(s.name);
    return n;
}

TEST(XyzFrames, TheDeclaredCountEndsTheFrame) {
    struct Case {
        const char* what;
        std::string text;
        Elements elements;
        std::vector<std::string> names;
    };
    // The count decides what is an atom: in "CO with one more row" it is 2, so the H row that
    // follows is passed over like a footer, although it is a valid row. The line after the count
    // is the comment even if it is blank or reads like a row; such a comment gives no title. A
    // count of 0 still delivers a structure with its name.
    const Case cases[] = {
        {"QM9 records: frequencies, SMILES and InChI after the atoms", fixture("xyz/qm9_two_records.xyz"),
         {{6, 1, 1, 1, 1}, {7, 1, 1, 1}}, {"Molecule 1", "Molecule 2"}},
        {"footers after the atoms", fixture("xyz/footers.xyz"), {{8, 1, 1}, {6, 8}},
         {"water from a web service", "carbon monoxide"}},
        {"rows beyond the count are no atoms", "2\nCO with one more row\nC 0 0 0\nO 0 0 1.1\nH 0 0 2\n1\nnitrogen atom\nN 0 0 0\n",
         {{6, 8}, {7}}, {"CO with one more row", "nitrogen atom"}},
        {"a frame of no atoms", "0\nnothing here\n1\ncarbon atom\nC 0 0 0\n", {{}, {6}}, {"nothing here", "carbon atom"}},
        {"a blank comment line", "2\n\nO 0 0 0\nH 0 0 1\n", {{8, 1}}, {"Molecule 1"}},
        {"a comment that reads like a row", "1\nC 1 2 3\nO 0 0 0\n", {{8}}, {"Molecule 1"}},
        {"a frame after a plain list, with a footer", "C 0 0 0\n1\nnext frame\nO 0 0 0\nend of the listing\n",
         {{6}, {8}}, {"Molecule 1", "next frame"}},
        {"comment lines before the count line", "# made by hand\n1\nlone carbon\nC 0 0 0\nfooter words\n", {{6}},
         {"lone carbon"}},
        // A lone atomic number followed by a second and a third Z-matrix row is a Z-matrix.
        {"Z-matrix with atomic numbers as labels", "8\n1 1 0.96\n1 1 0.96 2 104.5\n", {{8, 1, 1}}, {"Molecule 1"}},
    };
    for (const Case& c : cases) {
        const auto o = readAllOf(c.text);
        // Footer lines left after the last frame must lead to the normal end, not to an error.
        EXPECT_EQ(o.last, kNoMoreStructures) << c.what << ": " << o.message;
        EXPECT_EQ(elementsOf(o), c.elements) << c.what;
        EXPECT_EQ(namesOf(o), c.names) << c.what;
    }
    // The rows of a QM9 record give their first three numbers; the charge column is no coordinate.
    const auto qm9 = readAllOf(fixture("xyz/qm9_two_records.xyz"));
    ASSERT_EQ(qm9.structures.size(), 2u);
    EXPECT_EQ(qm9.structures[1].record.coordinates[0], (Vec3{-0.0404260543, 1.0241077531, 0.0625637998}));
}

TEST(XyzFrames, AFrameShortOfItsCountFails) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t before;  // structures read before the failure
        std::string message;
    };
    // The number in each message is the count of rows already accepted. With "3", "A", one carbon
    // row and then "1", it is 1 and the quoted line is "1". In the last case Properties declares 1
    // + 3 + 3 = 7 columns, so "O 0 0 1" with its 4 is refused, though it would do in a frame
    // without that key.
    const Case cases[] = {
        {"the file ends", fixture("xyz/short_frame.xyz"), 2, "frame 3 declares 20 atoms, the file ends after 4"},
        {"no comment line", "3\n", 0, "frame 1 declares 3 atoms, the file ends after 0"},
        {"a count far beyond the file", "1000000000\nbig\nC 0 0 0\nO 0 0 1\n", 0,
         "frame 1 declares 1000000000 atoms, the file ends after 2"},
        {"the next frame begins early", "3\nA\nC 0 0 0\n1\nB\nO 0 0 0\n", 0,
         "frame 1 declares 3 atoms, but the line after 1 of them is no atom row: \"1\""},
        {"a row of no finite numbers", "2\nx\nC 0 0 0\nH nan 0 0\n", 0,
         "frame 1 declares 2 atoms, but the line after 1 of them is no atom row: \"H nan 0 0\""},
        {"a row of too few columns", "2\nProperties=species:S:1:pos:R:3:forces:R:3\nC 0 0 0 0 0 0\nO 0 0 1\n", 0,
         "frame 1 declares 2 atoms, but the line after 1 of them is no atom row: \"O 0 0 1\""},
    };
    for (const Case& c : cases) {
        const auto o = readAllOf(c.text);
        EXPECT_EQ(o.last, 1) << c.what;
        // Frames completed before the bad one are kept, so the short third frame of the fixture
        // leaves two structures.
        EXPECT_EQ(o.structures.size(), c.before) << c.what;
        EXPECT_EQ(o.message, c.message) << c.what;
    }
}

TEST(XyzFrames, TheHostSeesTheMessageAndNoPartialFrame) {
    const qxtest::ReadResult r = qxtest::readAll(qxtest::dataPath("xyz/short_frame.xyz"), 6);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.texts.size(), 2u);
    ASSERT_EQ(r.errors.size(), 1u);
    // The host's message is a fixed lead followed by the reader's own text, word for word. The two
    // complete frames are delivered beside it.
    EXPECT_EQ(r.errors[0], " Problem [1] reading xyz format (4/5 column) format: frame 3 declares 20 atoms, the file ends after 4");
}

TEST(XyzFrames, ReadingOnAfterAFailureGoesOnWithTheNextFrame) {
    // The two texts fail in different ways. In the first, the line that breaks frame A is the
    // count of frame B and must be kept for the next call; in the second, a bad row breaks it, and
    // the footer has to be passed over before the next count.
    for (const std::string_view text : {"3\nA\nC 0 0 0\n1\nframe B\nO 0 0 0\n", "2\nA\nC 0 0 0\nH nan 0 0\nfooter\n1\nframe B\nO 0 0 0\n"}) {
        ReadContext h;
        h.stream = InputStream::fromText(text);
        char nameBuf[64] = "";
        NameBuffer name{nameBuf, sizeof nameBuf};
        std::string message;
        EXPECT_EQ(readCartesian(h, name, message), 1) << text;
        // The count promised more rows than the text holds, and nothing was reserved for them.
        EXPECT_LT(h.record.coordinates.capacity(), 16u);
        // Only the record is cleared. The stream and whatever the context carries must stay, or
        // the next call could not find the start of frame B.
        h.record.clear();
        EXPECT_EQ(readCartesian(h, name, message), kReadOk) << text;
        EXPECT_EQ(h.record.atomicNumbers, (std::vector<int>{8})) << text;
        EXPECT_EQ(name.view(), "frame B") << text;
        EXPECT_EQ(readCartesian(h, name, message), kNoMoreStructures) << text;
    }
}

TEST(CartesianReader, WordsAndInfinitiesAreNoCoordinates) {
    struct Case {
        const char* what;
        std::string_view text;
        Elements elements;
    };
    // The usual C conversions accept "inf", "nan" and even the start of "information", and 1e400
    // overflows to infinity, so being converted is not enough to be a coordinate. At the other end
    // 4.9e-324 is a subnormal double: a range check that also refused underflow would lose that
    // row.
    const Case cases[] = {
        {"footer word whose prefix reads as inf", "C 0 0 0\nO 0 0 1\nSee information on the web\n", {{6, 8}}},
        {"inf before the list", "C inf 0 0\nO 0 0 1\n", {{8}}},
        {"nan inside the list ends it", "C 0 0 0\nH nan 0 0\nO 0 0 1\n", {{6}, {8}}},
        {"infinity, any case", "C 0 -Infinity 0\nN 0 0 INF\n", {}},
        {"out of range in a serial-number row", "1 C 0 0 1e400\n", {}},
        {"fifth column not looked at", "C 0 0 0 nan\n", {{6}}},
        {"the largest and smallest doubles are numbers", "C 1.7976931348623157e308 -1e308 4.9e-324\n", {{6}}},
    };
    for (const Case& c : cases) {
        const auto o = readAllOf(c.text);
        // In a list without a count, a row with a non-finite value is merely no row, and reading
        // ends normally. In a counted frame the same row is an error, as the test of short frames
        // shows.
        EXPECT_EQ(o.last, kNoMoreStructures) << c.what;
        EXPECT_EQ(elementsOf(o), c.elements) << c.what;
    }
}

// ---- extended xyz ----------------------------------------------------------------------------

struct Cell {
    // The nine Lattice numbers in their order, three to a vector.
    Vec3 a, b, c;
};

// Checks the cell together with the texts that come with it: no cell means no space group, and a
// cell starts at the origin, spans 0 to 1 along its first axis and carries "P 1" with the identity
// operation, leading blanks included.
void expectCell(const StructureRecord& r, const std::optional<Cell>& cell, const std::string& what) {
    // A failed assertion leaves this helper but not the calling test. It comes first because the
    // lines below dereference the optional cell.
    ASSERT_EQ(r.unitCell.has_value(), cell.has_value()) << what;
    if (!cell) {
        EXPECT_FALSE(r.spaceGroupText.has_value()) << what;
        return;
    }
    EXPECT_EQ(r.unitCell->origin, (Vec3{0, 0, 0})) << what;
    EXPECT_EQ(r.unitCell->axisA, cell->a) << what;
    EXPECT_EQ(r.unitCell->axisB, cell->b) << what;
    EXPECT_EQ(r.unitCell->axisC, cell->c) << what;
    EXPECT_EQ(r.unitCell->extentA, (std::array<double, 2>{0, 1})) << what;
    EXPECT_EQ(r.spaceGroupText, std::optional<std::string>("P 1")) << what;
    EXPECT_EQ(r.symmetryText, std::optional<std::string>("  x, y, z")) << what;
}

TEST(ExtendedXyz, CellsAndColumnsOfTheFixtures) {
    const auto ase = readAllOf(fixture("xyz/ase_extended.xyz"));
    ASSERT_EQ(ase.structures.size(), 3u) << ase.message;
    const auto& si = ase.structures[0].record;
    EXPECT_EQ(si.atomicNumbers, (std::vector<int>{14, 14}));
    EXPECT_EQ(si.coordinates[1], (Vec3{1.3575, 1.3575, 1.3575}));  // not the force column
    // The three vectors add up to 5.43 in each direction, and a quarter of that is 1.3575, the
    // position of the second atom checked above.
    expectCell(si, Cell{{0, 2.715, 2.715}, {2.715, 0, 2.715}, {2.715, 2.715, 0}}, "silicon");
    EXPECT_EQ(ase.structures[1].record.atomicNumbers, (std::vector<int>{8, 1, 1}));
    expectCell(ase.structures[1].record, std::nullopt, "water, pbc F F F");
    const auto& slab = ase.structures[2].record;
    EXPECT_EQ(slab.coordinates[1], (Vec3{0.5, 0.5, 2.128}));
    // One periodic direction is enough to keep the cell, and the vector of the direction that is
    // not periodic is kept too.
    expectCell(slab, Cell{{3, 0, 0}, {0, 3, 0}, {0, 0, 10}}, "slab, pbc T T F");

    const auto columns = readAllOf(fixture("xyz/columns_in_any_order.xyz"));
    ASSERT_EQ(columns.structures.size(), 2u) << columns.message;
    const auto& salt = columns.structures[0].record;
    EXPECT_EQ(salt.atomicNumbers, (std::vector<int>{11, 17}));
    EXPECT_EQ(salt.coordinates[1], (Vec3{2, 2, 2}));
    EXPECT_EQ(salt.atomLabels[1].view(), "Cl");
    expectCell(salt, Cell{{4, 0, 0}, {0, 4, 0}, {0, 0, 4}}, "pos:R:3:Z:I:1:species:S:1");
    const auto& co = columns.structures[1].record;
    EXPECT_EQ(co.atomicNumbers, (std::vector<int>{6, 8}));
    EXPECT_EQ(co.coordinates[1], (Vec3{0, 0, 1.128}));
    // With no species column, the label is made from the atomic number: 8 gives "O".
    EXPECT_EQ(co.atomLabels[1].view(), "O");
    expectCell(co, std::nullopt, "Z without species");
}

TEST(ExtendedXyz, CommentLineKeys) {
    const Cell five{{5, 0, 0}, {0, 5, 0}, {0, 0, 5}};
    struct Case {
        const char* comment;
        std::optional<Cell> cell;
    };
    // Keys are matched in any case and with blanks around the equals sign, and values may stand in
    // double or single quotes, brackets or braces. The escaped quotes inside name must not end
    // that value early, or Lattice after it would be lost. A pbc with no true direction drops the
    // cell, while "T F F" keeps it.
    const Case cases[] = {
        {"Lattice=\"5 0 0 0 5 0 0 0 5\"", five},
        {"Lattice=\"5 0 0 0 5 0 0 0 5\" pbc=\"F F F\"", std::nullopt},
        {"pbc=F lattice='5 0 0 0 5 0 0 0 5' energy=-1.5", std::nullopt},
        {"Lattice=[5, 0, 0, 0, 5, 0, 0, 0, 5] pbc=\"T F F\"", five},
        {"name=\"a \\\"quoted\\\" word\" Lattice={5 0 0 0 5 0 0 0 5} have_energy", five},
        {"Lattice = \"5 0 0 0 5 0 0 0 5\" PROPERTIES=species:S:1:pos:R:3", five},
        {"a plain comment, no keys", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto o = readAllOf(cat("2\n", c.comment, "\nC 0 0 0\nO 0 0 1.2\n"));
        ASSERT_EQ(o.structures.size(), 1u) << c.comment << ": " << o.message;
        // Whatever the comment holds, the atoms below it must come out the same.
        EXPECT_EQ(o.structures[0].record.atomicNumbers, (std::vector<int>{6, 8})) << c.comment;
        expectCell(o.structures[0].record, c.cell, c.comment);
    }
}

TEST(ExtendedXyz, CommentLinesThatCannotBeFollowedFail) {
    struct Case {
        const char* comment;
        const char* message;
    };
    // A key that is present but broken is an error and is not ignored: six numbers or an infinite
    // one make no lattice, "pos:R" lacks its column count, and a list with vel in place of pos
    // gives no positions. The message quotes the key as it was written.
    const Case cases[] = {
        {"Lattice=\"5 0 0 0 5 0\"", "frame 1: Lattice=\"5 0 0 0 5 0\" does not hold nine numbers"},
        {"Lattice=\"5 0 0 0 5 0 0 0 inf\"", "frame 1: Lattice=\"5 0 0 0 5 0 0 0 inf\" does not hold nine numbers"},
        {"Properties=species:S:1:pos:R", "frame 1: Properties=species:S:1:pos:R is not a list of name:type:columns"},
        {"Properties=species:S:1:vel:R:3", "frame 1: Properties=species:S:1:vel:R:3 names no species (or Z) and pos:R:3 columns"},
    };
    for (const Case& c : cases) {
        // The frame itself is complete, one row for a count of 1, so a failure can come from the
        // comment line alone.
        const auto o = readAllOf(cat("1\n", c.comment, "\nC 0 0 0\n"));
        EXPECT_EQ(o.last, 1) << c.comment;
        EXPECT_EQ(o.message, c.message);
    }
}

// ---- Z-matrix values -------------------------------------------------------------------------

double distance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(ZMatrixValues, DistancesAgreeWithOpenBabel) {
    for (const char* name : {"obabel_acetamide", "variables_after_blank_line", "variables_headings"}) {
        const auto o = readAllOf(fixture(cat("zmt/", name, ".zmt")));
        ASSERT_EQ(o.structures.size(), 1u) << name << ": " << o.message;
        const StructureRecord& r = o.structures[0].record;
        const auto refs = qxtest::readRef(qxtest::dataPath(cat("zmt/", name, ".obabel")));
        ASSERT_EQ(refs.size(), 1u) << name;
        const auto& ref = refs[0].atoms;
        // In a reference row, entry 0 is the atomic number and entries 1 to 3 are the position.
        // The counts are compared first, because the loops index both lists by the same number.
        ASSERT_EQ(r.atomCount(), static_cast<int>(ref.size())) << name;
        for (std::size_t i = 0; i < ref.size(); ++i) {
            EXPECT_EQ(r.atomicNumbers[i], static_cast<int>(ref[i][0])) << name << " atom " << i + 1;
            // Two programs may place and turn the same molecule differently, so distances are
            // compared instead of positions. Starting j below i visits each pair once: 4 atoms
            // give 6 distances.
            for (std::size_t j = 0; j < i; ++j) {
                const Vec3 a{ref[i][1], ref[i][2], ref[i][3]};
                const Vec3 b{ref[j][1], ref[j][2], ref[j][3]};
                EXPECT_NEAR(distance(r.coordinates[i], r.coordinates[j]), distance(a, b), 1e-4)
                    << name << " atoms " << j + 1 << "-" << i + 1;
            }
        }
    }
}

TEST(ZMatrixValues, EveryFormGivesTheAtomsOfTheValuesWrittenIn) {
    const std::string_view written = "C\nO 1 1.2\nH 1 1.1 2 121.5\nH 1 1.1 2 121.5 3 -150\nH 2 0.97 1 109 3 60\n";
    // Values may follow a blank line or a heading, with or without an equals sign, and blank lines
    // may come between them. "-d" with d at 150 must equal "d" with d at -150. The byte-order mark
    // is a literal of its own because a hex escape would otherwise take the following C as another
    // digit.
    const std::string_view forms[] = {
        "C\nO 1 r\nH 1 rh 2 a\nH 1 rh 2 a 3 -d\nH 2 0.97 1 109 3 60\n\nr 1.2\nrh 1.1\na 121.5\nd 150\n",
        "C\nO 1 r\nH 1 rh 2 a\nH 1 rh 2 a 3 -d\nH 2 0.97 1 109 3 60\nVariables:\nr=1.2\nrh= 1.1\na = 121.5\nd =150\n",
        "C\nO 1 r\nH 1 rh 2 a\nH 1 rh 2 a 3 -d\nH 2 0.97 1 109 3 60\nvariables\nr 1.2\nrh 1.1\n\n\nCONSTANTS:\na 121.5\nd 150\n\n",
        "C\nO 1 r\nH 1 rh 2 a\nH 1 rh 2 a 3 d\nH 2 0.97 1 109 3 60\n\nVariables:\nr 1.2\nrh 1.1\na 121.5\nd -150\n",
        "\xEF\xBB\xBF" "C\nO 1 r\nH 1 rh 2 a\nH 1 rh 2 a 3 -d\nH 2 0.97 1 109 3 60\n\nr 1.2\nrh 1.1\na 121.5\nd 150\n",
    };
    const auto reference = readAllOf(written);
    ASSERT_EQ(reference.structures.size(), 1u);
    for (const std::string_view form : forms) {
        const auto o = readAllOf(form);
        ASSERT_EQ(o.structures.size(), 1u) << form;
        EXPECT_EQ(o.structures[0].record.atomicNumbers, reference.structures[0].record.atomicNumbers) << form;
        // The positions must be exactly equal, not just close: the same number has to enter the
        // same computation, whether it stands in the row or in the list of values.
        EXPECT_EQ(o.structures[0].record.coordinates, reference.structures[0].record.coordinates) << form;
    }
    // Short Z-matrices too, and the line after the values begins the next structure.
    const auto two = readAllOf("H\nH 1 r\n\nr 0.74\n\nO\nH 1 0.96\nH 1 0.96 2 104.5\n");
    EXPECT_EQ(elementsOf(two), (Elements{{1, 1}, {8, 1, 1}}));
    ASSERT_EQ(two.structures.size(), 2u);
    // The second atom is put on the x axis at its bond length, so the value of r can be read
    // directly from the position.
    EXPECT_EQ(two.structures[0].record.coordinates[1], (Vec3{0.74, 0, 0}));
}

TEST(ZMatrixValues, PositionsBeyondRangeFail) {
    const auto o = readAllOf("O\nH 1 inf\nH 1 0.96 2 104.5\n");
    // A Z-matrix row with "inf" is taken as a row, and the failure comes when the position of its
    // atom is worked out. Unlike in a cartesian list, the row is not passed over. Atoms are
    // counted from 1 in the message.
    EXPECT_EQ(o.last, 1);
    EXPECT_EQ(o.message, "the Z-matrix gives atom 2 no finite position");
}

// ---- what holds for every input --------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> everyInput() {
    // Pairs of a name for failure messages and the text itself. The folders are walked in no fixed
    // order, so a test must not depend on which input comes first.
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const char* folder : {"xyz", "zmt"}) {
        for (const auto& entry : std::filesystem::directory_iterator(qxtest::dataPath(folder))) {
            // The extension keeps out the other files in these folders, such as the .obabel
            // references.
            const std::string ext = entry.path().extension().string();
            if (ext == ".xyz" || ext == ".zmt") inputs.emplace_back(entry.path().filename().string(), qxtest::readFile(entry.path().string()));
        }
    }
    // Here the trouble is made in different places. The first text holds only finite numbers, but
    // 1e308 + 1e308 is already above the largest double, about 1.8e308, so the positions can
    // overflow. In others the value is infinite as soon as it is read: 1e400 is too large, and so
    // is 0x1p1024, the first power of two beyond the range.
    const char* made[] = {
        "O\nH 1 1e308\nH 2 1e308 1 90\nH 3 1e308 2 90 1 90\nH 4 1e308 3 90 2 90\n",
        "O\nH 1 r\nH 1 r 2 a\n\nr inf\na nan\n",
        "C nan inf -infinity\nO 0 0 information\n",
        "2\nLattice=\"1e400 0 0 0 1 0 0 0 1\"\nC 0 0 0\nO 0 0 1\n",
        "2\nProperties=pos:R:3:species:S:1\ninf 0 0 C\n0 0 0 O\n",
        "1\n\nC 0x1p1024 0 0\n",
    };
    // These inputs have no file name, so the text serves as its own name.
    for (const char* text : made) inputs.emplace_back(text, text);
    return inputs;
}

TEST(CartesianReaderInvariants, EveryPositionAndCellVectorIsFinite) {
    for (const auto& [what, text] : everyInput()) {
        const auto o = readAllOf(text);
        // An input may fail or give nothing at all; the rule concerns the structures that are
        // delivered.
        for (const auto& s : o.structures) {
            for (const Vec3& p : s.record.coordinates) {
                EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) << what;
            }
            if (s.record.unitCell) {
                for (const Vec3* v : {&s.record.unitCell->axisA, &s.record.unitCell->axisB, &s.record.unitCell->axisC}) {
                    EXPECT_TRUE(std::isfinite((*v)[0]) && std::isfinite((*v)[1]) && std::isfinite((*v)[2])) << what;
                }
            }
        }
    }
}

TEST(CartesianReaderInvariants, TrailingWhiteSpaceAndAByteOrderMarkChangeNothing) {
    for (const auto& [what, text] : everyInput()) {
        const auto plain = readAllOf(text);
        // A text that already begins with a mark gets no second one. Its third variant is then
        // simply the text again.
        const std::string mark = text.starts_with("\xEF\xBB\xBF") ? "" : "\xEF\xBB\xBF";
        // The second variant adds lines with blanks, a tab and a form feed, so white space other
        // than line ends is covered as well.
        for (const std::string& variant : {text + "\n", text + "\n \t\n\f\n\n", mark + text}) {
            const auto o = readAllOf(variant);
            // The result code and message must match too, so a text that fails has to fail in the
            // same way. Blank lines added to a frame cut short, for example, must not change the
            // number of atoms in its message.
            EXPECT_EQ(o.last, plain.last) << what;
            EXPECT_EQ(o.message, plain.message) << what;
            ASSERT_EQ(o.structures.size(), plain.structures.size()) << what;
            for (std::size_t k = 0; k < o.structures.size(); ++k) {
                EXPECT_EQ(o.structures[k].name, plain.structures[k].name) << what;
                EXPECT_EQ(o.structures[k].record.atomicNumbers, plain.structures[k].record.atomicNumbers) << what;
                EXPECT_EQ(o.structures[k].record.coordinates, plain.structures[k].record.coordinates) << what;
            }
        }
    }
    // And the fixtures that begin with a mark read as the same text without it.
    EXPECT_EQ(elementsOf(readAllOf(fixture("xyz/byte_order_mark.xyz"))), (Elements{{8, 1, 1}}));
    EXPECT_EQ(namesOf(readAllOf(fixture("xyz/byte_order_mark.xyz"))), (std::vector<std::string>{"water after a byte-order mark"}));
    // The mark stands directly before the first label of the Z-matrix. If it stayed attached to
    // it, the first row would no longer be read as that element.
    EXPECT_EQ(readAllOf(fixture("zmt/byte_order_mark.zmt")).structures[0].record.coordinates,
              readAllOf(fixture("zmt/water.zmt")).structures[0].record.coordinates);
}

}  // namespace
}  // namespace qx
