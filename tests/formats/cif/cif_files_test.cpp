// The CIF fixtures written by independent programs, against gemmi's reading of the same files
// (tests/data/cif/*.gemmi, made by tests/formats/cif/gemmi_reference.py): elements exact,
// interatomic distances and cell lengths and angles within 1e-4, which do not depend on how
// either program orients the cell. Then the command-line host's text, chunking, and truncated
// files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cif/cif_reader.hpp"
#include "plugin/protocol.hpp"
#include "plugin/result_codes.hpp"
#include "text/input_stream.hpp"
#include "text/strings.hpp"
#include "support/test_support.hpp"

namespace {

using qx::StructureRecord;
using qx::Vec3;

const char* const kFixtures[] = {"ase_two_blocks.cif",   "ase_quartz.cif",     "obabel_triclinic.cif",
                                 "gemmi_two_chains.cif", "ccd_components.cif", "monlib_component.cif",
                                 "legacy_p21c.cif",      "current_dictionary.cif"};

struct ReferenceBlock {
    std::string name;
    bool hasCell = false;
    double cell[6] = {};
    std::vector<std::string> elements;
    std::vector<Vec3> positions;
};

std::vector<ReferenceBlock> loadReference(const std::string& fixture) {
    std::vector<ReferenceBlock> blocks;
    std::istringstream in(qxtest::readFile(qxtest::dataPath("cif/" + fixture.substr(0, fixture.size() - 4) + ".gemmi")));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "block") {
            blocks.emplace_back();
            words >> blocks.back().name;
        } else if (kind == "cell" && !blocks.empty()) {
            std::string first;
            words >> first;
            if (first != "none") {
                blocks.back().hasCell = true;
                blocks.back().cell[0] = std::stod(first);
                for (int i = 1; i < 6; ++i) words >> blocks.back().cell[i];
            }
        } else if (kind == "atom" && !blocks.empty()) {
            std::string element;
            Vec3 p{};
            words >> element >> p[0] >> p[1] >> p[2];
            blocks.back().elements.push_back(element);
            blocks.back().positions.push_back(p);
        }
    }
    return blocks;
}

struct FileReading {
    std::vector<StructureRecord> records;
    std::vector<std::string> names;
    std::string out;
    std::string err;
};

// Every structure of a file, read through a handle as GenericRead would.
FileReading readFixture(const std::string& path) {
    FileReading r;
    qx::ImportHandle* h = qx::genericOpen2(path.c_str(), 4);
    EXPECT_NE(h, nullptr) << path;
    if (h == nullptr) return r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int call = 0; call < 100; ++call) {
        char name[256] = "Molecule 1";
        qx::NameBuffer nb{name, 256};
        h->input.record.clear();
        std::string message;
        if (qx::readCif(h->input, nb, message) != qx::kReadOk) break;
        r.records.push_back(h->input.record);
        r.names.emplace_back(nb.view());
    }
    std::fflush(stdout);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    qx::genericClose(h);
    return r;
}

double distance(const Vec3& u, const Vec3& v) {
    return std::sqrt((u[0] - v[0]) * (u[0] - v[0]) + (u[1] - v[1]) * (u[1] - v[1]) + (u[2] - v[2]) * (u[2] - v[2]));
}
double length(const Vec3& v) { return distance(v, Vec3{0, 0, 0}); }
double angle(const Vec3& u, const Vec3& v) {
    return std::acos((u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (length(u) * length(v))) * 180.0 / M_PI;
}

TEST(CifFiles, AtomsAndCellsAgreeWithGemmi) {
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        const auto reference = loadReference(fixture);
        const FileReading ours = readFixture(qxtest::dataPath(std::string("cif/") + fixture));
        ASSERT_FALSE(reference.empty());
        ASSERT_EQ(ours.records.size(), reference.size());
        for (std::size_t b = 0; b < reference.size(); ++b) {
            const ReferenceBlock& ref = reference[b];
            const StructureRecord& s = ours.records[b];
            SCOPED_TRACE(ref.name);
            EXPECT_EQ(ours.names[b], ref.name);
            ASSERT_EQ(s.atomCount(), static_cast<int>(ref.elements.size()));
            for (std::size_t i = 0; i < ref.elements.size(); ++i) {
                EXPECT_EQ(s.atomicNumbers[i], qx::elementNumber(ref.elements[i])) << "atom " << i;
            }
            double worst = 0;
            for (std::size_t i = 0; i < ref.positions.size(); ++i) {
                for (std::size_t j = i + 1; j < ref.positions.size(); ++j) {
                    const double d = std::fabs(distance(s.coordinates[i], s.coordinates[j]) -
                                               distance(ref.positions[i], ref.positions[j]));
                    worst = std::max(worst, d);
                }
            }
            EXPECT_LE(worst, 1e-4);
            ASSERT_EQ(s.unitCell.has_value(), ref.hasCell);
            if (ref.hasCell) {
                const qx::UnitCell& c = *s.unitCell;
                const double ours6[6] = {length(c.axisA),       length(c.axisB),       length(c.axisC),
                                         angle(c.axisB, c.axisC), angle(c.axisA, c.axisC), angle(c.axisA, c.axisB)};
                for (int k = 0; k < 6; ++k) EXPECT_NEAR(ours6[k], ref.cell[k], 1e-4) << "cell parameter " << k;
            }
        }
    }
}

std::map<int, int> orderCounts(const StructureRecord& s) {
    std::map<int, int> counts;
    for (const auto& b : s.bonds) ++counts[b.order];
    return counts;
}

TEST(CifFiles, SpaceGroupsOperatorsLabelsAndBonds) {
    const FileReading current = readFixture(qxtest::dataPath("cif/current_dictionary.cif"));
    ASSERT_EQ(current.records.size(), 3U);
    EXPECT_EQ(current.records[0].spaceGroupText, "P 1 2(1)/c 1");  // "P 1 21/n 1" gives way to 14
    EXPECT_EQ(current.records[0].symmetryText,
              "  x, y, z\n  -x+1/2, y+1/2, -z+1/2\n  -x, -y, -z\n  x-1/2, -y-1/2, z-1/2");
    // the diamond block lists no operators: the 192 of origin choice 2, which its label names
    EXPECT_EQ(current.records[1].spaceGroupText, "F 4(1)/d -3 2/m i");
    ASSERT_TRUE(current.records[1].symmetryText.has_value());
    EXPECT_EQ(std::count(current.records[1].symmetryText->begin(), current.records[1].symmetryText->end(), '\n'), 191);
    // the Hall symbol alone names the setting and gives its operators
    EXPECT_EQ(current.records[2].spaceGroupText, "P 1 2(1)/c 1");
    EXPECT_EQ(current.records[2].symmetryText, "  x, y, z\n  -x, -y, -z\n  -x, y+1/2, -z+1/2\n  x, -y+1/2, z+1/2");
    EXPECT_EQ(current.err, "WARNING: assuming space group has the inversion operator\n");

    const FileReading legacy = readFixture(qxtest::dataPath("cif/legacy_p21c.cif"));
    ASSERT_EQ(legacy.records.size(), 1U);
    EXPECT_EQ(legacy.records[0].spaceGroupText, "P 1 2(1)/c 1");
    EXPECT_EQ(legacy.records[0].symmetryText,
              "  x, y, z\n  -x+1/2, y+1/2, -z+1/2\n  -x, -y, -z\n  x-1/2, -y-1/2, z-1/2");
    EXPECT_EQ(legacy.records[0].comments,
              "Imported from a CIF formated file\naudit_creation_method : SHELXL-97 style, written by hand\n"
              "publ_contact_author_name : O'Neil, A.\n");
    EXPECT_EQ(legacy.out, "");

    const FileReading chains = readFixture(qxtest::dataPath("cif/gemmi_two_chains.cif"));
    ASSERT_EQ(chains.records.size(), 1U);
    const StructureRecord& c = chains.records[0];
    EXPECT_EQ(c.spaceGroupText, "P 2(1) 2(1) 2(1)");
    ASSERT_EQ(c.atomCount(), 20);
    EXPECT_EQ(c.atomLabels[0].view(), "ALA1:N");
    // residue numbers are the file's label_seq_id (gemmi aligned them to a 12-residue sequence)
    EXPECT_EQ(c.atomLabels[6].view(), "ALA12:CA");
    EXPECT_EQ(c.atomLabels[10].view(), "B:ALA1:N");
    EXPECT_EQ(c.atomLabels[19].view(), "B:ALA12:CB");

    const FileReading ccd = readFixture(qxtest::dataPath("cif/ccd_components.cif"));
    ASSERT_EQ(ccd.records.size(), 2U);
    EXPECT_EQ(orderCounts(ccd.records[0]), (std::map<int, int>{{1, 7}, {3, 1}, {5, 6}}));
    EXPECT_EQ(orderCounts(ccd.records[1]), (std::map<int, int>{{1, 4}, {2, 2}}));
    EXPECT_EQ(ccd.records[0].comments,
              "Imported from a CIF formated file\nchem_comp.id : ZZP\nchem_comp.name : 2-hydroxybenzonitrile\n"
              "chem_comp.formula : C7 H5 N O\n");

    // the monomer library's metadata block is passed over; bond types in words
    const FileReading monlib = readFixture(qxtest::dataPath("cif/monlib_component.cif"));
    ASSERT_EQ(monlib.records.size(), 1U);
    EXPECT_EQ(monlib.names[0], "COMP_ZZP");
    EXPECT_EQ(orderCounts(monlib.records[0]), orderCounts(ccd.records[0]));
    EXPECT_EQ(monlib.records[0].coordinates, ccd.records[0].coordinates);
}

// The operators each block's setting has, by gemmi (tests/data/cif/symmetry_*.ops), sorted.
std::map<std::string, std::vector<std::string>> loadOperators(const std::string& fixture) {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(qxtest::readFile(qxtest::dataPath("cif/" + fixture + ".ops")));
    std::string line, block;
    while (std::getline(in, line)) {
        if (line.rfind("block ", 0) == 0) block = line.substr(6);
        else if (line.rfind("  ", 0) == 0) out[block].push_back(line);
    }
    return out;
}

std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Blocks that name their symmetry by symbols: every one hands over the operators of the setting
// it names (those it lists, or generated when it lists none), and the label of that setting's
// row, or of unknown symmetry where the table has none.
TEST(CifFiles, SymmetryOfTheNamedSetting) {
    struct Case {
        std::string_view fixture;
        std::vector<std::string_view> labels;
    };
    const Case cases[] = {
        {"symmetry_from_symbols",
         {"P1<unknown>", "P1<unknown>", "P1<unknown>", "P1<unknown>", "P1<unknown>", "F 4(1)/d -3 2/m -i",
          "P 2(1)/n 2(1)/m 2(1)/a"}},
        {"symmetry_hall_symbols", {"P 4 2 2", "P 6 2 2"}},
        {"symmetry_li2o_192", {"F 4/m -3 2/m"}},
        {"symmetry_own_setting", {"C -1", "P1<unknown>", "P1<unknown>"}},
        {"symmetry_rhombohedral", {"R -3 2/m r", "R -3 2/m r", "R -3 2/m"}},
    };
    for (const Case& c : cases) {
        const std::string fixture(c.fixture);
        const FileReading r = readFixture(qxtest::dataPath("cif/" + fixture + ".cif"));
        const auto reference = loadOperators(fixture);
        ASSERT_EQ(r.records.size(), c.labels.size()) << fixture;
        for (std::size_t i = 0; i < r.records.size(); ++i) {
            EXPECT_EQ(r.records[i].spaceGroupText, c.labels[i]) << fixture << " " << r.names[i];
            ASSERT_TRUE(r.records[i].symmetryText.has_value()) << fixture << " " << r.names[i];
            const auto it = reference.find(r.names[i]);
            ASSERT_NE(it, reference.end()) << r.names[i];
            EXPECT_EQ(sortedLines(*r.records[i].symmetryText), it->second) << fixture << " " << r.names[i];
        }
        EXPECT_EQ(r.err, "") << fixture;
    }
}

std::string runCli(const std::string& file, const std::string& errPath) {
    // -v: the plug-in's DEBUG: lines too, each under its file and structure.
    return qxtest::runCommand(qxtest::shellWord(QX_CLI_PATH) + " convert -v " + qxtest::shellWord(file) + " 2>" +
                              qxtest::shellWord(errPath))
        .output;
}

// Everything the host would see, every structure joined, with the reader's diagnostics kept
// out of the test's own output.
std::string convertInProcess(const std::string& path, int outSize) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // (a non-empty initial name: readAll copies it with memcpy, which a null pointer may not meet)
    const std::string text = qxtest::joined(qxtest::readAll(path, 4, outSize, 256, "x"));
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return text;
}

// Valid CIF as databases export it gives no diagnostic line: text fields, blank lines between
// and inside loops, null values, several blocks (tests/data/cif/icsd_*.cif, written by hand), and
// gemmi's mmCIF. The atoms of the hand-written files are those the files list, null
// coordinates reading 0, each element that of its type symbol's leading letters.
TEST(CifFiles, DatabaseExportsReadCleanly) {
    struct Case {
        const char* file;
        std::vector<std::vector<int>> elements;     // per structure
        std::vector<std::vector<Vec3>> fractions;   // per structure, or none to check
    };
    const Case cases[] = {
        {"icsd_kmnf3.cif", {{19, 25, 9}}, {{{0, 0, 0}, {0.5, 0.5, 0.5}, {0, 0.5, 0.5}}}},
        {"icsd_li2o_hydrate.cif",
         {{8, 3}, {26, 8, 8, 17}},
         {{{0, 0, 0}, {0.25, 0.25, 0.25}}, {{0.1, 0.2, 0.3}, {0.4, 0.2, 0.3}, {0.1, 0.5, 0.3}, {0.1, 0.2, 0.7}}}},
        {"mmcif_monoclinic.cif", {}, {}},
        {"mmcif_hexagonal.cif", {}, {}},
        {"mmcif_triclinic.cif", {}, {}},
    };
    const std::string errPath = qxtest::writeTempFile("cli.err", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = qxtest::dataPath(std::string("cif/") + c.file);
        const std::string cli = runCli(path, errPath);
        EXPECT_NE(cli.find("ENDCART"), std::string::npos);
        EXPECT_EQ(qxtest::readFile(errPath).find("DEBUG:"), std::string::npos) << qxtest::readFile(errPath);
        if (c.elements.empty()) continue;
        const FileReading r = readFixture(path);
        ASSERT_EQ(r.records.size(), c.elements.size());
        for (std::size_t i = 0; i < r.records.size(); ++i) {
            const StructureRecord& rec = r.records[i];
            EXPECT_EQ(rec.atomicNumbers, c.elements[i]) << i;
            ASSERT_TRUE(rec.unitCell.has_value());
            ASSERT_EQ(rec.coordinates.size(), c.fractions[i].size());
            const qx::UnitCell& u = *rec.unitCell;
            for (std::size_t k = 0; k < rec.coordinates.size(); ++k) {
                const Vec3& f = c.fractions[i][k];
                for (std::size_t j = 0; j < 3; ++j) {
                    EXPECT_NEAR(rec.coordinates[k][j], f[0] * u.axisA[j] + f[1] * u.axisB[j] + f[2] * u.axisC[j], 1e-9)
                        << i << " atom " << k;
                }
            }
        }
    }
}

TEST(CifFiles, CommandLineTextMatchesAndDiagnosticsStayOut) {
    std::vector<std::string> files(std::begin(kFixtures), std::end(kFixtures));
    files.emplace_back("debug_lines.cif");
    const std::string errPath = qxtest::writeTempFile("cli.err", "");
    for (const std::string& f : files) {
        const std::string path = qxtest::dataPath("cif/" + f);
        const std::string cli = runCli(path, errPath);
        EXPECT_EQ(cli, convertInProcess(path, 65536)) << f;
        EXPECT_EQ(cli.find("DEBUG:"), std::string::npos) << f;
    }
    const std::string errors = qxtest::consoleText(qxtest::readFile(errPath));
    const std::string at = qxtest::dataPath("cif/debug_lines.cif") + ": structure 1: ";
    EXPECT_NE(errors.find(at + "DEBUG: problem handling line 'stray words\n" + at + "' (word: [stray]) <DEBUG>\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find(at + "DEBUG: B00 must be defined when atom coordinates are\n"), std::string::npos);
    const std::string text = runCli(qxtest::dataPath("cif/debug_lines.cif"), errPath);
    EXPECT_NE(text.find("\nDEBUG\n"), std::string::npos);  // the title is the block's name
    EXPECT_NE(text.find("ENDCART"), std::string::npos);
}

TEST(CifFiles, ChunkedTextEqualsOneChunk) {
    for (const char* fixture : kFixtures) {
        const std::string path = qxtest::dataPath(std::string("cif/") + fixture);
        const std::string whole = convertInProcess(path, 1 << 20);
        ASSERT_FALSE(whole.empty()) << fixture;
        for (int size = 768; size <= 1400; size += 1) {
            ASSERT_EQ(convertInProcess(path, size), whole) << fixture << " with " << size << " bytes";
        }
    }
}

// Every prefix of every fixture: the reader ends, and each structure it gives has parallel atom
// arrays and bonds between its own atoms.
TEST(CifFiles, TruncatedFilesNeverBreakTheReader) {
    std::vector<std::string> files(std::begin(kFixtures), std::end(kFixtures));
    files.emplace_back("debug_lines.cif");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const std::string& f : files) {
        const std::string text = qxtest::readFile(qxtest::dataPath("cif/" + f));
        for (std::size_t n = 0; n <= text.size(); ++n) {
            qx::ReadContext h;
            h.stream = qx::InputStream::fromText(std::string_view(text).substr(0, n));
            int calls = 0;
            for (; calls < 50; ++calls) {
                char name[32] = "";
                qx::NameBuffer nb{name, 32};
                h.record.clear();
                std::string message;
                if (qx::readCif(h, nb, message) != qx::kReadOk) break;
                const StructureRecord& s = h.record;
                ASSERT_EQ(s.coordinates.size(), s.atomicNumbers.size());
                ASSERT_EQ(s.atomLabels.size(), s.atomicNumbers.size());
                for (const auto& b : s.bonds) {
                    ASSERT_TRUE(b.first >= 0 && b.first < b.second && b.second < s.atomCount());
                }
            }
            ASSERT_LT(calls, 50) << f << " cut at " << n;
        }
    }
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

// The reader finds a tag's row of the keyword table with a lookup table; it must give the row
// that trying every pattern in turn gives. Over every tag of the fixtures, and over every
// pattern spelt out with either separator, in lower case, cut short, carried on and past the
// 79 characters a tag is cut at.
// The key of a tag, upper-cased eight characters at a time, against one character at a time:
// every byte value at every place of a word, in tags of every length around the cut.
TEST(CifKeywords, TagKeyIsTheTagInUpperCase) {
    auto expected = [](const std::string& tag) {
        std::string_view cut = std::string_view(tag).substr(0, 79);
        if (!cut.empty() && cut[0] == '_') cut.remove_prefix(1);
        std::string key;
        for (const char c : cut) key.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
        return key;
    };
    for (int b = 0; b < 256; ++b) {
        for (std::size_t at = 0; at < 18; ++at) {
            std::string tag = "_atom_site_fract_x";
            tag[at] = static_cast<char>(b);
            ASSERT_EQ(qx::cifTagKey(tag), expected(tag)) << b << " at " << at;
        }
    }
    for (std::size_t length = 0; length < 90; ++length) {
        std::string tag = "_";
        while (tag.size() < length) tag.push_back(static_cast<char>("aZ.9_q"[tag.size() % 6]));
        tag.resize(length);
        ASSERT_EQ(qx::cifTagKey(tag), expected(tag)) << length;
    }
}

TEST(CifKeywords, LookupTableAgreesWithThePatterns) {
    std::vector<std::string> tags;
    for (const auto& entry : std::filesystem::directory_iterator(qxtest::dataPath("cif"))) {
        if (entry.path().extension() != ".cif") continue;
        const std::string text = qxtest::readFile(entry.path().string());
        qx::InputStream in = qx::InputStream::fromText(text);
        qx::CifTokenizer t;
        t.stream = &in;
        std::string_view token;
        for (int kind = qx::nextCifToken(t, token); kind != qx::kCifEnd; kind = qx::nextCifToken(t, token)) {
            if (kind == qx::kCifTag) tags.emplace_back(token);
        }
    }
    ASSERT_GT(tags.size(), 100U);
    const std::size_t fromFixtures = tags.size();
    for (std::size_t i = 0; i < fromFixtures; ++i) {
        const std::string tag = tags[i];
        std::string lower = tag;
        for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        tags.push_back(lower);
        tags.push_back(tag.substr(0, tag.size() - 1));
        tags.push_back(tag + "X");
        tags.push_back(tag.substr(1));
    }
    const std::string_view samples[] = {
        "_atom_site_fract_x", "_atom_site.fract_x", "_atom_site_label", "_atom_site.label", "_atom_site?label",
        "_atom_site_b_iso_or_equiv", "_atom_site.u_iso_or_equiv", "_symmetry_space_group_name_hall",
        "_symmetry.space_group_name_Hall", "_symmetry_space_group_name_H-M", "_symmetry_space_group_name",
        "_symmetry_space_group_nam", "_space_group.name_Hall", "_audit", "_audit_", "_audit.x", "_publ_contact_author",
        "_publ_section_re", "_publ_section_r", "_chem_comp_bond.type", "_chem_comp_atom.x", "_chem_comp_atom_X",
        "_atom_sites.fract_transf_matrix[3][3]", "_atom_sites_fract_transf_vector[2]", "_", "", "audit_x",
        "_symmetry_equiv.pos_as_xyz", "_symmetry_equiv_pos_as_xyz", "_symmetry.equiv_pos_as_xyz"};
    for (const std::string_view s : samples) tags.emplace_back(s);
    for (const char* base : {"_audit_", "_atom_site_fract_x", "_publ_contact_author", "_cell_length_a"}) {
        for (const std::size_t length : {77U, 78U, 79U, 80U, 81U, 120U}) {
            std::string tag = base;
            while (tag.size() < length) tag.push_back('q');
            tags.push_back(tag);
        }
    }
    // every row's pattern spelt out: each separator as "_" and as ".", each wildcard as nothing
    // and as a few characters, in upper and lower case, and one character short and long
    for (const std::string_view pattern : qx::cifKeywordPatterns()) {
        std::vector<std::string> spellings{"_"};
        for (const char p : pattern) {
            const std::size_t n = spellings.size();
            if (p == '@') {
                for (std::size_t i = 0; i < n; ++i) {
                    spellings.push_back(spellings[i] + '.');
                    spellings[i].push_back('_');
                }
            } else if (p == '*') {
                for (std::size_t i = 0; i < n; ++i) spellings.push_back(spellings[i] + "ANY_REST");
            } else if (p == '?') {
                for (std::size_t i = 0; i < n; ++i) spellings.push_back(spellings[i] + '.');
                for (std::size_t i = 0; i < n; ++i) spellings[i].push_back('X');
            } else {
                for (std::string& s : spellings) s.push_back(p);
            }
        }
        for (const std::string& s : spellings) {
            std::string lower = s;
            for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
            for (const std::string& t : {s, lower, s.substr(0, s.size() - 1), s + "X", s.substr(1)}) tags.push_back(t);
        }
    }
    for (const std::string& tag : tags) EXPECT_EQ(qx::cifKeywordRow(tag), qx::cifKeywordRowByPatterns(tag)) << tag;
    // the table holds what the patterns do: some tags of the fixtures find a row, some none
    const auto found = std::count_if(tags.begin(), tags.end(), [](const std::string& t) { return qx::cifKeywordRow(t) >= 0; });
    EXPECT_GT(found, 50);
    EXPECT_LT(static_cast<std::size_t>(found), tags.size());
}

}  // namespace
