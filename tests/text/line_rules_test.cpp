// The line rules the readers depend on, one table of inputs read under each rule: where a long
// line ends up (split into pieces, or cut with its rest skipped), which bytes end a line (CR,
// CRLF, LF CR, a lone CR, FF), whether a NUL byte survives, whether trailing white space stays,
// and what the end of the input does to an empty last line or a line without its line end.
// Every rule here keeps 4 characters, so the lengths around that limit are all tried.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_reader.hpp"
#include "support/test_support.hpp"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

using ReadOne = std::function<bool(qx::InputStream&, std::string&)>;

struct Rule {
    const char* name;
    qx::LinePolicy policy;
};

// Each rule at a limit of 4 characters.
const std::vector<Rule>& rules() {
    static const std::vector<Rule> r = {
        // Pieces of 4 characters, line ends turned into one "\n".
        {"input pieces", qx::kInputPieces.withLimit(4)},
        // 4 characters and "\n", the rest of a long line skipped, NUL read as a blank.
        {"cut lines", qx::kCutLines.withLimit(4)},
        // 4 characters without the line end, the rest of a long line skipped.
        {"whole lines", qx::kWholeLines.withLimit(4)},
        // Pieces of 4 bytes as the input holds them, line end included: only LF ends a line.
        {"raw pieces", qx::kRawPieces.withLimit(4)},
    };
    return r;
}

struct Case {
    const char* what;
    std::string_view input;
    // The lines under each rule, in the order of rules().
    std::vector<std::string> pieces, cut, whole, raw;
};

std::vector<std::string> readAll(const ReadOne& read, std::string_view input) {
    qx::InputStream in = qx::InputStream::fromText(input);
    std::vector<std::string> lines;
    std::string line = "stale";
    int guard = 0;
    while (read(in, line) && ++guard < 1000000) lines.push_back(line);
    EXPECT_TRUE(line.empty()) << "a failed read leaves the line empty";
    return lines;
}

std::vector<std::string> readAll(const qx::LinePolicy& policy, std::string_view input) {
    return readAll([&](qx::InputStream& in, std::string& line) { return qx::readLine(in, line, policy); }, input);
}

TEST(LineRules, EachRuleOnTheSameInputs) {
    const std::vector<Case> cases = {
        {"short line", "abc\n", {"abc\n"}, {"abc\n"}, {"abc"}, {"abc\n"}},
        // At the limit: a piece is full before its line end is seen; a cut line is not cut.
        {"exactly at the limit", "abcd\n", {"abcd", "\n"}, {"abcd\n"}, {"abcd"}, {"abcd", "\n"}},
        {"one over the limit", "abcde\n", {"abcd", "e\n"}, {"abcd\n"}, {"abcd"}, {"abcd", "e\n"}},
        {"long line", "abcdefghij\nk\n",
         {"abcd", "efgh", "ij\n", "k\n"}, {"abcd\n", "k\n"}, {"abcd", "k"}, {"abcd", "efgh", "ij\n", "k\n"}},
        {"at the limit at the end of input", "abcd", {"abcd"}, {"abcd\n"}, {"abcd"}, {"abcd"}},
        {"long line at the end of input", "abcdefg", {"abcd", "efg\n"}, {"abcd\n"}, {"abcd"}, {"abcd", "efg"}},
        {"CRLF", "a\r\nb\n", {"a\n", "b\n"}, {"a\n", "b\n"}, {"a", "b"}, {"a\r\n", "b\n"}},
        // A raw piece holds the CR, so its LF is the next piece's.
        {"CRLF at the limit", "abc\r\nd\n", {"abc\n", "d\n"}, {"abc\n", "d\n"}, {"abc", "d"}, {"abc\r", "\n", "d\n"}},
        {"CR after the limit", "abcd\r\ne\n", {"abcd", "\n", "e\n"}, {"abcd\n", "e\n"}, {"abcd", "e"},
         {"abcd", "\r\n", "e\n"}},
        {"LF CR", "a\n\rb\n", {"a\n", "\n", "b\n"}, {"a\n", "\n", "b\n"}, {"a", "", "b"}, {"a\n", "\rb\n"}},
        {"lone CR", "a\rb", {"a\n", "b\n"}, {"a\n", "b\n"}, {"a", "b"}, {"a\rb"}},
        {"CR at the end of input", "abc\r", {"abc\n"}, {"abc\n"}, {"abc"}, {"abc\r"}},
        {"form feed", "a\fb\n", {"a\n", "b\n"}, {"a\n", "b\n"}, {"a", "b"}, {"a\fb\n"}},
        {"NUL bytes", "a\0b\n\0\n"sv, {"a\0b\n"s, "\0\n"s}, {"a b\n", " \n"}, {"a\0b"s, "\0"s}, {"a\0b\n"s, "\0\n"s}},
        {"trailing white space", "a \t\n", {"a \t\n"}, {"a \t\n"}, {"a \t"}, {"a \t\n"}},
        {"empty last line", "a\n\n", {"a\n", "\n"}, {"a\n", "\n"}, {"a", ""}, {"a\n", "\n"}},
        {"no line end at the end of input", "a\nb", {"a\n", "b\n"}, {"a\n", "b\n"}, {"a", "b"}, {"a\n", "b"}},
        {"empty input", "", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string>* expected[] = {&c.pieces, &c.cut, &c.whole, &c.raw};
        for (std::size_t r = 0; r < rules().size(); ++r) {
            EXPECT_EQ(readAll(rules()[r].policy, c.input), *expected[r]) << rules()[r].name << ": " << c.what;
        }
    }
}

// Input pieces at the buffer sizes the readers use: a size of n holds n - 2 characters.
TEST(LineRules, InputPiecesAtTheirBufferSizes) {
    struct SizeCase {
        std::string_view text;
        int size;
        std::vector<std::string> lines;
    };
    const SizeCase cases[] = {
        {"a\r\nb\rc\n", 1024, {"a\n", "b\n", "c\n"}},
        {"last line without end", 1024, {"last line without end\n"}},
        {"abcdefghij\n", 8, {"abcdef", "ghij\n"}},
        {"page\fnext\n", 1024, {"page\n", "next\n"}},
        {"\n\n", 1024, {"\n", "\n"}},
        {"cr at end\r", 1024, {"cr at end\n"}},
        {std::string_view("nul\0byte\n", 9), 1024, {std::string("nul\0byte\n", 9)}},
        {"", 1024, {}},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(readAll(qx::kInputPieces.withLimit(static_cast<std::size_t>(c.size - 2)), c.text), c.lines) << c.text;
    }
}

TEST(LineRules, HugeLineComesInPiecesNeverLongerThanTheLimit) {
    const std::string text(100000, 'x');
    const auto lines = readAll(qx::kInputPieces.withLimit(1022), text);
    ASSERT_EQ(lines.size(), 98u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 1022u);
    EXPECT_EQ(lines.back(), std::string(100000 - 97 * 1022, 'x') + "\n");
}

// A cut line tells whether its read met the end of the input (a last line without its line end
// does, a last line with it does not): the Q-Chem reader ends on it.
TEST(LineRules, CutLinesTellWhetherTheyMetTheEnd) {
    struct Line {
        std::string text;
        bool metEnd;
        bool operator==(const Line&) const = default;
    };
    struct MetEndCase {
        std::string_view input;
        std::size_t limit;
        std::vector<Line> lines;
    };
    const std::vector<MetEndCase> cases = {
        {"", 8, {}},
        {"a\nb\n", 8, {{"a\n", false}, {"b\n", false}}},
        // CR, CRLF and FF end lines too; a CR at the very end looks for its LF and meets the end.
        {"a\rb\r\nc\fd\r", 8, {{"a\n", false}, {"b\n", false}, {"c\n", false}, {"d\n", true}}},
        {"a\nlast", 8, {{"a\n", false}, {"last\n", true}}},
        // A line over the limit is cut, and its rest never becomes a line of its own.
        {"abcdefghij\nk\n", 4, {{"abcd\n", false}, {"k\n", false}}},
        {"abcdefghij", 4, {{"abcd\n", true}}},
        {"abcdefghij\r", 4, {{"abcd\n", true}}},
        {"abcd\r\n", 4, {{"abcd\n", false}}},
        {"ab\r\ncd", 4, {{"ab\n", false}, {"cd\n", true}}},
        {"\n\n", 4, {{"\n", false}, {"\n", false}}},
        {std::string_view("a\0b\n", 4), 4, {{"a b\n", false}}},
    };
    for (const MetEndCase& c : cases) {
        qx::InputStream in = qx::InputStream::fromText(c.input);
        qx::LineReader reader(in, qx::kCutLines.withLimit(c.limit));
        std::vector<Line> read;
        std::string line;
        while (reader.next(line)) read.push_back({line, reader.metEnd()});
        EXPECT_TRUE(reader.metEnd()) << c.input << ": the failing read meets the end";
        EXPECT_TRUE(read == c.lines) << c.input;

        qx::InputStream again = qx::InputStream::fromText(c.input);
        bool metEnd = false;
        std::vector<Line> direct;
        while (qx::readLine(again, line, qx::kCutLines.withLimit(c.limit), &metEnd)) direct.push_back({line, metEnd});
        EXPECT_TRUE(metEnd) << c.input;
        EXPECT_TRUE(direct == read) << c.input << ": readLine and LineReader agree";
    }
}

// Stripping trailing blanks and tabs, which no reader's rule does yet: before the line end the
// line gets or keeps, never into the line's other characters.
TEST(LineRules, TrailingBlanksStripped) {
    struct StripCase {
        qx::LinePolicy policy;
        std::string_view input;
        std::vector<std::string> lines;
    };
    constexpr auto strip = [](qx::LinePolicy p) {
        p.trailing = qx::TrailingSpace::strip;
        return p;
    };
    const std::vector<StripCase> cases = {
        {strip(qx::kInputPieces), "a b \t\n \n\t", {"a b\n", "\n", "\n"}},
        {strip(qx::kWholeLines), "a b \t\r\n x", {"a b", " x"}},
        {strip(qx::kRawPieces), "a \n b\t", {"a\n", " b"}},
        {strip(qx::kCutLines.withLimit(4)), "ab  cd\n", {"ab\n"}},
    };
    for (const StripCase& c : cases) EXPECT_EQ(readAll(c.policy, c.input), c.lines) << c.input;
}

// A line reader counts the lines it gave, for messages that name a line: from the lines read
// before it took over, and across a line read under another rule.
TEST(LineRules, ReaderCountsItsLines) {
    qx::InputStream in = qx::InputStream::fromText("first\r\na\r\nb\n\nlast");
    qx::LineReader reader(in, qx::kInputPieces, 1);
    std::string line;
    ASSERT_TRUE(reader.next(line, qx::kRawPieces));
    EXPECT_EQ(line, "first\r\n");
    std::vector<long long> numbers{reader.number()};
    while (reader.next(line)) numbers.push_back(reader.number());
    EXPECT_EQ(numbers, (std::vector<long long>{2, 3, 4, 5, 6}));
    EXPECT_EQ(reader.number(), 6);
    EXPECT_TRUE(line.empty());
}

// Texts of short lines over the bytes that matter to the line scan: the line ends, NUL, the
// other control bytes on both sides of the scan's bound (tab, VT, 0x0E, 0x1F), bytes above
// 0x7F, letters and blanks; now and then a line of a few hundred characters.
std::string randomLines(std::uint64_t& state, std::size_t bytes) {
    const auto next = [&] {
        return qxtest::nextRandom(state);
    };
    const char alphabet[] = {'a', 'b', ' ', ' ', '1', '\t', '\v', '\x0e', '\x1f', '\0', '\r', '\f', '\x8d', '\xff', '\xba', '\x0d'};
    std::string text;
    while (text.size() < bytes) {
        const std::size_t length = next() % 16 == 0 ? next() % 400 : next() % 24;
        for (std::size_t k = 0; k < length; ++k) {
            const std::uint64_t r = next();
            text += r % 3 == 0 ? alphabet[(r >> 8) % sizeof alphabet] : static_cast<char>('a' + (r >> 8) % 26);
        }
        text += '\n';
    }
    if (next() % 2 == 0) text.pop_back();
    return text;
}

// The same text as a file, so that lines meet the edges of the stream's buffer.
std::FILE* fileOf(std::string_view text) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return nullptr;
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

// A line given as a view, straight from the stream's buffer where it can be, is the line
// readLine gives, and the reads meet the end of the input where readLine's do: under every
// rule, at small and large limits, in memory and from a file.
TEST(LineRules, LineViewsAreTheLinesReadLineGives) {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    std::vector<qx::LinePolicy> policies;
    for (const Rule& r : rules()) policies.push_back(r.policy);
    for (const qx::LinePolicy& p : {qx::kInputPieces, qx::kCutLines, qx::kWholeLines, qx::kRawPieces}) {
        policies.push_back(p);
        policies.push_back(p.withLimit(30));
    }
    qx::LinePolicy stripped = qx::kInputPieces;
    stripped.trailing = qx::TrailingSpace::strip;
    policies.push_back(stripped);
    for (int t = 0; t < 6; ++t) {
        const std::string text = randomLines(state, t < 4 ? 3000 : 150000);
        for (const qx::LinePolicy& policy : policies) {
            for (const bool fromFile : {false, true}) {
                std::FILE* a = fromFile ? fileOf(text) : nullptr;
                std::FILE* b = fromFile ? fileOf(text) : nullptr;
                qx::InputStream general = fromFile ? qx::InputStream(a) : qx::InputStream::fromText(text);
                qx::InputStream viewed = fromFile ? qx::InputStream(b) : qx::InputStream::fromText(text);
                std::string line;
                std::string storage;
                std::string_view view;
                std::size_t n = 0;
                for (;; ++n) {
                    bool endA = true;
                    bool endB = false;
                    const bool readA = qx::readLine(general, line, policy, &endA);
                    const bool readB = qx::readLineView(viewed, view, storage, policy, &endB);
                    ASSERT_EQ(readA, readB) << "line " << n << ", limit " << policy.limit << (fromFile ? ", file" : "");
                    ASSERT_EQ(endA, endB) << "line " << n;
                    if (!readA) break;
                    ASSERT_EQ(view, line) << "line " << n << ", limit " << policy.limit << (fromFile ? ", file" : "");
                }
                EXPECT_GT(n, 10u);
                if (a != nullptr) std::fclose(a);
                if (b != nullptr) std::fclose(b);
            }
        }
    }
}

// The eight-byte line scan against a byte-by-byte split of the same texts: LF, CR, CRLF and FF
// end a line, and every other byte (NUL, tab, the other control bytes) stays in it.
TEST(LineRules, LineEndsAsAByteByByteSplitFindsThem) {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (int t = 0; t < 20; ++t) {
        const std::string text = randomLines(state, 5000);
        std::vector<std::string> expected;
        std::string current;
        bool open = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\n' || c == '\r' || c == '\f') {
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                expected.push_back(current);
                current.clear();
                open = false;
            } else {
                current += c;
                open = true;
            }
        }
        if (open) expected.push_back(current);
        EXPECT_EQ(readAll(qx::kWholeLines.withLimit(100000), text), expected) << t;
    }
}

}  // namespace

namespace {

// A file is read through a 64 KiB buffer: a line end, a CR LF pair, a NUL and a long line that
// straddle its edge read as they do from one text in memory.
TEST(LineRules, BufferEdgesDoNotShowInTheLines) {
    constexpr std::size_t kBuffer = 1 << 16;
    std::vector<std::string> texts;
    for (std::size_t before : {kBuffer - 1, kBuffer - 2, kBuffer - 3}) {
        std::string text(before, 'x');
        for (std::size_t k = 300; k < before; k += 301) text[k] = '\n';  // lines of 300 characters
        text += "\r\nab\0c\r\rd"s;
        text += std::string(700, 'y') + "\n";
        texts.push_back(text);
    }
    const qx::LinePolicy policies[] = {qx::kInputPieces, qx::kCutLines, qx::kWholeLines.withLimit(500), qx::kRawPieces};
    for (const std::string& text : texts) {
        for (const qx::LinePolicy& policy : policies) {
            std::FILE* file = std::tmpfile();
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
            std::rewind(file);
            qx::InputStream in(file);
            std::vector<std::string> fromFile;
            std::string line;
            while (qx::readLine(in, line, policy)) fromFile.push_back(line);
            std::fclose(file);
            EXPECT_EQ(fromFile, readAll(policy, text)) << "limit " << policy.limit << ", " << text.size() << " bytes";
        }
    }
}

// The line scan looks at eight bytes at a time: a line end, a CR, an FF or a NUL at every
// offset of a long line, and two of them in one word, end the line (or stay in it) exactly
// where a byte-by-byte scan says.
TEST(LineRules, StopBytesAtEveryOffsetOfALongLine) {
    const qx::LinePolicy normalise = qx::kInputPieces.withLimit(1000);
    const qx::LinePolicy nulBlank = qx::kCutLines.withLimit(1000);
    const qx::LinePolicy raw = qx::kRawPieces.withLimit(1000);
    for (std::size_t at = 0; at < 40; ++at) {
        for (const char c : {'\n', '\r', '\f', '\0', '\t'}) {
            const std::string head(at, 'a');
            const std::string input = head + c + "bcdefghijklmnop" + '\r' + "q\n";
            const auto lines = [&](const qx::LinePolicy& policy) {
                qx::InputStream in = qx::InputStream::fromText(input);
                std::vector<std::string> all;
                std::string line;
                while (qx::readLine(in, line, policy)) all.push_back(line);
                return all;
            };
            const std::string tail = "bcdefghijklmnop";
            std::vector<std::string> expected;
            if (c == '\n' || c == '\r' || c == '\f') {
                expected = {head + "\n", tail + "\n", "q\n"};
            } else {
                expected = {head + c + tail + "\n", "q\n"};
            }
            EXPECT_EQ(lines(normalise), expected) << at << " " << static_cast<int>(c);
            if (c == '\0') expected = {head + ' ' + tail + "\n", "q\n"};
            EXPECT_EQ(lines(nulBlank), expected) << at << " " << static_cast<int>(c);
            const std::vector<std::string> kept =
                c == '\n' ? std::vector<std::string>{head + "\n", tail + "\rq\n"} : std::vector<std::string>{head + c + tail + "\rq\n"};
            EXPECT_EQ(lines(raw), kept) << at << " " << static_cast<int>(c);
        }
    }
}

}  // namespace

namespace {

// A line read as a view (in place, else by readLine) is the line readLine alone gives: for every rule on
// the table of inputs above and on the texts that straddle a file buffer's edge.
std::vector<std::string> readAllAsViews(const qx::LinePolicy& policy, std::string_view input) {
    return readAll(
        [&](qx::InputStream& in, std::string& line) {
            std::string_view view;
            std::string storage;
            const bool read = qx::readLineView(in, view, storage, policy);
            line.assign(view);
            return read;
        },
        input);
}

TEST(LineRules, LinesReadInPlaceAreTheLinesReadLineGives) {
    std::vector<std::string> inputs = {
        "abc\n", "abcd\n", "abcde\n", "abcdefghij\nk\n", "abcd", "a\r\nb\n", "abc\r\nd\n", "a\n\rb\n", "a\rb",
        "a\fb\n", "a\0b\n\0\n"s, "a \t\n", "a\n\n", "a\nb", "", "\n\n\n", "x\n\n \nyz\r\n"};
    std::string edge(70000, 'x');
    for (std::size_t k = 300; k < edge.size(); k += 301) edge[k] = '\n';
    inputs.push_back(edge);
    std::vector<Rule> all = rules();
    for (const qx::LinePolicy& p : {qx::kInputPieces, qx::kCutLines, qx::kWholeLines, qx::kRawPieces}) all.push_back({"full limit", p});
    all.push_back({"stripped", qx::LinePolicy{8, qx::LongLines::split, qx::LineEnds::normalise, qx::NulBytes::keep,
                                               qx::TrailingSpace::strip}});
    for (const std::string& input : inputs) {
        for (const Rule& r : all) {
            EXPECT_EQ(readAllAsViews(r.policy, input), readAll(r.policy, input)) << r.name << ": " << input.substr(0, 20);
        }
    }
    // From a file, whose 64 KiB buffer ends inside a line: that line is read by readLine.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(edge.data(), 1, edge.size(), file), edge.size());
    std::rewind(file);
    qx::InputStream in(file);
    std::vector<std::string> fromFile;
    std::string storage;
    std::string_view view;
    while (qx::readLineView(in, view, storage, qx::kInputPieces)) fromFile.emplace_back(view);
    std::fclose(file);
    EXPECT_EQ(fromFile, readAll(qx::kInputPieces, edge));
}

}  // namespace
