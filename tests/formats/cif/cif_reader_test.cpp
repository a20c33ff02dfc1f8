// The CIF reader on inline texts: tokens, the keyword table, blocks, loops, atoms, bonds,
// notes, the cell with its space group and operators, and the diagnostics on standard output.

#include "formats/cif/cif_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "plugin/result_codes.hpp"
#include "structure/log.hpp"
#include "text/strings.hpp"

namespace {

using qx::StructureRecord;

struct Token {
    int kind;
    std::string text;
    bool operator==(const Token&) const = default;
    friend void PrintTo(const Token& t, std::ostream* os) { *os << "{" << t.kind << ", \"" << t.text << "\"}"; }
};

std::vector<Token> tokensOf(qx::InputStream& in) {
    qx::CifTokenizer t;
    t.stream = &in;
    std::vector<Token> out;
    std::string token;
    for (int guard = 0; guard < 10000000; ++guard) {
        const int kind = qx::nextCifToken(t, token);
        out.push_back({kind, token});
        if (kind == qx::kCifEnd) break;
    }
    return out;
}

std::vector<Token> tokensOf(std::string_view text) {
    qx::InputStream in = qx::InputStream::fromText(text);
    return tokensOf(in);
}

// Lines are tokenized in the stream's buffer where it holds them whole, else from a copy: a
// file, whose 64 KiB buffer ends inside lines, text fields and quoted values at every few
// bytes' offset, gives the tokens of the same text in memory.
TEST(CifTokens, FileBufferEdgesDoNotShowInTheTokens) {
    std::string text;
    for (int i = 0; text.size() < 300000; ++i) {
        text += "loop_ _atom_site_label _atom_site_fract_x\nC" + std::to_string(i) + " 0.1234(5)\n";
        text += "'quoted value " + std::to_string(i) + "' \"x\"y\" # comment\n";
        text += ";a text field\nof " + std::string(static_cast<std::size_t>(i % 97), 'w') + " words\n;\n";
        text += "   \n\r\nword" + std::to_string(i % 13) + "\r" + std::string(static_cast<std::size_t>(i % 1500), 'z') + "\n";
    }
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::rewind(file);
    qx::InputStream in(file);
    const std::vector<Token> fromFile = tokensOf(in);
    std::fclose(file);
    EXPECT_EQ(fromFile, tokensOf(text));
}

// A bare word ends at white space or "#" wherever it falls among the eight characters the word
// scan looks at together; control characters and bytes above 0x7F belong to the word.
TEST(CifTokens, WordEndsAtEveryOffset) {
    using qx::kCifEnd, qx::kCifWord;
    for (std::size_t at = 1; at < 24; ++at) {
        for (const char c : {' ', '\t', '\v', '\f', '#', '\x01', '\x1f', '\x80', '\xff', '!', '$'}) {
            const std::string head(at, 'a');
            const std::string tail = "bcdefghijklmnopq";
            std::vector<Token> expected;
            if (c == '#') {
                expected = {{kCifWord, head}, {kCifWord, "end"}};
            } else if (qx::isSpace(c)) {
                expected = {{kCifWord, head}, {kCifWord, tail}, {kCifWord, "x"}, {kCifWord, "end"}};
            } else {
                expected = {{kCifWord, head + c + tail}, {kCifWord, "x"}, {kCifWord, "end"}};
            }
            expected.push_back({kCifEnd, ""});
            EXPECT_EQ(tokensOf(head + c + tail + " x\nend"), expected) << at << " " << static_cast<int>(c);
        }
    }
}

TEST(CifTokens, KindsAndTexts) {
    using qx::kCifBlankLine, qx::kCifEnd, qx::kCifLongTextField, qx::kCifNullValue, qx::kCifQuotedValue,
        qx::kCifTag, qx::kCifTextField, qx::kCifWord;
    struct Case {
        std::string_view input;
        std::vector<Token> tokens;
    };
    const std::string longField = std::string(";").append(1000, 'a').append("\n").append(1000, 'b').append("\n;\n");
    const Case cases[] = {
        {"data_x loop_ _a.b _ . ? word\n",
         {{kCifWord, "data_x"}, {kCifWord, "loop_"}, {kCifTag, "_a.b"}, {kCifWord, "_"}, {kCifNullValue, "."},
          {kCifNullValue, "?"}, {kCifWord, "word"}, {kCifEnd, ""}}},
        // an embedded quote not followed by white space belongs to the value
        {"'O'Neil' \"a\"b c\" \"x \"y\" z\" 'open to the end\n",
         {{kCifQuotedValue, "O'Neil"}, {kCifQuotedValue, "a\"b c"}, {kCifQuotedValue, "x \"y"}, {kCifWord, "z\""},
          {kCifQuotedValue, "open to the end"}, {kCifEnd, ""}}},
        {"''\n", {{kCifQuotedValue, ""}, {kCifEnd, ""}}},
        // the same past the first eight characters of a value, and a value cut by the line's end
        {"'a long value, it's quoted'  \"and a longer one, cut by a return\r\n",
         {{kCifQuotedValue, "a long value, it's quoted"}, {kCifQuotedValue, "and a longer one, cut by a return"},
          {kCifEnd, ""}}},
        // "#" ends a bare word and the line; comment lines are dropped
        {"ab#cd ef\n# a comment\n  # another\ngh\n", {{kCifWord, "ab"}, {kCifWord, "gh"}, {kCifEnd, ""}}},
        // a blank line is a token; the one right after it is read with it
        {"a\n   \n\nb\n \n", {{kCifWord, "a"}, {kCifBlankLine, ""}, {kCifWord, "b"}, {kCifBlankLine, ""}, {kCifEnd, ""}}},
        // text fields: the rest of the opening line with its line feed, then the lines up to ";"
        {";first\nsecond\n; rest ignored\nafter\n",
         {{kCifTextField, "first\nsecond\n"}, {kCifWord, "after"}, {kCifEnd, ""}}},
        {"x ;not a field\n", {{kCifWord, "x"}, {kCifWord, ";not"}, {kCifWord, "a"}, {kCifWord, "field"}, {kCifEnd, ""}}},
        {";last\n;", {{kCifTextField, "last\n"}, {kCifEnd, ""}}},
        {";never closed\nmore\n", {{kCifEnd, ""}}},
        {longField, {{kCifLongTextField, std::string(1000, 'a') + "\n" + std::string(278, 'b')}, {kCifEnd, ""}}},
        {"", {{kCifEnd, ""}}},
        {"a\r\nb\rc", {{kCifWord, "a"}, {kCifWord, "b"}, {kCifWord, "c"}, {kCifEnd, ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokensOf(c.input), c.tokens) << c.input;
}

TEST(CifKeywords, PatternsAndTheCurrentDictionary) {
    using V = qx::CifValue;
    struct Case {
        std::string_view tag;
        qx::CifValue value;
    };
    const Case cases[] = {
        {"_atom_site_fract_x", V::kFractionalX}, {"_atom_site.fract_x", V::kFractionalX},
        {"_ATOM_SITE_FRACT_Z", V::kFractionalZ},
        {"_atom_site.Cartn_y", V::kCartesianY}, {"_chem_comp_atom.model_Cartn_z", V::kCartesianZ},
        {"_atom_site_label", V::kAtomLabel},
        {"_atom_site.label", V::kNone},  // row 12 knows only the "_" form
        {"_atom_site.label_atom_id", V::kAtomLabel}, {"_atom_site.label_seq_id", V::kSequence},
        {"_atom_site_type_symbol", V::kTypeSymbol},
        {"_cell_length_a", V::kCellA}, {"_cell.angle_gamma", V::kCellGamma},
        {"_cell_length_a_esd", V::kNone}, {"_cell_length", V::kNone},  // longer or shorter than the pattern
        {"_symmetry_space_group_name_H-M", V::kSpaceGroupName},
        {"_symmetry.space_group_name_H-M", V::kSpaceGroupName},
        {"_symmetry_Int_Tables_number", V::kGroupNumber}, {"_symmetry.Int_Tables_number", V::kGroupNumber},
        {"_symmetry_equiv_pos_as_xyz", V::kSymmetryOperator}, {"_symmetry_equiv.pos_as_xyz", V::kSymmetryOperator},
        {"_space_group_symop_operation_xyz", V::kSymmetryOperator},
        {"_space_group_symop.operation_xyz", V::kSymmetryOperator},
        {"_space_group_name_H-M_alt", V::kSpaceGroupName}, {"_space_group.name_H-M_alt", V::kSpaceGroupName},
        {"_space_group_IT_number", V::kGroupNumber},
        {"_symmetry_space_group_name_Hall", V::kHallSymbol}, {"_space_group_name_Hall", V::kHallSymbol},
        {"_atom_site.B_iso_or_equiv", V::kIsotropicDisplacement}, {"_atom_site_B_iso_or_equiv", V::kNone},
        {"_atom_site_U_iso_or_equiv", V::kIsotropicDisplacement},
        {"_atom_site_aniso_U_23", V::kAnisoU23}, {"_audit_creation_method", V::kNote}, {"_audit", V::kNone},
        {"_audit_", V::kNote},
        {"_publ_contact_author_name", V::kNote}, {"_publ_section_references", V::kNote}, {"_citation.year", V::kNote},
        {"_chem_comp.pdbx_synonyms", V::kNote}, {"_chem_comp_bond.atom_id_2", V::kBondAtom2},
        {"_chem_comp_bond.value_order", V::kBondOrder},
        {"_chem_comp_bond.type", V::kBondOrder}, {"_chem_comp_atom.x", V::kCartesianX},
        {"_chem_comp_atom.z", V::kCartesianZ},
        {"_unknown_tag", V::kNone},
    };
    for (const Case& c : cases) EXPECT_EQ(qx::cifValueType(c.tag), c.value) << c.tag;
}

// The quick road of parseCifNumber gives what parseDoublePrefix gives, bit for bit.
TEST(CifNumbers, AgreeWithTheGeneralParser) {
    std::vector<std::string> texts = {
        "0", "-0", "0.0", "-0.0", "5.", "-5.", ".5", "-.5", ".", "-", "", "(3)", "-(3)", ".(3)", "0.32383(3)",
        "41.2(1)", "101.5(1)", "90", "-0.5(12)", "1e3", "1e3(2)", "1.5e-3(2)", "1E3", "0x1A", "0x1A(2)", "inf",
        "nan", "-inf(1)", "+0.5", "+0.5(2)", "0.5)", "0.5(", "0.5 (2)", "1.2.3", "1.2.3(4)", "12345678901234",
        "123456789012345", "1234567890123456", "0.12345678901234", "0.123456789012345", "0.1234567890123456",
        "000000000000001.5", "0000000000000001.5", "-999999999999999", "9.99999999999999(9)", "0.1", "0.7",
        "2.675", "1.0000000000000002", "3.14159(26)", "12(3)4", "1_2", "?", "C1", "5a", "0.123456789012345(6)",
        "1234567890123456(1)", "12345678901234567(1)", "-.(1)", "1..2(3)", "((1)", "5(", "-",
    };
    std::uint64_t seed = 2026;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const unsigned digits = 1 + static_cast<unsigned>(seed >> 60);  // 1 to 16
        std::string t = (seed >> 59) & 1 ? "-" : "";
        std::uint64_t r = seed;
        const unsigned point = static_cast<unsigned>((seed >> 40) % (digits + 1));
        for (unsigned d = 0; d < digits; ++d) {
            if (d == point) t.push_back('.');
            r = r * 6364136223846793005ULL + 1;
            t.push_back(static_cast<char>('0' + (r >> 59) % 10));
        }
        if ((seed >> 38) & 1) t.append("(").append(std::to_string((seed >> 20) % 100)).append(")");
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        const qx::Parsed<double> quick = qx::parseCifNumber(t);
        const qx::Parsed<double> general = qx::parseDoublePrefix(t);
        EXPECT_EQ(quick.ok(), general.ok()) << t;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(quick.value), std::bit_cast<std::uint64_t>(general.value)) << t;
    }
}

// Every structure a text gives, read call after call as GenericRead does.
struct Reading {
    std::vector<StructureRecord> records;
    std::vector<std::string> names;
    std::vector<std::string> pendingLines;
    int calls = 0;
    std::string out;  // standard output
    std::string err;  // standard error
    std::vector<std::string> log;
};

std::vector<std::string>* gLog = nullptr;
void captureLog(const char* text) { gLog->push_back(text); }

Reading readText(std::string_view text, int nameLen = 256) {
    Reading r;
    qx::ReadContext h;
    h.stream = qx::InputStream::fromText(text);
    gLog = &r.log;
    const qx::LogCallback kept = qx::setLogCallback(&captureLog);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int call = 1; call <= 50; ++call) {
        std::vector<char> name(static_cast<std::size_t>(nameLen), '\0');
        qx::NameBuffer nb{name.data(), nameLen};
        nb.set("Molecule 1");
        h.record.clear();
        std::string message = "stale";
        const int result = qx::readCif(h, nb, message);
        ++r.calls;
        EXPECT_EQ(message, "");
        if (result == qx::kNoMoreStructures) break;
        EXPECT_EQ(result, qx::kReadOk);
        r.records.push_back(h.record);
        r.names.emplace_back(nb.view());
        r.pendingLines.push_back(h.pendingLine);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    qx::setLogCallback(kept);
    return r;
}

std::vector<std::string> labelsOf(const StructureRecord& r) {
    std::vector<std::string> out;
    for (const auto& l : r.atomLabels) out.emplace_back(l.view());
    return out;
}

constexpr std::string_view kSmallMolecule = R"(data_small
_audit_creation_method xyz
_cell_length_a 10.0(1)
_cell_length_b 12.0
_cell_length_c 14.0
_cell_angle_alpha 90
_cell_angle_beta 110
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'P 21 21 21'
_symmetry_Int_Tables_number 14
loop_
_symmetry_equiv_pos_as_xyz
x,y,z
'-x, y+1/2, -z+1/2'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
C1 C 0.1 0.2 0.3
Fe2 Fe2+ 0.5(2) 0.5 0.5
)";

TEST(CifReader, SmallMoleculeBlockGivesCartesianAtomsCellGroupAndOperators) {
    const Reading r = readText(kSmallMolecule);
    ASSERT_EQ(r.records.size(), 1U);
    EXPECT_EQ(r.calls, 2);
    const StructureRecord& s = r.records[0];
    EXPECT_EQ(r.names[0], "SMALL");
    EXPECT_EQ(s.atomicNumbers, (std::vector<int>{6, 26}));  // Fe2+ sets nothing: the label names iron
    EXPECT_EQ(labelsOf(s), (std::vector<std::string>{"C1", "Fe2"}));
    ASSERT_TRUE(s.unitCell.has_value());
    const qx::UnitCell& cell = *s.unitCell;
    EXPECT_EQ(cell.origin, (qx::Vec3{0, 0, 0}));
    EXPECT_EQ(cell.extentB, (std::array<double, 2>{0, 1}));
    const double cosBeta = std::cos(110 * M_PI / 180);
    EXPECT_NEAR(cell.axisA[2], 10 * cosBeta, 1e-12);
    EXPECT_NEAR(cell.axisA[0], 10 * std::sin(110 * M_PI / 180), 1e-12);
    EXPECT_EQ(cell.axisB, (qx::Vec3{0, 12, 0}));
    EXPECT_EQ(cell.axisC, (qx::Vec3{0, 0, 14}));
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(s.coordinates[0][k], 0.1 * cell.axisA[k] + 0.2 * cell.axisB[k] + 0.3 * cell.axisC[k], 1e-12);
        EXPECT_NEAR(s.coordinates[1][k], 0.5 * (cell.axisA[k] + cell.axisB[k] + cell.axisC[k]), 1e-12);
    }
    // the number came later than the name, and the cell's beta makes b the unique axis
    EXPECT_EQ(s.spaceGroupText, "P 1 2(1)/c 1");
    EXPECT_EQ(s.symmetryText, "  x,y,z\n  -x, y+1/2, -z+1/2");
    EXPECT_EQ(s.comments, "Imported from a CIF formated file\naudit_creation_method : xyz\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.pendingLines[0], "");
}

// The label of a block that lists its operators: the later of the name and number items, the
// other when it names no row, the Hall symbol only when neither is given. A block that lists
// none gets the operators of the setting its items name, the Hall symbol first, then the
// Hermann-Mauguin symbol, then the number, and the label of that setting's row (the one of
// unknown symmetry where the table has none).
TEST(CifReader, SpaceGroupItemsGiveTheLabelAndTheMissingOperators) {
    struct Case {
        std::string_view items;
        std::string_view labelWithOperators;
        std::string_view label;
        std::size_t generated;  // operators handed over for the block without any
    };
    const Case cases[] = {
        {"_symmetry_Int_Tables_number 14\n_symmetry_space_group_name_H-M 'P 21 21 21'\n", "P 2(1) 2(1) 2(1)",
         "P 2(1) 2(1) 2(1)", 4},
        {"_symmetry_space_group_name_H-M 'P 21/c'\n_symmetry_space_group_name_Hall '-P 2ybc'\n", "P 1 2(1)/c 1",
         "P 1 2(1)/c 1", 4},
        {"_space_group_name_Hall '-P 2ybc'\n_space_group_name_H-M_alt 'P 1 21/c 1'\n", "P 1 2(1)/c 1", "P 1 2(1)/c 1", 4},
        {"_space_group_name_Hall '-P 2ybc'\n", "P 1 2(1)/c 1", "P 1 2(1)/c 1", 4},
        {"_space_group_name_Hall 'P 1'\n", "P 1", "P 1", 1},
        // a Hall symbol is never read as a Hermann-Mauguin one ("P 4 2" is not P 4(2))
        {"_space_group_name_Hall 'P 4 2'\n", "P 4 2 2", "P 4 2 2", 8},
        {"_space_group_name_Hall 'P 4 5'\n", "P1<unknown>", "P1<unknown>", 0},
        // a name that matches no row gives way to the number; its own setting, P 1 21/n 1, has no row
        {"_space_group_IT_number 14\n_space_group_name_H-M_alt 'P 1 21/n 1'\n", "P 1 2(1)/c 1", "P1<unknown>", 4},
        {"_space_group_name_H-M_alt 'P 21/c'\n_space_group_IT_number ?\n", "P 1 2(1)/c 1", "P 1 2(1)/c 1", 4},
        {"_space_group_IT_number 14\n", "P 1 2(1)/c 1", "P 1 2(1)/c 1", 4},
        // P21/a is P 1 21/a 1, which has no row
        {"_symmetry_space_group_name_H-M 'P21/a'\n", "P1<unknown>", "P1<unknown>", 4},
        // a centred triclinic cell keeps its centring
        {"_space_group_name_H-M_alt 'C -1'\n_space_group_IT_number 2\n", "P -1", "C -1", 4},
        {"_space_group_name_H-M_alt 'R -3 :H'\n", "R -3", "R -3", 18},
        {"_symmetry.space_group_name_H-M 'F m -3 m'\n", "F 4/m -3 2/m", "F 4/m -3 2/m", 192},
        {"", "P1<unknown>", "P1<unknown>", 0},
    };
    for (const Case& c : cases) {
        for (const bool listed : {true, false}) {
            const std::string text = std::string("data_g\n_cell_length_a 7\n_cell_length_b 8\n_cell_length_c 9\n") +
                                     "_cell_angle_beta 100\n" + std::string(c.items) +
                                     (listed ? "loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n" : "") +
                                     "_atom_site_fract_x 0.1\n_atom_site_fract_y 0.1\n_atom_site_fract_z 0.1\n";
            const Reading r = readText(text);
            ASSERT_EQ(r.records.size(), 1U) << c.items;
            const StructureRecord& s = r.records[0];
            EXPECT_EQ(s.spaceGroupText, listed ? c.labelWithOperators : c.label) << c.items << listed;
            if (listed) {
                EXPECT_EQ(s.symmetryText, "  x,y,z") << c.items;
            } else if (c.generated == 0) {
                EXPECT_FALSE(s.symmetryText.has_value()) << c.items;
            } else {
                ASSERT_TRUE(s.symmetryText.has_value()) << c.items;
                EXPECT_EQ(std::count(s.symmetryText->begin(), s.symmetryText->end(), '\n') + 1,
                          static_cast<std::ptrdiff_t>(c.generated))
                    << c.items;
                EXPECT_EQ(s.symmetryText->substr(0, 9), "  x, y, z") << c.items;  // the identity first
            }
        }
    }
}

// The generated operators are written as a file lists them, in the setting the file names.
TEST(CifReader, GeneratedOperatorsAreTheSettingsOwn) {
    struct Case {
        std::string_view items;
        std::string_view cell;
        std::string_view operators;
    };
    const Case cases[] = {
        {"_symmetry_space_group_name_H-M 'P21/a'\n", "_cell_angle_beta 100\n",
         "  x, y, z\n  -x, -y, -z\n  -x+1/2, y+1/2, -z\n  x+1/2, -y+1/2, z"},
        {"_space_group_name_H-M_alt 'C -1'\n", "_cell_angle_beta 100\n",
         "  x, y, z\n  -x, -y, -z\n  x+1/2, y+1/2, z\n  -x+1/2, -y+1/2, -z"},
        // the number alone: the table row the cell chooses, here unique axis c
        {"_space_group_IT_number 14\n", "_cell_angle_gamma 100\n",
         "  x, y, z\n  -x, -y, -z\n  -x, -y+1/2, z+1/2\n  x, y+1/2, -z+1/2"},
        // hexagonal and rhombohedral axes of one symbol, by the cell
        {"_space_group_name_H-M_alt 'R 3 :H'\n", "_cell_angle_gamma 120\n",
         "  x, y, z\n  -y, x-y, z\n  -x+y, -x, z\n  x+2/3, y+1/3, z+1/3\n  -y+2/3, x-y+1/3, z+1/3\n"
         "  -x+y+2/3, -x+1/3, z+1/3\n  x+1/3, y+2/3, z+2/3\n  -y+1/3, x-y+2/3, z+2/3\n  -x+y+1/3, -x+2/3, z+2/3"},
        {"_space_group_name_H-M_alt 'R 3 :H'\n", "_cell_length_b 7\n_cell_length_c 7\n_cell_angle_alpha 80\n"
         "_cell_angle_beta 80\n_cell_angle_gamma 80\n", "  x, y, z\n  z, x, y\n  y, z, x"},
    };
    for (const Case& c : cases) {
        const std::string text = "data_g\n_cell_length_a 7\n" + std::string(c.cell) + std::string(c.items) +
                                 "_atom_site_fract_x 0.1\n_atom_site_fract_y 0.1\n_atom_site_fract_z 0.1\n";
        const Reading r = readText(text);
        ASSERT_EQ(r.records.size(), 1U) << c.items;
        EXPECT_EQ(r.records[0].symmetryText, c.operators) << c.items << c.cell;
    }
}

TEST(CifReader, ResidueLabelsOfMmcifRows) {
    const Reading r = readText(R"(data_m
loop_
_atom_site.type_symbol
_atom_site.label_atom_id
_atom_site.label_comp_id
_atom_site.label_asym_id
_atom_site.label_seq_id
_atom_site.Cartn_x
_atom_site.Cartn_y
_atom_site.Cartn_z
C CA ALA B 12 1 2 3
C CA ALA A 12 1 2 4
C CA ALA A . 1 2 5
C CB UNK B 3 1 2 6
N NZ LYS Bpoly 1234 1 2 7
C CA ALA '' 7 1 2 8
)");
    ASSERT_EQ(r.records.size(), 1U);
    EXPECT_EQ(labelsOf(r.records[0]),
              (std::vector<std::string>{"B:ALA12:CA", "ALA12:CA", "CA", "CB", "B:LYS1234:NZ", "ALA7:CA"}));
    EXPECT_EQ(r.records[0].atomicNumbers, (std::vector<int>{6, 6, 6, 6, 7, 6}));
    EXPECT_EQ(r.records[0].coordinates[4], (qx::Vec3{1, 2, 7}));
    EXPECT_FALSE(r.records[0].unitCell.has_value());
}

// The element of a type symbol is that of its leading letters, whatever charge or suffix follows;
// the label decides only when the symbol names none.
// Which of the label and the type symbol gives the element, whatever the order of their columns:
// a type symbol that names an element, else the first label that does; a label read while a
// type symbol had given the element changes nothing.
TEST(CifReader, ElementFromTypeSymbolOrLabelInEveryColumnOrder) {
    struct Case {
        std::string_view columns;  // the tags after _atom_site_, in order
        std::string_view row;
        int element;
    };
    const Case cases[] = {
        {"label type_symbol", "C1 N", 7},         {"label type_symbol", "C1 ?", 6},
        {"label type_symbol", "C1 Xx", 6},        {"label type_symbol", "1 Xx", 0},
        {"type_symbol label", "N C1", 7},         {"type_symbol label", "? C1", 6},
        {"label", "Fe2", 26},                     {"label", "?", 0},
        {"label type_symbol label", "C1 ? N2", 6}, {"label type_symbol label", "1 ? N2", 7},
        {"label type_symbol label", "C1 S N2", 16}, {"label label type_symbol", "Xx1 O2 ?", 8},
        {"type_symbol", "Cl", 17},
    };
    for (const Case& c : cases) {
        std::string text = "data_t\nloop_\n";
        std::string_view rest = c.columns;
        while (!rest.empty()) {
            const std::size_t blank = rest.find(' ');
            text += "_atom_site_" + std::string(rest.substr(0, blank)) + "\n";
            rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
        }
        text += "_atom_site_Cartn_x\n_atom_site_Cartn_y\n_atom_site_Cartn_z\n" + std::string(c.row) + " 0 0 0\n";
        const Reading r = readText(text);
        ASSERT_EQ(r.records.size(), 1U) << c.columns << ": " << c.row;
        ASSERT_EQ(r.records[0].atomCount(), 1) << c.columns << ": " << c.row;
        EXPECT_EQ(r.records[0].atomicNumbers[0], c.element) << c.columns << ": " << c.row;
    }
}

TEST(CifReader, TypeSymbolsWithChargesAndSuffixes) {
    struct Case {
        std::string_view symbol;
        std::string_view label;
        int element;
    };
    const Case cases[] = {
        {"O2-", "O1", 8},      {"Fe3+", "Fe1", 26},   {"O2-(H2O)", "H2O1", 8}, {"Ow", "H2O2", 8},
        {"Cl1-", "Cl1", 17},   {"Cl", "X1", 17},      {"CA", "X2", 20},        {"Hw", "O9", 1},
        {"Mn2+", "M1", 25},    {"Wat", "O3", 8},      {"?", "N4", 7},
        {"2H", "C5", 6},       {"Xx", "S6", 16},
    };
    std::string text = "data_t\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_Cartn_x\n"
                       "_atom_site_Cartn_y\n_atom_site_Cartn_z\n";
    for (const Case& c : cases) text += std::string(c.label) + " " + std::string(c.symbol) + " 0 0 0\n";
    const Reading r = readText(text);
    ASSERT_EQ(r.records.size(), 1U);
    ASSERT_EQ(r.records[0].atomCount(), static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(r.records[0].atomicNumbers[i], cases[i].element) << cases[i].symbol << " " << cases[i].label;
    }
}

// An ensemble gives one structure per model, each with the block's notes, cell and operators
// (those after the atoms too); an atom's alternative locations after its first are passed over
// and counted once per structure. The block after the ensemble still follows.
TEST(CifReader, ModelsAndAlternativeLocations) {
    const Reading r = readText(R"(data_ens
_cell.length_a 20
_cell.length_b 30
_cell.length_c 40
_cell.angle_alpha 90
_cell.angle_beta 100
_cell.angle_gamma 90
loop_
_atom_site.type_symbol
_atom_site.label_atom_id
_atom_site.label_alt_id
_atom_site.label_comp_id
_atom_site.label_asym_id
_atom_site.label_seq_id
_atom_site.Cartn_x
_atom_site.Cartn_y
_atom_site.Cartn_z
_atom_site.auth_seq_id
_atom_site.pdbx_PDB_model_num
N N . SER A 1 1 0 0 1 1
C CA A SER A 1 2 0 0 1 1
C CA B SER A 1 2.5 0 0 1 1
O OG B SER A 1 3 0 0 1 1
O OG A SER A 1 3.5 0 0 1 1
O O . HOH B . 9 0 0 101 1
O O . HOH B . 9 9 0 102 1
N N . SER A 1 1 1 0 1 2
C CA A SER A 1 2 1 0 1 2
C CA B SER A 1 2.5 1 0 1 2
O O . HOH B . 9 1 0 101 2
O O . HOH B . 9 9 1 102 2
_symmetry.space_group_name_H-M 'P 1 21 1'
_citation.title 'after the atoms'
data_next
loop_
_atom_site_label
_atom_site_Cartn_x
_atom_site_Cartn_y
_atom_site_Cartn_z
Na1 0 0 0
)");
    ASSERT_EQ(r.records.size(), 3U);
    EXPECT_EQ(r.names, (std::vector<std::string>{"ENS", "ENS", "NEXT"}));
    EXPECT_EQ(labelsOf(r.records[0]), (std::vector<std::string>{"SER1:N", "SER1:CA", "SER1:OG", "O", "O5"}));
    EXPECT_EQ(r.records[0].coordinates[1], (qx::Vec3{2, 0, 0}));
    EXPECT_EQ(r.records[0].coordinates[2], (qx::Vec3{3, 0, 0}));  // OG's first location is B
    EXPECT_EQ(labelsOf(r.records[1]), (std::vector<std::string>{"SER1:N", "SER1:CA", "O", "O4"}));
    EXPECT_EQ(r.records[1].coordinates[3], (qx::Vec3{9, 9, 1}));
    for (int i = 0; i < 2; ++i) {
        const StructureRecord& m = r.records[static_cast<std::size_t>(i)];
        ASSERT_TRUE(m.unitCell.has_value());
        EXPECT_EQ(m.unitCell->axisA, (qx::Vec3{20, 0, 0}));  // the macromolecular frame
        EXPECT_EQ(m.spaceGroupText, r.records[0].spaceGroupText);
        EXPECT_EQ(m.symmetryText, r.records[0].symmetryText);
        EXPECT_EQ(m.comments, r.records[0].comments);
    }
    EXPECT_NE(r.records[1].comments.find("after the atoms"), std::string::npos);
    EXPECT_EQ(r.records[1].spaceGroupText, r.records[0].spaceGroupText);
    EXPECT_EQ(labelsOf(r.records[2]), (std::vector<std::string>{"Na1"}));
    EXPECT_EQ(r.log, (std::vector<std::string>{
                         "CIF block ENS: 2 alternative atom positions passed over, the first of each atom kept\n",
                         "CIF block ENS: 1 alternative atom positions passed over, the first of each atom kept\n"}));
    EXPECT_EQ(r.out, "");
}

// Atoms read before the model column (here a loop before the first header, which names the
// block without ending it) stay in the first structure; each model after them gets its own
// atoms with their labels. The later models were once built from labels shifted by those atoms,
// past the end of the labels kept (a crash found by the fuzzer: cif_models_after_atoms).
TEST(CifReader, ModelsAfterAtomsOfAnotherLoop) {
    const Reading r = readText(R"(loop_
_atom_site_label
_atom_site_Cartn_x
_atom_site_Cartn_y
_atom_site_Cartn_z
P1 0 0 0
data_ens
loop_
_atom_site.label_atom_id
_atom_site.Cartn_x
_atom_site.Cartn_y
_atom_site.Cartn_z
_atom_site.pdbx_PDB_model_num
N 1 0 0 1
CA 2 0 0 1
N 3 0 0 2
CA 4 0 0 2
)");
    ASSERT_EQ(r.records.size(), 3U);
    EXPECT_EQ(labelsOf(r.records[0]), (std::vector<std::string>{"P1"}));
    for (std::size_t m = 1; m < 3; ++m) {
        EXPECT_EQ(labelsOf(r.records[m]), (std::vector<std::string>{"N", "CA"})) << "model " << m;
        ASSERT_EQ(r.records[m].coordinates.size(), 2U);
        EXPECT_EQ(r.records[m].coordinates[0], (qx::Vec3{2.0 * static_cast<double>(m) - 1, 0, 0}));
    }
}

// Cartesian mmCIF atoms keep the file's frame: the cell follows them, by the file's
// fractionalisation when it gives one, else with a along x and b in the x-y plane; fractional
// small-molecule atoms keep c along z.
TEST(CifReader, MmcifCellInTheFrameOfItsAtoms) {
    constexpr std::string_view kCell = "_cell.length_a 10\n_cell.length_b 20\n_cell.length_c 30\n"
                                       "_cell.angle_alpha 90\n_cell.angle_beta 90\n_cell.angle_gamma 120\n";
    const std::string atoms = "loop_\n_atom_site.type_symbol\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
                              "_atom_site.Cartn_z\nC 1 2 3\n";
    const std::string matrix = "_atom_sites.fract_transf_matrix[1][1] 0\n_atom_sites.fract_transf_matrix[1][2] 0.1\n"
                               "_atom_sites.fract_transf_matrix[1][3] 0\n_atom_sites.fract_transf_matrix[2][1] -0.05\n"
                               "_atom_sites.fract_transf_matrix[2][2] 0\n_atom_sites.fract_transf_matrix[2][3] 0\n"
                               "_atom_sites.fract_transf_matrix[3][1] 0\n_atom_sites.fract_transf_matrix[3][2] 0\n"
                               "_atom_sites.fract_transf_matrix[3][3] 0.025\n_atom_sites.fract_transf_vector[1] 0.5\n"
                               "_atom_sites.fract_transf_vector[2] 0\n_atom_sites.fract_transf_vector[3] 0.25\n";
    const double s = std::sqrt(3.0) / 2;
    struct Case {
        std::string text;
        qx::Vec3 a, b, c, origin;
    };
    const Case cases[] = {
        {"data_m\n" + std::string(kCell) + atoms, {10, 0, 0}, {-10, 20 * s, 0}, {0, 0, 30}, {0, 0, 0}},
        {"data_m\n" + std::string(kCell) + matrix + atoms, {0, 10, 0}, {-20, 0, 0}, {0, 0, 40}, {0, -5, -10}},
        {"data_f\n" + std::string(kCell) + "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                                           "_atom_site_fract_z\nC1 0 0 0\n",
         {10 * s, -5, 0}, {0, 20, 0}, {0, 0, 30}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Reading r = readText(c.text);
        ASSERT_EQ(r.records.size(), 1U) << c.text;
        ASSERT_TRUE(r.records[0].unitCell.has_value());
        const qx::UnitCell& u = *r.records[0].unitCell;
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(u.axisA[k], c.a[k], 1e-9) << c.text << k;
            EXPECT_NEAR(u.axisB[k], c.b[k], 1e-9) << c.text << k;
            EXPECT_NEAR(u.axisC[k], c.c[k], 1e-9) << c.text << k;
            EXPECT_NEAR(u.origin[k], c.origin[k], 1e-9) << c.text << k;
        }
    }
}

TEST(CifReader, ComponentAtomsAndBonds) {
    const Reading r = readText(R"(data_comp
_chem_comp.id XYZ
_chem_comp.name 'a test component'
loop_
_chem_comp_atom.comp_id
_chem_comp_atom.atom_id
_chem_comp_atom.type_symbol
_chem_comp_atom.model_Cartn_x
_chem_comp_atom.model_Cartn_y
_chem_comp_atom.model_Cartn_z
XYZ C1 C 0 0 0
XYZ C2 C 1.5 0 0
XYZ O3 O 3 0 0
XYZ N4 N 0 1.5 0
XYZ C1 C 0 0 1.5
XYZ CL6 CL 0 0 3
loop_
_chem_comp_bond.comp_id
_chem_comp_bond.atom_id_1
_chem_comp_bond.atom_id_2
_chem_comp_bond.value_order
XYZ C2 C1 SING
XYZ C2 O3 doub
XYZ C1 N4 TRIP
XYZ O3 N4 AROM
XYZ N4 CL6 DELO
XYZ C1 CL6 POLY
XYZ C1 Q9 SING
XYZ O3 C2 SING
)");
    ASSERT_EQ(r.records.size(), 1U);
    const StructureRecord& s = r.records[0];
    EXPECT_EQ(s.atomicNumbers, (std::vector<int>{6, 6, 8, 7, 6, 17}));
    EXPECT_EQ(labelsOf(s), (std::vector<std::string>{"C1", "C2", "O3", "N4", "C15", "CL6"}));
    struct B {
        int first, second, order;
        bool operator==(const B&) const = default;
    };
    std::vector<B> bonds;
    for (const auto& b : s.bonds) bonds.push_back({b.first, b.second, b.order});
    // stored from the lower atom; the repeated C2-O3 pair only changes its order; POLY and the
    // unknown Q9 are left out
    EXPECT_EQ(bonds, (std::vector<B>{{0, 1, 1}, {1, 2, 1}, {0, 3, 3}, {2, 3, 5}, {3, 5, 2}}));
    EXPECT_EQ(s.comments, "Imported from a CIF formated file\nchem_comp.id : XYZ\nchem_comp.name : a test component\n");
}

TEST(CifReader, BlocksOneStructureEachGlobalNotesAndPendingLine) {
    const Reading r = readText(R"(data_global
_audit_creation_method 'from the global block'
data_first
_atom_site_label C1
_atom_site_Cartn_x 1
_atom_site_Cartn_y 2
_atom_site_Cartn_z 3
data_benzene_2
loop_
_atom_site_label
_atom_site_Cartn_x
_atom_site_Cartn_y
_atom_site_Cartn_z
C1 0 0 0
C2 1.4 0 0 data_third
loop_
_atom_site_label
_atom_site_Cartn_x
_atom_site_Cartn_y
_atom_site_Cartn_z
N1 0 0 0
)");
    ASSERT_EQ(r.records.size(), 3U);
    EXPECT_EQ(r.calls, 4);
    EXPECT_EQ(r.names, (std::vector<std::string>{"FIRST", "BENZENE_2", "THIRD"}));
    // the single items make one atom
    EXPECT_EQ(r.records[0].coordinates, (std::vector<qx::Vec3>{{1, 2, 3}}));
    EXPECT_EQ(r.records[0].atomicNumbers, (std::vector<int>{6}));
    EXPECT_EQ(r.records[0].comments,
              "Imported from a CIF formated file\naudit_creation_method : from the global block\n");
    EXPECT_EQ(r.pendingLines[0], "data_benzene_2\n");
    EXPECT_EQ(r.records[1].atomCount(), 2);
    EXPECT_EQ(r.records[1].comments, "Imported from a CIF formated file\n");
    // what came before a header on its line belongs to the block it ends
    EXPECT_EQ(r.pendingLines[1], "data_third\n");
    EXPECT_EQ(r.records[2].atomCount(), 1);
    EXPECT_EQ(r.pendingLines[2], "");
    EXPECT_EQ(r.out, "");
}

TEST(CifReader, BlocksWithoutAtomsArePassedOver) {
    const Reading r = readText(R"(data_comp_list
loop_
_chem_comp.id
ZZZ
data_publication
_citation.title 'A title'
data_one
_atom_site_label O1
_atom_site_Cartn_x 0
_atom_site_Cartn_y 0
_atom_site_Cartn_z 0
data_nothing
_cell_length_a 5
data_two
_atom_site_label O1
_atom_site_Cartn_x 0
_atom_site_Cartn_y 0
_atom_site_Cartn_z 1
data_trailing
_audit_creation_method none
)");
    ASSERT_EQ(r.records.size(), 2U);
    EXPECT_EQ(r.names, (std::vector<std::string>{"ONE", "TWO"}));
    EXPECT_EQ(r.records[0].comments, "Imported from a CIF formated file\nZZZ\ncitation.title : A title\n");
    EXPECT_EQ(r.records[1].coordinates, (std::vector<qx::Vec3>{{0, 0, 1}}));
    EXPECT_FALSE(r.records[1].unitCell.has_value());  // the cell of the passed-over block is its own

    for (std::string_view empty : {"", "# only a comment\n", "data_a\n_cell_length_a 5\ndata_b\n_audit_x y\n",
                                   "_atom_site_Cartn_z 1\n"}) {
        const Reading none = readText(empty);
        EXPECT_TRUE(none.records.empty()) << empty;
        EXPECT_EQ(none.calls, 1);
    }
}

// A blank line is white space like any other, within a loop too: the row goes on past it.
TEST(CifReader, BlankLinesInLoopsAndSecondCoordinateLoopAddsNothing) {
    const Reading r = readText(R"(data_d
loop_
_atom_site_label
_atom_site_Cartn_x
_atom_site_Cartn_y
_atom_site_Cartn_z
C1 0 0 0
C2 1

0 0
loop_
_atom_site_label
_atom_site_Cartn_x
_atom_site_Cartn_y
_atom_site_Cartn_z
N1 0 0 0
)");
    ASSERT_EQ(r.records.size(), 1U);
    EXPECT_EQ(labelsOf(r.records[0]), (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(r.records[0].coordinates[1], (qx::Vec3{1, 0, 0}));
    EXPECT_EQ(r.out, "DEBUG: Warning! coordinates allready read! re-reading? <D>\n");
}

TEST(CifReader, HelixForUnknownCoordinatesAndDisplacementNotice) {
    const Reading r = readText(R"(data_h
_atom_site_U_iso_or_equiv 0.02
_cell_length_a 10
_cell_length_b 10
_cell_length_c 10
loop_
_atom_site_label
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
O1 n/a unknown 0.5
O2 0.1 0.2 -
O3 ? . 0.5
O4 0.1 0.2 ?
'.' 0.3 0.2 0.1
)");
    ASSERT_EQ(r.records.size(), 1U);
    const auto& c = r.records[0].coordinates;
    ASSERT_EQ(c.size(), 5U);
    EXPECT_NEAR(c[0][0], 10 * 0.5, 1e-12);
    EXPECT_NEAR(c[0][1], 10 * std::cos(0.2), 1e-12);
    EXPECT_NEAR(c[0][2], 5, 1e-12);
    EXPECT_NEAR(c[1][2], 10 * std::sin(0.4), 1e-12);
    // "." and "?" hold their column and read as 0, in any column of the row
    EXPECT_EQ(c[2], (qx::Vec3{0, 0, 5}));
    EXPECT_EQ(c[3], (qx::Vec3{1, 2, 0}));
    EXPECT_EQ(c[4], (qx::Vec3{3, 2, 1}));
    EXPECT_EQ(r.out, "DEBUG: B00 must be defined when atom coordinates are\n");
    EXPECT_EQ(r.records[0].spaceGroupText, "P1<unknown>");
}

// Every operator of the block is kept: an F-centred cubic group lists 192, and a file may list more.
TEST(CifReader, EveryOperatorIsKept) {
    std::string text = "data_ops\n_cell_length_a 5\nloop_\n_symmetry_equiv_pos_as_xyz\n";
    for (int i = 1; i <= 250; ++i) text += "'op" + std::to_string(i) + "'\n";
    text += "_atom_site_Cartn_x 0\n_atom_site_Cartn_y 0\n_atom_site_Cartn_z 0\n";
    const Reading r = readText(text);
    ASSERT_EQ(r.records.size(), 1U);
    ASSERT_TRUE(r.records[0].symmetryText.has_value());
    const std::string& ops = *r.records[0].symmetryText;
    EXPECT_EQ(std::count(ops.begin(), ops.end(), '\n'), 249);
    EXPECT_EQ(ops.substr(0, 12), "  op1\n  op2\n");
    EXPECT_EQ(ops.substr(ops.size() - 15), "  op249\n  op250");
}

TEST(CifReader, DegenerateCellKeepsTheCellWithAnEmptySpaceGroup) {
    const Reading r = readText(R"(data_flat
_cell_length_a 0
_cell_length_b 5
_cell_length_c 5
_symmetry_space_group_name_H-M 'P 21/c'
loop_
_symmetry_equiv_pos_as_xyz
x,y,z
_atom_site_fract_x 0.1
_atom_site_fract_y 0.1
_atom_site_fract_z 0.1
)");
    ASSERT_EQ(r.records.size(), 1U);
    EXPECT_TRUE(r.records[0].unitCell.has_value());
    EXPECT_EQ(r.records[0].spaceGroupText, "");
    EXPECT_EQ(r.records[0].symmetryText, "  x,y,z");
    EXPECT_EQ(r.err,
              "Unable to determine space group setting for 'P 21/c'.\n"
              "Unable to determine space group setting for 'P1<unknown>'.\n");
    ASSERT_EQ(r.log.size(), 1U);
    EXPECT_NE(r.log[0].find("FLAT"), std::string::npos);
}

TEST(CifReader, WideLoopsLongLinesAndShortNameBuffers) {
    // 70 columns: those beyond the 64th are ignored, even a coordinate column
    std::string text = "data_wide\nloop_\n_atom_site_label\n_atom_site_Cartn_x\n_atom_site_Cartn_y\n_atom_site_Cartn_z\n";
    for (int i = 4; i < 70; ++i) text += i == 66 ? "_atom_site_fract_x\n" : "_other_" + std::to_string(i) + "\n";
    for (int row = 0; row < 2; ++row) {
        text.append("C").append(std::to_string(row + 1)).append(" ").append(std::to_string(row)).append(" 2 3");
        for (int i = 4; i < 70; ++i) text += " 9";
        text += "\n";
    }
    // a header line longer than the host's 255-character field
    const std::string longName(300, 'q');
    text += "data_" + longName + "\n_atom_site_Cartn_x 1\n_atom_site_Cartn_y 1\n_atom_site_Cartn_z 1\n";
    const Reading r = readText(text);
    ASSERT_EQ(r.records.size(), 2U);
    EXPECT_EQ(r.records[0].coordinates, (std::vector<qx::Vec3>{{0, 2, 3}, {1, 2, 3}}));
    EXPECT_FALSE(r.records[0].unitCell.has_value());
    EXPECT_EQ(r.pendingLines[0], "data_" + longName + "\n");
    std::string upper(longName.size(), 'Q');
    EXPECT_EQ(r.names[1], upper.substr(0, 255));

    const Reading shortName = readText("data_benzene\n_atom_site_Cartn_z 1\n", 4);
    ASSERT_EQ(shortName.names.size(), 1U);
    EXPECT_EQ(shortName.names[0], "BEN");
}

TEST(CifReader, FindAtomByLabelAndAddBond) {
    StructureRecord s;
    EXPECT_EQ(qx::findAtomByLabel(s, "C1"), -1);
    qx::addAtom(s, 6, 0, 0, 0, "C10");
    qx::addAtom(s, 8, 0, 0, 0, "O1");
    qx::addAtom(s, 6, 0, 0, 0, "C10");  // labels of three characters are not made unique
    EXPECT_EQ(qx::findAtomByLabel(s, "C10"), 0);
    EXPECT_EQ(qx::findAtomByLabel(s, "c10"), -1);
    EXPECT_EQ(qx::findAtomByLabel(s, "O1"), 1);
    qx::addBond(s, 2, 0, 1);
    qx::addBond(s, 0, 2, 2);
    qx::addBond(s, -1, 0, 1);
    qx::addBond(s, 0, 1, 0);
    qx::addBond(s, 0, 3, 1);  // no atom 3
    ASSERT_EQ(s.bondCount(), 1);
    EXPECT_EQ(s.bonds[0].first, 0);
    EXPECT_EQ(s.bonds[0].second, 2);
    EXPECT_EQ(s.bonds[0].order, 2);
}

}  // namespace
