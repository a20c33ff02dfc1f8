#include <gtest/gtest.h>

#include "plugin/protocol.hpp"
#include "plugin/result_codes.hpp"
#include "formats/xyz_zmatrix.hpp"

namespace qx {
namespace {

struct Read {
    std::vector<std::vector<int>> elements;  // per structure
    std::vector<std::vector<std::string>> labels;
    std::vector<std::string> names;
    std::vector<std::vector<Vec3>> coordinates;
};

Read readText(std::string_view text) {
    ReadContext h;
    h.stream = InputStream::fromText(text);
    Read out;
    for (int i = 0; i < 100; ++i) {
        h.record.clear();
        char nameBuf[64] = "Molecule 1";
        NameBuffer name{nameBuf, sizeof nameBuf};
        std::string message;
        const int r = readCartesian(h, name, message);
        if (r == kNoMoreStructures) break;
        EXPECT_EQ(r, kReadOk);
        EXPECT_EQ(h.record.comments, "Imported from cartesian file\n");
        out.elements.push_back(h.record.atomicNumbers);
        out.coordinates.push_back(h.record.coordinates);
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
    ASSERT_FALSE(r.elements.empty());
    for (const auto& e : r.elements) EXPECT_TRUE(e.empty());
}

TEST(CartesianReader, CoordinatesAndLabels) {
    const Read r = readText("3\nwater\nO 0.000 0.000 0.117\nH 0.000 0.757 -0.467\nH 0.000 -0.757 -0.467\n");
    ASSERT_EQ(r.coordinates.size(), 1u);
    EXPECT_EQ(r.coordinates[0][2], (Vec3{0.0, -0.757, -0.467}));
    EXPECT_EQ(r.labels[0], (std::vector<std::string>{"O", "H", "H3"}));
}

TEST(CartesianReader, LongEndingLineIsCarriedWhole) {
    // The line that ends a structure waits for the next one, however long it is.
    const std::string title = "a long title " + std::string(400, 't');
    const std::string text = "C 0 0 0\nC 1 0 0\n1\n" + title + "\nO 0 0 0\n";
    const Read r = readText(text);
    ASSERT_EQ(r.elements.size(), 2u);
    EXPECT_EQ(r.elements[1], (std::vector<int>{8}));
    EXPECT_EQ(r.names[1], title.substr(0, 63));
}

TEST(ClassifyCoordinateLine, Results) {
    ZMatrix zm;
    std::string line = "C 0 0 0\n";
    EXPECT_EQ(classifyCoordinateLine(zm, line), kRowStored);
    EXPECT_EQ(line, "C 0 0 0 ");
    std::string three = "1 2 3\n";
    EXPECT_EQ(classifyCoordinateLine(zm, three), kNotARow);
    std::string blank = " \t\n";
    EXPECT_EQ(classifyCoordinateLine(zm, blank), kSkippedLine);
    ZMatrix z;
    std::string start = "O\n";
    EXPECT_EQ(classifyCoordinateLine(z, start), kRowStored);
    std::string bad = "H\n";  // a second row without bond atom and length
    EXPECT_EQ(classifyCoordinateLine(z, bad), -3);
}

}  // namespace
}  // namespace qx
