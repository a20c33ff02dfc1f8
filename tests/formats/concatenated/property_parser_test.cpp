/*
 * Feeds small property sections, held as text, through qx::parsePropertyArchive and checks what
 * comes back: result code, entry counter, linked list, atom count, exact warnings and the unread
 * rest of the stream. Most cases are rows of one table, run by a loop that sets the atom count,
 * wraps the body with section(), reads it with parse() and then applies the row's own check. The
 * log sink and the atom count are module-wide, so the fixture resets them around its tests and the
 * loop sets them again for each row. The later tests cover list order, state carried between
 * sections, oversized counts, damaged input, release of a long list and lookup arithmetic on a
 * hand-built entry.
 */
#include "formats/concatenated/property_parser.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "structure/log.hpp"
#include "text/line_reader.hpp"
#include "text/strings.hpp"

namespace {

using qx::PropertyEntry;
using qx::PropertyList;

// File-level because the log callback is a plain function pointer with no context argument. Text
// is appended, so several warnings from one parse add up in the order they were given.
std::string gLog;
void captureLog(const char* text) { gLog += text; }

// Swaps the log sink for a capture and puts the parser's module-wide state back for each test.
class PropertyParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        // The setter returns the sink it replaces, which TearDown puts back.
        previous_ = qx::setLogCallback(&captureLog);
        qx::resetPropertyParserState();
    }
    void TearDown() override {
        qx::setLogCallback(previous_);
        qx::resetPropertyParserState();
    }

private:
    qx::LogCallback previous_ = nullptr;
};

// Owns the parsed list, so pointers taken with entries() are valid only while this object keeps
// that list.
struct Parsed {
    int result = 0;
    int counter = 0;
    PropertyList list;
    std::string rest;  // what the parse left of the stream
};

// A property section: two header lines, the body, the end marker, then a line after it.
std::string section(std::string_view body) {
    // A body must be empty or end in a newline; otherwise the end marker would be glued to its
    // last line and not stand on a line of its own.
    return "header one\nheader two\n" + std::string(body) + "ENDPROPARC\nafter the section\n";
}

Parsed parse(std::string_view text) {
    Parsed p;
    qx::InputStream in = qx::InputStream::fromText(text);
    p.result = qx::parsePropertyArchive(in, p.list, p.counter, "ENDPROPARC");
    // Collects the remaining lines with their newlines, so a parser that stopped a line early or
    // late shows up as a different rest.
    std::string line;
    while (qx::readLine(in, line, qx::kInputPieces.withLimit(1022))) p.rest += line;
    return p;
}

// Flattens the chain so that tests can count and index entries. The pointers are borrowed from the
// list.
std::vector<const PropertyEntry*> entries(const PropertyList& list) {
    std::vector<const PropertyEntry*> v;
    for (const PropertyEntry* e = list.get(); e != nullptr; e = e->next.get()) v.push_back(e);
    return v;
}

double number(const PropertyList& list, std::string_view name, int i, int j, int k = 1) {
    const qx::PropertyValue v = qx::findProperty(name, i, j, k, list.get());
    // An EXPECT, since gtest's fatal assertions cannot be used in a function that returns a value.
    // The test goes on after a miss, and the message names the indexes that failed.
    EXPECT_TRUE(v.found && !v.isText) << name << " (" << i << ", " << j << ", " << k << ")";
    return v.number;
}

bool none(const PropertyList& list, std::string_view name, int i, int j, int k = 1) {
    return !qx::findProperty(name, i, j, k, list.get()).found;
}

struct Case {
    const char* what;
    // -1 means that no count is known: a by-atom entry then sets it from its rows, while a pair
    // entry is refused.
    int knownBefore;     // the module's atom count when the section is read
    const char* body;    // between the header lines and the end marker
    // 1 once an entry line has been refused, even if later entries of the section are read; a
    // missing BEGIN or a refused pair row leaves it at 0.
    int result;
    int entries;
    int knownAfter;
    const char* log;     // every warning, in order
    // Runs after the common checks; nullptr when those are enough. The list it gets can be null,
    // as in the rows that expect 0 entries.
    std::function<void(const PropertyList&)> check;
};

TEST_F(PropertyParserTest, EveryEntryKindAndWarning) {
    const std::vector<Case> cases = {
        {"headers and end marker only", -1, "", 0, 0, -1, "", nullptr},
        {"header lines are never entries", -1, "", 0, 0, -1, "",
         [](const PropertyList& l) { EXPECT_EQ(l, nullptr); }},
        {"numeric scalar", -1, "PROP VALUE energy = -76.02\n", 0, 1, -1, "",
         [](const PropertyList& l) {
             EXPECT_EQ(l->kind, qx::kPropertyScalar);
             EXPECT_DOUBLE_EQ(number(l, "ENERGY", 1, 1), -76.02);  // names match in either case
         }},
        {"quoted text scalar", -1, "PROP STRING title = \"two words\"\n", 0, 1, -1, "",
         [](const PropertyList& l) {
             EXPECT_EQ(l->kind, qx::kPropertyText);
             const qx::PropertyValue v = qx::findProperty("title", 1, 1, 1, l.get());
             EXPECT_TRUE(v.found && v.isText);
             EXPECT_EQ(v.text, "two words");
             // A text scalar answers only to index 1; a second item is not found.
             EXPECT_TRUE(none(l, "title", 2, 1));
         }},
        {"quoted numeric scalar is a text, unquoted text a word", -1,
         "PROP VALUE:STATIC unit = \"kcal per mol\" x\nPROP STRING method = B3LYP\n", 0, 2, -1, "",
         [](const PropertyList& l) {
             const auto e = entries(l);
             EXPECT_EQ(e[0]->kind, qx::kPropertyQuotedValue);
             // The text ends at the closing quote, so the x after it is dropped.
             EXPECT_EQ(e[0]->text, "kcal per mol");
             EXPECT_EQ(e[1]->kind, qx::kPropertyText);
             EXPECT_EQ(e[1]->text, "B3LYP");
         }},
        {"by-atom entry learns the atom count", -1,
         "PROP VALUE ORIGINAL_COORDS BYATOM 3\n1 2 3 4 5 6\n7 8 9 10 11 12\nEND\n", 0, 1, 4, "",
         [](const PropertyList& l) {
             EXPECT_EQ(l->kind, qx::kPropertyByAtom);
             // Twelve numbers up to END at 3 per atom give 12 / 3 = 4 atoms, and that count
             // becomes the module's as well.
             EXPECT_EQ(l->count, 4);
             EXPECT_EQ(l->vectorLength, 3);
             // Atom 4, component 3 is at offset (4 - 1) * 3 + (3 - 1) = 11, the twelfth number.
             EXPECT_DOUBLE_EQ(number(l, "ORIGINAL_COORDS", 4, 3), 12);
             EXPECT_DOUBLE_EQ(number(l, "ORIGINAL_ATOM_COUNT", 1, 1), 4);  // no entry: the known count
             EXPECT_TRUE(none(l, "ORIGINAL_COORDS", 5, 1));
             EXPECT_TRUE(none(l, "ORIGINAL_COORDS", 1, 4));
             EXPECT_TRUE(none(l, "ORIGINAL_COORDS", 0, 1));
             EXPECT_TRUE(none(l, "ORIGINAL_COORDS", 1, -1));
         }},
        {"by-atom entry with the count known stops when full; the rest is skipped", 2,
         "PROP VALUE q BYATOM 3\n1 2 3 4 5 6 7 8\n9 10\nEND\nPROP VALUE e = 1.5\n", 0, 2, 2, "",
         [](const PropertyList& l) {
             const auto e = entries(l);
             // Two known atoms of 3 values make 6. The numbers 7 to 10 are passed over up to END,
             // and the next entry is still found.
             EXPECT_EQ(e[0]->values, (std::vector<double>{1, 2, 3, 4, 5, 6}));
             EXPECT_EQ(e[1]->name, "e");
         }},
        {"a learning entry grows past 200 atoms", -1,
         [] {
             // Static because the row keeps only the pointer from c_str(); a local string would be
             // gone before the loop reads it.
             static std::string body = "PROP VALUE charge BYATOM BEGIN\n";
             for (int i = 0; i < 250; ++i) body += std::to_string(i) + "\n";
             body += "END\n";
             return body.c_str();
         }(),
         0, 1, 250, "",
         [](const PropertyList& l) { EXPECT_DOUBLE_EQ(number(l, "charge", 1, 250), 249); }},
        {"text by-atom entry and quoted values", 3, "PROP STRING names BYATOM 1\nC1 \"H 2\" \"a\\\"b\" extra\nEND\n", 0,
         1, 3, "",
         [](const PropertyList& l) {
             EXPECT_EQ(l->kind, qx::kPropertyTextByAtom);
             // Three atoms of one item each, so the word extra is left out. Quotes around an item
             // are removed, but a backslash before an inner quote stays in the stored text.
             EXPECT_EQ(l->items, (std::vector<std::string>{"C1", "H 2", "a\\\"b"}));
             EXPECT_EQ(qx::findProperty("names", 1, 2, 1, l.get()).text, "H 2");  // (1, j): item j
         }},
        {"counted list with a BEGIN line", -1, "PROP VALUE freq 3\nBEGIN\n10 20\n30\nEND\n", 0, 1, -1, "",
         [](const PropertyList& l) {
             EXPECT_EQ(l->kind, qx::kPropertyList);
             EXPECT_DOUBLE_EQ(number(l, "freq", 3, 1), 30);
         }},
        {"single item addressed by value", -1, "PROP VALUE centre 1 3\n0.5 0.25 0.125\nEND\n", 0, 1, -1, "",
         [](const PropertyList& l) { EXPECT_DOUBLE_EQ(number(l, "centre", 3, 1), 0.125); }},
        {"a zero count is accepted only when written with a 0", -1, "PROP VALUE a 0 1\nEND\nPROP VALUE b -2 1\n", 1, 1, -1,
         "WARNING: bad value count in proparc\n  > PROP VALUE b -2 1\n\n", nullptr},
        {"tagged list", -1, "PROP VALUE t TAGGED 2 2\nH1 0.5 0.6\n\"O 2\" 0.7 0.8\nEND\n", 0, 1, -1, "",
         [](const PropertyList& l) {
             EXPECT_EQ(l->kind, qx::kPropertyTagged);
             // In a tagged entry the third index picks the side: (2, 1, 1) is the tag of row 2,
             // and (2, 2, 2) is its second number, 0.8.
             EXPECT_EQ(qx::findProperty("t", 2, 1, 1, l.get()).text, "O 2");
             EXPECT_DOUBLE_EQ(number(l, "t", 2, 2, 2), 0.8);
         }},
        {"tagged by-atom entry needs the TAGGED modifier for a type", 2,
         "PROP VALUE a TAGGED BYATOM 1\nPROP VALUE:TAGGED b TAGGED BYATOM 1\nX 1\nY 2\nEND\n", 1, 1, 2,
         "WARNING: unable to parse proparc line \n  > PROP VALUE a TAGGED BYATOM 1\n \n",
         [](const PropertyList& l) {
             // The first line is refused and sets the result to 1, yet the entry after it is read
             // in full, one row for each of the two known atoms.
             EXPECT_EQ(l->kind, qx::kPropertyTagged);
             EXPECT_EQ(qx::findProperty("b", 2, 1, 1, l.get()).text, "Y");
         }},
        {"pair entry", 3, "PROP VALUE bo BYBOND 2 2\n1 2 1.5 0.1\n2 3 1.0 0.2\nEND\n", 0, 1, 3, "",
         [](const PropertyList& l) {
             EXPECT_EQ(l->kind, qx::kPropertyPair);
             // Atoms are numbered from 1 in the text and from 0 in storage: the pairs 1-2 and 2-3
             // become rows {0, 1} and columns {1, 2}.
             EXPECT_EQ(l->pairRows, (std::vector<int>{0, 1}));
             EXPECT_EQ(l->pairColumns, (std::vector<int>{1, 2}));
             EXPECT_DOUBLE_EQ(number(l, "bo", 1, 2, 1), 1.5);
             // The order of the two atoms does not matter: (3, 2) finds the pair written as 2 3,
             // and the last index picks its second value.
             EXPECT_DOUBLE_EQ(number(l, "bo", 3, 2, 2), 0.2);
             EXPECT_TRUE(none(l, "bo", 1, 3));     // no such pair
             EXPECT_TRUE(none(l, "bo", 3, 4));     // beyond the atoms
             EXPECT_TRUE(none(l, "bo", 0, 2));
             EXPECT_TRUE(none(l, "bo", 1, 2, 3));  // beyond the components
             EXPECT_TRUE(none(l, "bo", 1, 2, 0));
         }},
        // The atom count is module-wide and may come from a long charge list of an earlier
        // section: a pair entry's storage follows its pairs, never that count.
        {"pair entries under the largest atom count store only their pairs", 2147483647,
         "PROP VALUE a BYBOND 1 1\n7 2000000000 0.5\nEND\nPROP VALUE b BYBOND 1 1\n3 2147483647 0.25\nEND\n", 0, 2,
         2147483647, "",
         [](const PropertyList& l) {
             EXPECT_DOUBLE_EQ(number(l, "a", 2000000000, 7), 0.5);
             EXPECT_DOUBLE_EQ(number(l, "b", 3, 2147483647), 0.25);
             EXPECT_TRUE(none(l, "b", 4, 2147483647));
         }},
        {"pair rows out of order or outside the molecule are refused", 3,
         "PROP VALUE bo ATOMPAIR 4 1\n2 3 1.0\n1 2 1.5\n3 9 2.0\n3 3 0.5\nEND\n", 0, 1, 3,
         "error reading start of byPair row\n  >  1 2 1.5\n\n"
         "error reading start of byPair row\n  >  3 9 2.0\n\n",
         [](const PropertyList& l) {
             EXPECT_DOUBLE_EQ(number(l, "bo", 3, 2), 1.0);
             // The row 1 2 is refused because it comes after row 2, and 3 9 because there are only
             // 3 atoms. A pair of an atom with itself is accepted, and the good rows around the
             // refused ones are kept.
             EXPECT_DOUBLE_EQ(number(l, "bo", 3, 3), 0.5);
             EXPECT_TRUE(none(l, "bo", 1, 2));
         }},
        {"pair entry before any atom count", -1, "PROP VALUE bo BYBOND 2 1\n1 2 1.5\nEND\n", 1, 0, -1,
         "WARNING: BYBOND used withouth knowing # of atoms\n  > PROP VALUE bo BYBOND 2 1\n\n", nullptr},
        {"pair entry with a bad count", 3, "PROP VALUE bo BYBOND 0 1\nPROP VALUE bo SPARSE_ATOMPAIR 2\n", 1, 0, 3,
         "WARNING: bad count in BYBOND line of proparc\n  > PROP VALUE bo BYBOND 0 1\n\n"
         "WARNING: bad count in BYBOND line of proparc\n  > PROP VALUE bo SPARSE_ATOMPAIR 2\n\n",
         nullptr},
        {"unsupported value kind", -1, "PROP NUMBER x = 1\n", 1, 0, -1,
         "Unsupported entry in proparc file NUMBER\n  >  PROP NUMBER x = 1\n\n", nullptr},
        {"bad vector length", -1, "PROP VALUE x 3 -2\n", 1, 0, -1,
         "WARNING: bad vector length in proparc (-2)\n  > PROP VALUE x 3 -2\n\n", nullptr},
        {"missing BEGIN drops the entry without marking the section", -1, "PROP VALUE x 3\nnope\n1 2 3\nEND\n", 0, 0,
         -1, "WARNING: Expected BEGIN in proparc \n > nope\n \n", nullptr},
        {"measured lines wait for an entry that read values", -1,
         "DIPOLE\n1 2 3\nPROP VALUE q 2 1\n0.5 0.5\nEND\nDIPOLE\n0.1 0.2\n0.3 0.4\n", 0, 2, -1, "",
         [](const PropertyList& l) {
             const auto e = entries(l);
             EXPECT_EQ(e[1]->kind, qx::kPropertyMeasured);
             // The first DIPOLE comes before any entry and gives nothing. The second takes three
             // numbers, going on to the next line for the third, and leaves the 0.4.
             EXPECT_EQ(e[1]->values, (std::vector<double>{0.1, 0.2, 0.3}));
         }},
        {"charges learn the atom count from the lines ahead", -1,
         "PROP STRING t = \"ab\"\nCHELP\n0.1 0.2\n-0.3\nMULLIKEN\n1\n2\n3\n", 0, 3, 3, "",
         [](const PropertyList& l) {
             // CHELP has three numbers ahead before the next word, so the count becomes 3 and
             // MULLIKEN reads three as well. With one value per atom, (3, 1) and (1, 3) both reach
             // item 3.
             EXPECT_DOUBLE_EQ(number(l, "CHELP", 3, 1), -0.3);
             EXPECT_DOUBLE_EQ(number(l, "MULLIKEN", 1, 3), 3);
         }},
        {"vibrational modes", 2,
         "PROP VALUE e = 1\nPROP VALUE q BYATOM 1\n1 1\nEND\nVIBFREQ\n2\n1600.5 A1\n3700 B2\n"
         "0 0 1 0 0 -1\n1 0 0\n-1 0 0\n",
         0, 3, 2, "",
         [](const PropertyList& l) {
             const PropertyEntry* m = qx::findPropertyEntry("VIBFREQ", l.get());
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->kind, qx::kPropertyModes);
             EXPECT_EQ(m->count, 2);
             // One frequency plus 3 displacements for each of the 2 atoms: 1 + 3 * 2 = 7.
             EXPECT_EQ(m->vectorLength, 7);
             EXPECT_EQ(m->items, (std::vector<std::string>{"A1", "B2"}));
             EXPECT_DOUBLE_EQ(number(l, "VIBFREQ", 2, 1), 3700);
             // Mode 2 is stored as 3700, 1, 0, 0, -1, 0, 0, so its fifth value is the first
             // displacement of atom 2.
             EXPECT_DOUBLE_EQ(number(l, "VIBFREQ", 2, 5), -1);
         }},
        {"a modes line of 0", 1, "PROP VALUE q BYATOM 1\n1\nEND\nVIBFREQ\n0\n", 0, 2, 1,
         "proparc error: Error reading modes in 'VIBFREQ'\n --> '0\n'\n",
         [](const PropertyList& l) {
             const PropertyEntry* m = qx::findPropertyEntry("VIBFREQ", l.get());
             ASSERT_NE(m, nullptr);
             // The error is logged, but an entry without values still joins the list and the
             // section's result stays 0.
             EXPECT_EQ(m->count, 0);
             EXPECT_TRUE(m->values.empty());
         }},
        {"the end marker ends the section inside an entry that lacks its END", -1, "PROP VALUE x 5 1\n1 2\n", 0, 1, -1,
         "", [](const PropertyList& l) { EXPECT_EQ(l->values.size(), 2U); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLog.clear();
        // Must come before the parse: the previous row may have left a learned count behind, which
        // would change how many values this row reads.
        qx::setKnownAtomCount(c.knownBefore);
        Parsed p = parse(section(c.body));
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.counter, c.entries);
        // The counter must agree with the entries that can be reached by walking the list.
        EXPECT_EQ(static_cast<int>(entries(p.list).size()), c.entries);
        EXPECT_EQ(qx::knownAtomCount(), c.knownAfter);
        EXPECT_EQ(gLog, c.log);
        EXPECT_EQ(p.rest, "after the section\n");  // the parse ends with the marker line, exactly
        if (c.check) c.check(p.list);
    }
}

TEST_F(PropertyParserTest, EachParseGoesInFrontOfTheListInFileOrder) {
    Parsed first = parse(section("PROP VALUE a = 1\nPROP VALUE b = 2\n"));
    qx::InputStream in = qx::InputStream::fromText(section("PROP VALUE c = 3\nPROP VALUE d = 4\n"));
    int counter = 0;
    // Gets a list that already holds a and b: the new entries go in front as a block and keep
    // their own order, hence cdab.
    EXPECT_EQ(qx::parsePropertyArchive(in, first.list, counter, "ENDPROPARC"), 0);
    EXPECT_EQ(counter, 2);
    std::string names;
    for (const PropertyEntry* e : entries(first.list)) names += e->name;
    EXPECT_EQ(names, "cdab");
    qx::freePropertyList(first.list);
    EXPECT_EQ(first.list, nullptr);
}

TEST_F(PropertyParserTest, AKnownAtomCountCarriesOverToTheNextSection) {
    // The returned list is dropped at once; only the module-wide count of 3 outlives the
    // statement.
    parse(section("PROP VALUE q BYATOM 1\n1\n2\n3\nEND\n"));
    EXPECT_EQ(qx::knownAtomCount(), 3);
    Parsed next = parse(section("PROP VALUE q BYATOM 1\n1\n2\n3\n4\n5\nEND\n"));
    EXPECT_EQ(next.list->values.size(), 3U);  // read with the three atoms of the section before
}

TEST_F(PropertyParserTest, CountValuesAheadLeavesTheStreamInPlace) {
    qx::InputStream in = qx::InputStream::fromText("1 2 3\n  -4.5e1\n\n7\n");
    EXPECT_EQ(qx::countValuesAhead(in), 4);  // a blank line ends the count
    // The count reads ahead, then puts the stream back, so the next character is still the first
    // digit.
    EXPECT_EQ(in.get(), '1');
    qx::InputStream letters = qx::InputStream::fromText("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n2\nEND\n");
    // The first line holds 16 numbers but adds only 14; the 2 on the next line makes 15, and END
    // stops the count.
    EXPECT_EQ(qx::countValuesAhead(letters), 15);  // 14 per line at most, a letter ends it
}

TEST_F(PropertyParserTest, DeclaredSizesNeverAllocateBeyondTheText) {
    // Counts and vector lengths of 2^31 - 1 with a handful of values.
    Parsed p = parse(section("PROP VALUE big 2147483647 2147483647\n1 2 3\nEND\n"
                             "PROP STRING words 2147483647 3\na b\nEND\n"
                             "PROP VALUE e = 1\nVIBFREQ\n2147483647\n1 a\n"));
    // Fatal, because the lines below dereference the head of the list.
    ASSERT_EQ(entries(p.list).size(), 4U);
    EXPECT_EQ(p.list->values.size(), 3U);
    EXPECT_DOUBLE_EQ(number(p.list, "big", 1, 3), 3);
    // Within the declared vector length but past the three values that were read, so the lookup
    // must report nothing instead of reading beyond the storage.
    EXPECT_TRUE(none(p.list, "big", 1, 4));
}

TEST_F(PropertyParserTest, NoInputCrashes) {
    // Every prefix of a section that holds each entry kind, and each line with its bytes
    // replaced in turn: the parser must stop cleanly on all of them.
    const std::string base = section(
        "PROP VALUE e = -1\nPROP STRING s = \"x y\"\nPROP VALUE c BYATOM 3\n0 0 0\n1 1 1\nEND\n"
        "PROP VALUE bo BYBOND 1 1\n1 2 1\nEND\nPROP VALUE:TAGGED t TAGGED 2 1\nA 1\nB 2\nEND\n"
        "PROP STRING n BYATOM\nBEGIN\na b\nEND\nDIPOLE\n1 2 3\nNPA\n1 2\nVIBFREQ\n1\n100 a\n1 2 3 4 5 6\n");
    const char replacements[] = {'\n', ' ', '"', '0', 'E', '\\'};
    const auto check = [](const std::string& text) {
        // Without this an atom count learned from one damaged text would change how the next one
        // is read, and a failure would depend on the texts before it.
        qx::resetPropertyParserState();
        Parsed p = parse(text);
        EXPECT_TRUE(p.result == 0 || p.result == 1);
        for (const PropertyEntry* e : entries(p.list)) {
            // From -1 to 3, so lookups also get negative and zero indexes and some beyond small
            // entries. The results are ignored; the calls only have to return.
            for (int i = -1; i < 4; ++i) {
                for (int j = -1; j < 4; ++j) qx::findProperty(e->name, i, j, 1, p.list.get());
            }
        }
    };
    // Each position gives one prefix and six altered copies. A prefix cut before the marker makes
    // the parser stop at the end of the text instead.
    for (std::size_t cut = 0; cut < base.size(); ++cut) {
        check(base.substr(0, cut));
        for (const char r : replacements) {
            std::string text = base;
            text[cut] = r;
            check(text);
        }
    }
}

TEST_F(PropertyParserTest, ALongListIsReleasedWithoutRecursion) {
    std::string body;
    // Entries are chained through next, so releasing them by nested destructors would go 200000
    // calls deep and could exhaust the stack.
    for (int i = 0; i < 200000; ++i) body += "PROP VALUE v = 1\n";
    Parsed p = parse(section(body));
    EXPECT_EQ(p.counter, 200000);
    qx::freePropertyList(p.list);
    EXPECT_EQ(p.list, nullptr);
}

}  // namespace

namespace {

// Indexes are computed in 64 bits: with 2^30 values per atom, atom 5's first value sits at
// 2^32, which a 32-bit size_t would wrap onto atom 1's.
TEST(PropertyLookup, IndexesPast32BitsNeverWrap) {
    PropertyEntry e;
    e.name = "big";
    e.kind = qx::kPropertyByAtom;
    e.count = 8;
    e.vectorLength = 1 << 30;
    // Only three values are stored although 8 * 2^30 are declared, so an index must be tested
    // against the storage, not just against count and vectorLength.
    e.values = {1.5, 2.5, 3.5};
    EXPECT_EQ(qx::propertyValue(e, 1, 1, 1).number, 1.5);
    EXPECT_EQ(qx::propertyValue(e, 1, 3, 1).number, 3.5);
    // Offsets 2^30, 4 * 2^30 and 7 * 2^30 all lie past the three values. For atom 5, a wrap to 32
    // bits would give 0 and wrongly find 1.5.
    for (const int atom : {2, 5, 8}) EXPECT_FALSE(qx::propertyValue(e, atom, 1, 1).found) << atom;
    e.kind = qx::kPropertyPair;
    e.pairAtomCount = 8;
    e.pairRows = {0, 0, 0, 0, 0};
    // Numbered from 0: atoms 1 and 6 are row 0, column 5, the last pair. Its first value would be
    // at 4 * 2^30 = 2^32, which must not wrap to the first stored value.
    e.pairColumns = {1, 2, 3, 4, 5};
    EXPECT_FALSE(qx::propertyValue(e, 1, 6, 1).found);  // pair 5 of 2^30 values each: past 2^32
}

}  // namespace
