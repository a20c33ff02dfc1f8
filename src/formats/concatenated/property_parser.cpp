#include "formats/concatenated/property_parser.hpp"

#include <algorithm>
#include <cstdint>
#include <new>

#include "structure/log.hpp"
#include "text/field_scanner.hpp"
#include "text/line_reader.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

// The parser's module-wide state: the atom count that per-atom entries assume.
struct PropertyParserState {
    int knownAtomCount = -1;
};

PropertyParserState& parserState() noexcept {
    static PropertyParserState state;
    return state;
}

constexpr LinePolicy kLines = kInputPieces.withLimit(1022);
constexpr int kNumbersPerDataLine = 13;
constexpr int kNumbersPerChargeLine = 9;
constexpr int kNumbersPerModeLine = 12;
constexpr int kNumbersPerCountLine = 14;
constexpr std::size_t kNameLimit = 79;

// Counts and lengths are held to [0, INT_MAX].
int clampToCount(std::int64_t v) noexcept { return saturateToInt(v, 0); }

// True when a 64-bit index names a stored element of v.
template <class T>
bool storedAt(const std::vector<T>& v, std::int64_t index) noexcept {
    return index >= 0 && static_cast<std::uint64_t>(index) < static_cast<std::uint64_t>(v.size());
}

// The next value of a text line: a word, or a double-quoted string that runs to the next double
// quote not preceded by a backslash (the quotes are not part of it, backslashes stay). Returns
// false when only white space is left; p moves past the value.
bool nextTextValue(std::string_view line, std::size_t& p, std::string_view& value) {
    while (p < line.size() && isSpace(line[p])) ++p;
    if (p >= line.size()) return false;
    if (line[p] == '"') {
        const std::size_t b = p + 1;
        std::size_t e = b;
        while (e < line.size() && !(line[e] == '"' && line[e - 1] != '\\')) ++e;
        if (e < line.size()) {
            value = line.substr(b, e - b);
            p = e + 1;
        } else {  // no closing quote: the rest of the line, without its line end
            value = withoutLineEnd(line.substr(b));
            p = line.size();
        }
        return true;
    }
    const std::size_t b = p;
    while (p < line.size() && !isSpace(line[p])) ++p;
    value = line.substr(b, p - b);
    return true;
}

// The first double-quoted string of a line, from its first double quote.
std::string_view firstQuoted(std::string_view line) {
    std::size_t p = line.find('"');
    std::string_view value;
    if (p == std::string_view::npos || !nextTextValue(line, p, value)) return {};
    return value;
}

// "%i": decimal, or octal after a leading 0, or hexadecimal after 0x.
bool scanCInt(std::string_view text, long long& value) {
    std::size_t p = 0;
    while (p < text.size() && isSpace(text[p])) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    int base = 10;
    if (p < text.size() && text[p] == '0') {
        base = 8;
        if (p + 2 < text.size() && (text[p + 1] == 'x' || text[p + 1] == 'X')) {
            const char h = text[p + 2];
            if (isDigit(h) || (toLower(h) >= 'a' && toLower(h) <= 'f')) {
                base = 16;
                p += 2;
            }
        }
    }
    const std::size_t start = p;
    long long v = 0;
    for (; p < text.size(); ++p) {
        const char c = toLower(text[p]);
        int d = -1;
        if (isDigit(c)) d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0 || d >= base) break;
        if (v < 4'000'000'000LL) v = v * base + d;
    }
    if (p == start) return false;
    value = negative ? -v : v;
    return true;
}

enum class ValueKind { Numeric, Text, Tagged };

// One parse of one section.
class SectionParser {
public:
    SectionParser(InputStream& in, std::string_view endMarker) : in_(in), endMarker_(endMarker) {}

    int run();

    // The entries of this parse, in file order.
    PropertyList head;
    PropertyEntry* tail = nullptr;
    int added = 0;

private:
    // Reads a line inside an entry. False at the end of the input, and at a line that begins
    // with the end marker: that line ends the section, whatever entry it interrupts.
    bool readInner() {
        if (!readLine(in_, line_, kLines)) {
            line_.clear();
            return false;
        }
        if (startsWith(line_, endMarker_)) {
            ended_ = true;
            return false;
        }
        return true;
    }

    // A warning about the current entry line, followed by the line itself.
    void warn2(std::string_view first, std::string_view prefix) {
        logMessage(first);
        logMessage(cat(prefix, entryLine_, "\n"));
    }

    void add(std::unique_ptr<PropertyEntry> entry) {
        PropertyEntry* raw = entry.get();
        if (tail == nullptr) {
            head = std::move(entry);
        } else {
            tail->next = std::move(entry);
        }
        tail = raw;
        ++added;
    }

    void propLine(const Words<6>& w);
    void readData(PropertyEntry& e, ValueKind kind, bool pair);
    void measuredLine(std::string_view word);
    void readModes(PropertyEntry& e);
    std::int64_t readValueLines(std::vector<double>& values, std::int64_t wanted, int perLine);

    InputStream& in_;
    std::string_view endMarker_;
    std::string line_;
    std::string entryLine_;  // the PROP line being handled, for its warnings
    bool ended_ = false;
    int result_ = kPropertyParseOk;
    // The values read by the latest entry that read values: measured-property lines count only
    // after one that read some.
    std::int64_t gate_ = 0;
};

int SectionParser::run() {
    if (!readLine(in_, line_, kLines)) return kPropertyParseOk;
    for (int lineNumber = 1;; ++lineNumber) {
        if (startsWith(line_, endMarker_)) break;
        if (lineNumber > 2) {
            Words<6> w = splitWords<6>(line_);
            // Words longer than the fields that hold them are cut.
            constexpr std::array<std::size_t, 6> kWidths = {31, 31, 127, 31, 1023, 131};
            for (std::size_t i = 0; i < w.count; ++i) w.word[i] = w.word[i].substr(0, kWidths[i]);
            if (w.count >= 4 && w[0] == "PROP") {
                propLine(w);
            } else if (gate_ > 0 && w.count >= 1 && !startsWith(w[0], "END")) {
                measuredLine(w[0]);
            }
            if (ended_) break;
        }
        if (!readLine(in_, line_, kLines)) break;
    }
    return result_;
}

void SectionParser::propLine(const Words<6>& w) {
    int& known = parserState().knownAtomCount;
    entryLine_ = line_;
    const std::string_view kindWord = w[1];
    ValueKind kind = ValueKind::Numeric;
    std::string_view modifiers;
    if (kindWord == "VALUE" || startsWith(kindWord, "VALUE:")) {
        modifiers = kindWord.substr(kindWord.size() > 5 ? 6 : 5);
    } else if (kindWord == "STRING" || startsWith(kindWord, "STRING:")) {
        kind = ValueKind::Text;
        modifiers = kindWord.substr(kindWord.size() > 6 ? 7 : 6);
    } else {
        logMessage(cat("Unsupported entry in proparc file ", kindWord, "\n"));
        logMessage(cat("  >  ", entryLine_, "\n"));
        result_ = kPropertyParseWarned;
        return;
    }

    auto entry = std::make_unique<PropertyEntry>();
    PropertyEntry& e = *entry;
    e.name.assign(w[2].substr(0, kNameLimit));
    // "BYATOM" and "TAGGED" modifiers give a type that the shape word may replace.
    for (std::size_t p = 0; p <= modifiers.size();) {
        std::size_t q = modifiers.find(':', p);
        if (q == std::string_view::npos) q = modifiers.size();
        const std::string_view m = modifiers.substr(p, q - p);
        if (m == "BYATOM") e.kind = kind == ValueKind::Numeric ? kPropertyByAtom : kPropertyTextByAtom;
        if (m == "TAGGED") e.kind = kind == ValueKind::Numeric ? kPropertyTagged : kPropertyTaggedText;
        p = q + 1;
    }

    if (w[3] == "=") {
        e.count = 1;
        e.vectorLength = 1;
        const std::string_view v = w[4];
        const bool quoted = !v.empty() && v.front() == '"';
        if (kind == ValueKind::Numeric && !quoted) {
            e.kind = kPropertyScalar;
            e.value = parseDouble(v);
        } else {
            e.kind = kind == ValueKind::Numeric ? kPropertyQuotedValue : kPropertyText;
            e.text.assign(quoted ? firstQuoted(line_) : v);
            if (quoted) gate_ = static_cast<std::int64_t>(e.text.size());
        }
        add(std::move(entry));
        return;
    }

    // After "TAGGED" the shape is w5 and w6 stands for w5; a tagged pair entry therefore reads
    // its pair count and its vector length from the same word.
    std::string_view shape = w[3];
    std::string_view fifth = w[4];
    const std::string_view sixth = w[5];
    if (shape == "TAGGED") {
        kind = ValueKind::Tagged;
        shape = w[4];
        fifth = w[5];
    }

    bool pair = false;
    std::string_view lengthWord;
    if (shape == "BYATOM") {
        if (known > 0) {
            e.count = known;
        } else {
            e.count = 200;
            known = 0;  // learned from this entry
        }
        if (kind != ValueKind::Tagged) e.kind = kind == ValueKind::Numeric ? kPropertyByAtom : kPropertyTextByAtom;
        lengthWord = fifth;
    } else if (shape == "BYBOND" || shape == "SPARSE_ATOMPAIR" || shape == "ATOMPAIR") {
        e.count = parseInt(fifth);
        if (w.count < 6 || e.count <= 0) {
            warn2("WARNING: bad count in BYBOND line of proparc\n", "  > ");
            result_ = kPropertyParseWarned;
            return;
        }
        if (kind != ValueKind::Tagged) e.kind = kind == ValueKind::Numeric ? kPropertyPair : kPropertyTextPair;
        if (known <= 0) {
            warn2("WARNING: BYBOND used withouth knowing # of atoms\n", "  > ");
            result_ = kPropertyParseWarned;
            return;
        }
        e.pairAtomCount = known;
        pair = true;
        lengthWord = sixth;
    } else {
        e.count = parseInt(shape);
        if (e.count < 1 && !startsWith(shape, "0")) {
            warn2("WARNING: bad value count in proparc\n", "  > ");
            result_ = kPropertyParseWarned;
            return;
        }
        if (e.count < 0) e.count = 0;
        e.kind = kind == ValueKind::Numeric ? kPropertyList : (kind == ValueKind::Text ? kPropertyTextList : kPropertyTagged);
        lengthWord = fifth;
    }

    if (lengthWord.empty()) {
        // Without a vector length the data open with a BEGIN line.
        // The words of the entry line are not looked at after this read.
        if (!readInner() || !startsWith(line_, "BEGIN")) {
            logMessage(cat("WARNING: Expected BEGIN in proparc \n > ", line_, " \n"));
            return;
        }
        e.vectorLength = 1;
    } else if (lengthWord == "BEGIN") {
        e.vectorLength = 1;
    } else {
        e.vectorLength = parseInt(lengthWord);
        if (e.vectorLength < 1) {
            logMessage(cat("WARNING: bad vector length in proparc (", e.vectorLength, ")\n"));
            logMessage(cat("  > ", entryLine_, "\n"));
            result_ = kPropertyParseWarned;
            return;
        }
    }
    if (e.kind == kPropertyNone) {
        logMessage(cat("WARNING: unable to parse proparc line \n  > ", entryLine_, " \n"));
        result_ = kPropertyParseWarned;
        return;
    }

    readData(e, kind, pair);
    add(std::move(entry));
}

// Data lines up to a line beginning "END", the end of the input, or full storage. Storage is
// count x vectorLength values, but only what the file supplies is ever allocated.
void SectionParser::readData(PropertyEntry& e, ValueKind kind, bool pair) {
    int& known = parserState().knownAtomCount;
    const std::int64_t length = e.vectorLength;
    std::int64_t capacity = static_cast<std::int64_t>(e.count) * length;
    std::int64_t stored = 0;
    int lastRow = -1;

    // Makes room for one more number; false when the entry is full. An entry read while the
    // atom count is being learned grows instead.
    const auto roomForOne = [&]() {
        if (stored < capacity) return true;
        if (known != 0) return false;
        e.count = clampToCount(2 * static_cast<std::int64_t>(e.count) + 10);
        capacity = static_cast<std::int64_t>(e.count) * length;
        return stored < capacity;
    };

    bool full = false;
    while (!full) {
        if (stored >= capacity && (kind == ValueKind::Text || known != 0)) break;
        if (!readInner()) break;
        if (startsWith(line_, "END")) break;
        std::string_view rest = line_;

        if (kind == ValueKind::Text) {
            std::size_t p = 0;
            std::string_view value;
            while (nextTextValue(rest, p, value)) {
                if (stored >= capacity) continue;  // values beyond the storage are ignored
                e.items.emplace_back(value);
                ++stored;
            }
            continue;
        }

        if (kind == ValueKind::Tagged) {
            std::size_t p = 0;
            std::string_view tag;
            if (nextTextValue(rest, p, tag)) {
                const auto item = static_cast<std::size_t>(stored / length);
                if (item >= e.items.size()) e.items.resize(item + 1);
                e.items[item].assign(tag);
            }
            rest = rest.substr(p);
        }

        std::int64_t take = kNumbersPerDataLine;
        if (pair) {
            const std::int64_t inItem = stored % length;
            if (inItem == 0) {
                // A new pair: first atom, second atom (from 1), then its first value. Rows come in
                // ascending order; a pair that would belong to a row already closed, or to atoms
                // outside the molecule, is refused like a malformed start.
                int atoms[2] = {0, 0};
                int got = 0;
                FieldScanner atomScan(rest);
                atomScan.integers(2, [&](int v) { atoms[got++] = v; });
                const std::size_t after = atomScan.position();
                const bool valueFollows = got == 2 && parseDoublePrefix(rest.substr(after)).ok();
                // In 64 bits: an atom number of INT_MIN must not wrap when counted from 0.
                const std::int64_t a64 = static_cast<std::int64_t>(atoms[0]) - 1;
                const std::int64_t b64 = static_cast<std::int64_t>(atoms[1]) - 1;
                const int a = a64 < 0 ? -1 : static_cast<int>(a64);
                const int b = b64 < 0 ? -1 : static_cast<int>(b64);
                if (!valueFollows || a < 0 || b < 0 || a >= e.pairAtomCount || b >= e.pairAtomCount || a < lastRow) {
                    logMessage("error reading start of byPair row\n");
                    logMessage(cat("  >  ", line_, "\n"));
                    continue;
                }
                lastRow = a;
                e.pairRows.push_back(a);
                e.pairColumns.push_back(b);
                rest = rest.substr(after);
            }
            // A line holds values of one pair only, so that values and pairs stay aligned.
            take = std::min<std::int64_t>(take, length - inItem);
        }

        FieldScanner(rest).numbers(static_cast<int>(take), [&](double v) {
            if (full) return;
            if (!roomForOne()) {
                full = true;
                return;
            }
            e.values.push_back(v);
            ++stored;
        });
        if (stored >= capacity && known != 0) full = true;
    }

    if (known == 0) {
        e.count = clampToCount(stored / length);
        known = e.count;
    }
    gate_ = stored;
}

void SectionParser::measuredLine(std::string_view word) {
    int& known = parserState().knownAtomCount;
    const bool charges = word == "CHELP" || word == "NPA" || word == "MULLIKEN";
    const bool modes = word == "VIBFREQ" || word == "AVIBFREQ";
    if (!(charges || modes || word == "DIPOLE")) return;
    if (known <= 0 && word != "DIPOLE") known = countValuesAhead(in_);

    auto entry = std::make_unique<PropertyEntry>();
    PropertyEntry& e = *entry;
    e.name.assign(word.substr(0, kNameLimit));
    if (modes) {
        readModes(e);
        add(std::move(entry));
        return;
    }
    e.kind = kPropertyMeasured;
    e.count = word == "DIPOLE" ? 1 : known;
    e.vectorLength = word == "DIPOLE" ? 3 : 1;
    const std::int64_t wanted = static_cast<std::int64_t>(e.count) * e.vectorLength;
    gate_ = readValueLines(e.values, wanted, kNumbersPerChargeLine);
    add(std::move(entry));
}

// Lines of up to perLine numbers each until wanted values are stored (numbers beyond them on
// the last line are dropped) or the entry ends. Returns how many were stored.
std::int64_t SectionParser::readValueLines(std::vector<double>& values, std::int64_t wanted, int perLine) {
    std::int64_t stored = 0;
    while (stored < wanted && readInner()) {
        FieldScanner(line_).numbers(perLine, [&](double v) {
            if (stored >= wanted) return;
            values.push_back(v);
            ++stored;
        });
    }
    return stored;
}

// VIBFREQ: the mode count, one "frequency label" line per mode, then per mode the x, y, z
// displacement of every atom. A mode is stored as its frequency followed by its displacements.
void SectionParser::readModes(PropertyEntry& e) {
    const int known = parserState().knownAtomCount;
    e.kind = kPropertyModes;
    long long modes = 0;
    const bool got = readInner();
    if (!got || !scanCInt(line_, modes) || modes < 1) {
        logMessage(cat("proparc error: Error reading modes in '", e.name, "'\n --> '", line_, "'\n"));
        modes = 0;
    }
    e.count = clampToCount(modes);
    const std::int64_t displacements = 3 * static_cast<std::int64_t>(known > 0 ? known : 0);
    e.vectorLength = clampToCount(displacements + 1);
    gate_ = e.count;

    std::vector<double> frequencies;
    for (int m = 0; m < e.count && !ended_; ++m) {
        if (!readInner()) break;
        double frequency = 0.0;
        std::string_view label;
        FieldScanner s(line_);
        if (s.numbers(1, [&](double v) { frequency = v; }) == 1) {
            const auto w = splitWords<1>(s.rest());
            label = w[0];
        }
        frequencies.push_back(frequency);
        e.items.emplace_back(label);
    }
    for (const double frequency : frequencies) {
        if (ended_) break;
        e.values.push_back(frequency);
        const std::int64_t stored = readValueLines(e.values, displacements, kNumbersPerModeLine);
        // A mode cut short by the end of the input ends the entry: later modes would not line up.
        if (stored < displacements) break;
    }
}

}  // namespace

PropertyEntry::~PropertyEntry() {
    std::unique_ptr<PropertyEntry> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
}

int parsePropertyArchive(InputStream& in, PropertyList& list, int& counter, std::string_view endMarker) {
    SectionParser parser(in, endMarker);
    int result = kPropertyParseOk;
    try {
        result = parser.run();
    } catch (const std::bad_alloc&) {
        result = kPropertyParseNoMemory;
    }
    // This parse's entries go in front of those the list already had.
    if (parser.head) {
        parser.tail->next = std::move(list);
        list = std::move(parser.head);
    }
    counter += parser.added;
    return result;
}

void freePropertyList(PropertyList& list) noexcept { list.reset(); }

int countValuesAhead(InputStream& in) {
    StreamMark start(in);
    std::int64_t sum = 0;
    std::string line;
    while (readLine(in, line, kLines)) {
        std::size_t p = 0;
        while (p < line.size() && isSpace(line[p])) ++p;
        if (p >= line.size() || isAlpha(line[p])) break;
        sum += FieldScanner(line).numbers(kNumbersPerCountLine);
    }
    if (!start.rewind()) logMessage("proparc error: the values read ahead could not be read again\n");
    return clampToCount(sum);
}

const PropertyEntry* findPropertyEntry(std::string_view name, const PropertyEntry* list) noexcept {
    for (const PropertyEntry* e = list; e != nullptr; e = e->next.get()) {
        if (compareNoCase(e->name, name) == 0) return e;
    }
    return nullptr;
}

PropertyValue propertyValue(const PropertyEntry& e, int i, int j, int k) noexcept {
    PropertyValue none;
    const auto number = [](double v) {
        PropertyValue r;
        r.found = true;
        r.number = v;
        return r;
    };
    const auto text = [](std::string_view t) {
        PropertyValue r;
        r.found = true;
        r.isText = true;
        r.text = t;
        return r;
    };
    const std::int64_t n = e.count;
    const std::int64_t l = e.vectorLength;
    switch (e.kind) {
        case kPropertyScalar:
            return number(e.value);
        case kPropertyQuotedValue:
        case kPropertyText:
            return (i <= 1 && j <= 1) ? text(e.text) : none;
        case kPropertyPair:
        case kPropertyTextPair: {
            // Value k of the pair (i, j), atoms from 1, looked for in the row of the smaller one.
            const int a = std::min(i, j) - 1;
            const int b = std::max(i, j) - 1;
            if (a < 0 || b >= e.pairAtomCount || k < 1 || k > l) return none;
            const std::size_t stored = std::min(e.pairRows.size(), e.pairColumns.size());
            const auto rows = e.pairRows.begin();
            const auto [from, to] = std::equal_range(rows, rows + static_cast<std::ptrdiff_t>(stored), a);
            for (auto p = static_cast<std::size_t>(from - rows); p < static_cast<std::size_t>(to - rows); ++p) {
                if (e.pairColumns[p] != b) continue;
                const std::int64_t index = static_cast<std::int64_t>(p) * l + (k - 1);
                if (e.kind == kPropertyPair) return storedAt(e.values, index) ? number(e.values[static_cast<std::size_t>(index)]) : none;
                return storedAt(e.items, index) ? text(e.items[static_cast<std::size_t>(index)]) : none;
            }
            return none;
        }
        case kPropertyByAtom:
        case kPropertyList:
        case kPropertyTextByAtom:
        case kPropertyTextList:
        case kPropertyTagged:
        case kPropertyTaggedText:
        case kPropertyMeasured:
        case kPropertyModes: {
            std::int64_t f = static_cast<std::int64_t>(i) - 1;
            std::int64_t g = static_cast<std::int64_t>(j) - 1;
            if (!(f >= 0 && g >= 0 && f < n && g < l)) {
                if (l == 1 && n > 1 && i == 1 && j >= 1 && j <= n) {  // (1, j): item j of a column
                    f = j - 1;
                    g = 0;
                } else if (n == 1 && l > 1 && j == 1 && i >= 1 && i <= l) {  // (i, 1): value i of one item
                    f = 0;
                    g = i - 1;
                } else {
                    return none;
                }
            }
            if (e.kind == kPropertyTagged && k == 1) {
                return storedAt(e.items, f) ? text(e.items[static_cast<std::size_t>(f)]) : none;
            }
            // Item f, value g: computed and compared in 64 bits, so that an index past 2^32 can
            // never wrap onto another atom's value where size_t has 32 bits.
            const std::int64_t index = f * l + g;
            const bool texts = e.kind == kPropertyTextByAtom || e.kind == kPropertyTextList || e.kind == kPropertyTaggedText;
            if (texts) return storedAt(e.items, index) ? text(e.items[static_cast<std::size_t>(index)]) : none;
            return storedAt(e.values, index) ? number(e.values[static_cast<std::size_t>(index)]) : none;
        }
        default:
            return none;
    }
}

PropertyValue findProperty(std::string_view name, int i, int j, int k, const PropertyEntry* list) noexcept {
    if (const PropertyEntry* e = findPropertyEntry(name, list); e != nullptr) return propertyValue(*e, i, j, k);
    PropertyValue none;
    if (name == "ORIGINAL_ATOM_COUNT" && parserState().knownAtomCount > 0) {
        none.found = true;
        none.number = parserState().knownAtomCount;
    }
    return none;
}

int knownAtomCount() noexcept { return parserState().knownAtomCount; }
void setKnownAtomCount(int count) noexcept { parserState().knownAtomCount = count; }
void resetPropertyParserState() noexcept { parserState().knownAtomCount = -1; }

}  // namespace qx
