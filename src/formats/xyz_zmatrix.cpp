#include "formats/xyz_zmatrix.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <new>
#include <optional>

#include "formats/read_context.hpp"
#include "geometry/space_groups.hpp"
#include "platform/platform.hpp"
#include "text/byte_scan.hpp"
#include "text/line_reader.hpp"
#include "text/plain_fields.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

constexpr LinePolicy kLines = kInputPieces.withLimit(1022);

// Writes a Cartesian row of texts into the next entry: the label and the values; the reference
// fields keep what the entry held.
void storeCartesianRow(ZMatrix& zm, std::string_view label, std::string_view x, std::string_view y, std::string_view z) {
    addZMatrixRow(zm, label, x, y, z);
}

// An xyz comment line as a title: a leading count and trailing numbers (an energy) dropped;
// what remains is a title when it has at least 5 characters.
void takeTitle(std::string_view line, NameBuffer& name) {
    std::size_t b = 0;
    while (b < line.size() && line[b] == ' ') ++b;
    if (b < line.size() && isDigit(line[b])) {
        std::size_t d = b;
        while (d < line.size() && isDigit(line[d])) ++d;
        if (d < line.size() && line[d] == ' ') {
            while (d < line.size() && line[d] == ' ') ++d;
            b = d;
        }
    }
    std::string_view text = trimRight(line.substr(b));
    const auto isNumberChar = [](char c) { return isDigit(c) || c == '.' || c == '-' || c == '+'; };
    while (text.size() > 4) {
        std::size_t e = text.size();
        while (e > 0 && isNumberChar(text[e - 1])) --e;
        if (e == text.size() || e == 0 || (text[e - 1] != ' ' && text[e - 1] != ',')) break;
        while (e > 0 && (text[e - 1] == ' ' || text[e - 1] == ',')) --e;
        text = text.substr(0, e);
        if (text.size() <= 4) return;
    }
    if (text.size() >= 5) name.set(text);
}

// What an xyz file asks more of a coordinate row than other coordinate texts do.
struct RowRules {
    bool finiteOnly = false;     // a coordinate field that reads as no finite number is no row
    bool zmatrixStart = true;    // a line of one to three words may start a Z-matrix
    // The values of Cartesian rows are stored as numbers: no variable of the reader can be
    // named by a coordinate field of a Cartesian row.
    bool numbers = false;
};

bool finiteFields(std::string_view x, std::string_view y, std::string_view z) noexcept {
    return std::isfinite(parseDouble(x)) && std::isfinite(parseDouble(y)) && std::isfinite(parseDouble(z));
}

// A coordinate field read once: the value the full word reads as (for the finite test) and the
// value its text as a Z-matrix field holds it reads as (the same unless the number runs past
// the field's capacity).
struct FieldValue {
    double full = 0.0;
    double stored = 0.0;
};

FieldValue readField(std::string_view word) noexcept {
    if (double v = 0.0; parseShortDecimal(word, v)) return {v, v};
    const Parsed<double> p = parseDoublePrefix(word);
    return {p.value, p.used <= ZField::kCapacity ? p.value : parseDouble(asField(word))};
}

// Stores a Cartesian row from its words, as numbers or as texts as the rules say. False (and
// nothing stored) when the rules want finite numbers and a field reads as none.
bool storeRowWords(ZMatrix& zm, RowRules rules, std::string_view label, std::string_view x, std::string_view y,
                   std::string_view z) {
    if (!rules.numbers) {
        if (rules.finiteOnly && !finiteFields(x, y, z)) return false;
        storeCartesianRow(zm, label, x, y, z);
        return true;
    }
    const FieldValue vx = readField(x);
    const FieldValue vy = readField(y);
    const FieldValue vz = readField(z);
    if (rules.finiteOnly && !(std::isfinite(vx.full) && std::isfinite(vy.full) && std::isfinite(vz.full))) return false;
    addCartesianRow(zm, label, {vx.stored, vy.stored, vz.stored});
    return true;
}

// What the classifier makes of a character: part of a word, a blank, or a separator that it
// turns into a blank (a comma or other white space).
enum : unsigned char { kWordChar = 0, kBlank = 1, kToBlank = 2 };
constexpr std::array<unsigned char, 256> kCharClass = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (c == ' ') {
            t[static_cast<std::size_t>(c)] = kBlank;
        } else if (c == ',' || isSpace(static_cast<char>(c))) {
            t[static_cast<std::size_t>(c)] = kToBlank;
        }
    }
    return t;
}();

// The first byte from p on that is not a blank; end when there is none. Eight at a time.
template <class Char>
Char* skipBlanks(Char* p, Char* end) noexcept {
    if constexpr (byte_scan::kWordwise) {
        for (; end - p >= 8; p += 8) {
            const std::uint64_t x = byte_scan::load(p) ^ (byte_scan::kOnes * ' ');
            if (x != 0) return p + std::countr_zero(x) / 8;
        }
    }
    while (p != end && *p == ' ') ++p;
    return p;
}

// The first byte from p on that may end a word (a byte up to the blank, or a comma); end when
// there is none. Eight at a time: the lowest mark of the zero-byte and below-0x21 tests is
// always a true one.
char* skipWordBytes(char* p, char* end) noexcept {
    return p + byte_scan::first(
                   p, 0, static_cast<std::size_t>(end - p),
                   [](std::uint64_t w) { return byte_scan::equalTo(w, ',') | byte_scan::below(w, 0x21); },
                   [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == ','; });
}

// Turns every comma and white-space character of the line into a blank and gives its first
// seven words, in one pass.
Words<7> blankAndSplit(std::string& line) noexcept {
    Words<7> w;
    char* p = line.data();
    char* const end = p + line.size();
    const auto kind = [](char c) { return kCharClass[static_cast<unsigned char>(c)]; };
    while (p != end) {
        // Separators: blanks skipped in bulk, the others made blanks.
        for (;;) {
            p = skipBlanks(p, end);
            if (p == end || kind(*p) != kToBlank) break;
            *p++ = ' ';
        }
        if (p == end) break;
        const char* const b = p;
        // A word: its bytes up to a separator (a control byte that is no white space is part
        // of the word).
        for (;;) {
            p = skipWordBytes(p, end);
            if (p == end || kind(*p) != kWordChar) break;
            ++p;
        }
        if (w.count < w.word.size()) w.word[w.count++] = std::string_view(b, static_cast<std::size_t>(p - b));
    }
    return w;
}

// rowsBefore: the rows of the structure stored before those zm holds (a frame moves its rows
// into the record a block at a time); the serial-number column counts them too.
int classifyLine(ZMatrix& zm, std::string& line, RowRules rules, long long rowsBefore = 0) {
    const Words<7> words = blankAndSplit(line);
    // The first word begins with the line's first non-blank character.
    if (words.count > 0) {
        const std::string_view first = words.word[0];
        if (first[0] == '#' || first[0] == ';' || first.starts_with("--")) return kSkippedLine;
    }

    if (zm.rowCount > 0 && zm.internalCoordinates == 1) {
        const Words<7>& w = words;
        if (w.count == 0) return kSkippedLine;
        // label, bond atom, bond length, angle atom, angle, dihedral atom, dihedral
        const int r = addZMatrixRow(zm, w[0], w[2], w[4], w[6], w[1], w[3], w[5]);
        return r == 0 ? kRowStored : r - 1;
    }

    // The first five words, as a Cartesian row has at most five.
    Words<5> w;
    w.count = words.count < 5 ? words.count : 5;
    for (std::size_t i = 0; i < w.count; ++i) w.word[i] = words.word[i];
    if (w.count >= 2 && w[0] == "Standard") return kSkippedLine;
    if (w.count == 5) {
        if (w[0] == "I" && w[1] == "Atom") return kSkippedLine;
        // A serial-number column that counts the rows from 1.
        const std::size_t b = isDigit(w[0].front()) && parseInt(w[0]) == rowsBefore + zm.rowCount + 1 &&
                                      elementNumber(w[1]) >= 1 && !isDigit(w[1].front())
                                  ? 1
                                  : 0;
        return storeRowWords(zm, rules, w[b], w[b + 1], w[b + 2], w[b + 3]) ? kRowStored : kNotARow;
    }
    if (w.count == 4) {
        return storeRowWords(zm, rules, w[0], w[1], w[2], w[3]) ? kRowStored : kNotARow;
    }
    if (w.count >= 1) {
        if (zm.rowCount > 0 || !rules.zmatrixStart) return kNotARow;
        // A line of one to three words starts a Z-matrix (or is an xyz count line).
        zm.internalCoordinates = 1;
        if (rules.numbers) {
            addCartesianRow(zm, w[0], {0.0, 0.0, 0.0});
        } else {
            storeCartesianRow(zm, w[0], "0.0", "0.0", "0.0");
        }
        return kRowStored;
    }
    return kSkippedLine;
}

constexpr RowRules kXyzRows{true, true, true};     // free-form text: Cartesian rows or a Z-matrix
constexpr RowRules kFrameRows{true, false, true};  // the rows of a frame with a count line

// ---- the common frame row, read in one pass -------------------------------------------------
// Most frame rows are a label and three plain decimals separated by blanks, with nothing after
// them but blanks and the line end. Such a row is read in one pass over its bytes, and what it
// stores is exactly what classifyLine with kFrameRows stores for it; any other line (commas,
// tabs or other white space, another word, a number of another form, a label that begins a
// comment or is a heading) is left, with nothing stored, to the classifier.

// The label and coordinates of a common frame row from p on: the first byte after the blanks
// that follow its last number (end, or what ends the line), or null when the text from p on
// begins with no such row.
const char* scanCommonRow(const char* p, const char* end, std::string_view& labelOut, Vec3& xyz) {
    while (p != end && *p == ' ') ++p;
    const char* const labelBegin = p;
    while (p != end && static_cast<unsigned char>(*p) > ' ' && *p != ',') ++p;
    const std::string_view label(labelBegin, static_cast<std::size_t>(p - labelBegin));
    if (label.empty() || label[0] == '#' || label[0] == ';' || label.starts_with("--") || label == "Standard") return nullptr;
    for (double& x : xyz) {
        if (p == end || *p != ' ') return nullptr;
        p = skipBlanks(p, end);
        if (!plain::decimal(p, end, x, [](char c) { return c == ' ' || c == '\n'; })) return nullptr;
    }
    while (p != end && *p == ' ') ++p;
    labelOut = label;
    return p;
}

// The label and coordinates of the common frame row; false for any other line.
bool readCommonRow(std::string_view line, std::string_view& label, Vec3& xyz) {
    const char* const end = line.data() + line.size();
    const char* p = scanCommonRow(line.data(), end, label, xyz);
    return p != nullptr && (p == end || (*p == '\n' && p + 1 == end));
}

// The common frame row stored as a Cartesian row; false (nothing stored) for any other line.
bool storeCommonRow(ZMatrix& zm, std::string_view line) {
    if (zm.internalCoordinates != 0) return false;
    std::string_view label;
    Vec3 xyz{};
    if (!readCommonRow(line, label, xyz)) return false;
    addCartesianRow(zm, label, xyz);
    return true;
}

// Lines beyond this many characters are cut where a frame reads them whole (a comment line of
// many key=value pairs, a row of many property columns); the rest of such a line is passed over.
constexpr std::size_t kWholeLineLimit = 1 << 16;

bool isBlank(std::string_view line) noexcept {
    for (const char c : line) {
        if (!isSpace(c)) return false;
    }
    return true;
}

// A line that holds one unsigned integer and nothing else: the atom count that begins a frame.
bool isCountLine(std::string_view line, long long& count) noexcept {
    const std::string_view t = trim(line);
    if (t.empty()) return false;
    for (const char c : t) {
        if (!isDigit(c)) return false;
    }
    count = parseIntegerPrefix(t).value;
    return true;
}

// The line as the host shows it in a message: without its line end, at most 80 characters.
std::string shownLine(std::string_view line) {
    std::string_view t = withoutLineEnd(line);
    if (t.size() > 80) return cat(t.substr(0, 77), "...");
    return std::string(t);
}

// The lines of one structure: those put back first, then the line read ahead for it, then the
// file's.
class StructureLines {
public:
    explicit StructureLines(ReadContext& handle) : handle_(handle) {}

    bool next(std::string& line) {
        if (held_ > 0) {
            line = std::move(ahead_[--held_]);
            return true;
        }
        if (!handle_.pendingLine.empty()) {
            line.swap(handle_.pendingLine);
            handle_.pendingLine.clear();
            return true;
        }
        if (!readLine(handle_.stream, line, kLines)) {
            line.clear();
            return false;
        }
        return true;
    }

    // A whole physical line, however many pieces the line reader cuts it into (up to
    // kWholeLineLimit characters).
    bool nextWhole(std::string& line) {
        if (!next(line)) return false;
        std::string piece;
        while (!line.empty() && line.back() != '\n' && next(piece)) {
            if (line.size() < kWholeLineLimit) line.append(piece, 0, kWholeLineLimit - line.size());
            if (!piece.empty() && piece.back() == '\n' && line.back() != '\n') line.push_back('\n');
        }
        return true;
    }

    // The common frame row that begins the unread input, read where the stream buffers it
    // (a line that is no such row, one held back, one not wholly buffered or one longer than a
    // line piece is left to next). False when there is none; otherwise the label lies in the
    // buffer until consume(length) steps over the line, its line end included.
    bool peekCommonRow(std::string_view& label, Vec3& xyz, std::size_t& length) {
        if (held_ > 0 || !handle_.pendingLine.empty()) return false;
        const std::string_view chunk = handle_.stream.buffered();
        // A line of up to kLines.limit characters and its line feed.
        const std::size_t n = chunk.size() < kLines.limit + 1 ? chunk.size() : kLines.limit + 1;
        const char* const p = scanCommonRow(chunk.data(), chunk.data() + n, label, xyz);
        if (p == nullptr || p == chunk.data() + n || *p != '\n') return false;
        length = static_cast<std::size_t>(p - chunk.data()) + 1;
        return true;
    }
    void consume(std::size_t length) noexcept { handle_.stream.advance(length); }

    // Lines given back are read again, the last given first; at most two.
    void putBack(std::string line) {
        if (held_ < ahead_.size()) ahead_[held_++] = std::move(line);
    }

    // The line that begins the next structure.
    void keepForNext(std::string line) { handle_.pendingLine = std::move(line); }

private:
    ReadContext& handle_;
    std::array<std::string, 2> ahead_;
    std::size_t held_ = 0;
};

// ---- frames with a count line --------------------------------------------------------------

// What the comment line of an extended xyz frame says: the cell, its periodicity and which
// columns of a row hold the species, the atomic number and the position.
struct FrameLayout {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    bool columnsGiven = false;  // Properties= named the columns
    std::size_t columns = 0;    // columns a row holds at least
    std::size_t species = kNone;
    std::size_t number = kNone;
    std::size_t position = kNone;
    std::optional<std::array<Vec3, 3>> lattice;
    bool periodic = true;
    std::string problem;  // why the comment line cannot be followed, when it cannot
};

// One key=value pair of a comment line from position p on; the value may be quoted with "", '',
// [] or {} (a backslash escapes the next character). False at the end of the line.
bool nextPair(std::string_view text, std::size_t& p, std::string_view& key, std::string_view& value) {
    while (p < text.size() && isSpace(text[p])) ++p;
    if (p >= text.size()) return false;
    const std::size_t keyBegin = p;
    while (p < text.size() && !isSpace(text[p]) && text[p] != '=') ++p;
    key = text.substr(keyBegin, p - keyBegin);
    value = {};
    std::size_t q = p;
    while (q < text.size() && isSpace(text[q])) ++q;
    if (q >= text.size() || text[q] != '=') return true;  // a key without a value
    ++q;
    while (q < text.size() && isSpace(text[q])) ++q;
    if (q >= text.size()) {
        p = q;
        return true;
    }
    const char open = text[q];
    const char close = open == '"' ? '"' : open == '\'' ? '\'' : open == '[' ? ']' : open == '{' ? '}' : '\0';
    if (close != '\0') {
        const std::size_t valueBegin = ++q;
        while (q < text.size() && text[q] != close) q += text[q] == '\\' ? 2 : 1;
        if (q > text.size()) q = text.size();
        value = text.substr(valueBegin, q - valueBegin);
        p = q < text.size() ? q + 1 : q;
        return true;
    }
    const std::size_t valueBegin = q;
    while (q < text.size() && !isSpace(text[q])) ++q;
    value = text.substr(valueBegin, q - valueBegin);
    p = q;
    return true;
}

// A whole word that is a finite number.
std::optional<double> finiteNumber(std::string_view word) noexcept {
    const Parsed<double> v = parseDoublePrefix(word);
    if (!v.ok() || v.used != word.size() || !std::isfinite(v.value)) return std::nullopt;
    return v.value;
}

void readLattice(std::string_view value, FrameLayout& layout) {
    std::array<double, 9> v{};
    std::size_t n = 0;
    std::size_t p = 0;
    bool ok = true;
    while (p < value.size()) {
        while (p < value.size() && (isSpace(value[p]) || value[p] == ',')) ++p;
        if (p >= value.size()) break;
        const std::size_t b = p;
        while (p < value.size() && !isSpace(value[p]) && value[p] != ',') ++p;
        const std::optional<double> x = finiteNumber(value.substr(b, p - b));
        if (!x || n == v.size()) {
            ok = false;
            break;
        }
        v[n++] = *x;
    }
    if (!ok || n != v.size()) {
        layout.problem = cat("Lattice=\"", value, "\" does not hold nine numbers");
        return;
    }
    layout.lattice = std::array<Vec3, 3>{Vec3{v[0], v[1], v[2]}, Vec3{v[3], v[4], v[5]}, Vec3{v[6], v[7], v[8]}};
}

// Properties=name:type:columns:...; species:S:1, Z:I:1 and pos:R:3 are the ones read.
void readProperties(std::string_view value, FrameLayout& layout) {
    std::array<std::string_view, 3> part{};
    std::size_t k = 0;
    std::size_t column = 0;
    std::size_t p = 0;
    bool ok = true;
    for (;;) {
        const std::size_t colon = value.find(':', p);
        part[k++] = value.substr(p, colon == std::string_view::npos ? std::string_view::npos : colon - p);
        if (k == 3) {
            const Parsed<long long> width = parseIntegerPrefix(part[2]);
            if (!width.ok() || width.used != part[2].size() || width.value < 1 || width.value > 10000 ||
                part[0].empty() || part[1].size() != 1) {
                ok = false;
                break;
            }
            const auto n = static_cast<std::size_t>(width.value);
            const char type = toUpper(part[1][0]);
            if (part[0] == "species" && type == 'S' && n == 1) layout.species = column;
            if (part[0] == "Z" && type == 'I' && n == 1) layout.number = column;
            if (part[0] == "pos" && type == 'R' && n == 3) layout.position = column;
            column += n;
            k = 0;
        }
        if (colon == std::string_view::npos) break;
        p = colon + 1;
    }
    if (!ok || k != 0 || column > 100000) {
        layout.problem = cat("Properties=", value, " is not a list of name:type:columns");
        return;
    }
    if (layout.position == FrameLayout::kNone || (layout.species == FrameLayout::kNone && layout.number == FrameLayout::kNone)) {
        layout.problem = cat("Properties=", value, " names no species (or Z) and pos:R:3 columns");
        return;
    }
    layout.columnsGiven = true;
    layout.columns = column;
}

FrameLayout readFrameLayout(std::string_view comment) {
    FrameLayout layout;
    std::size_t p = 0;
    std::string_view key;
    std::string_view value;
    while (layout.problem.empty() && nextPair(comment, p, key, value)) {
        if (equalsNoCase(key, "Lattice")) {
            readLattice(value, layout);
        } else if (equalsNoCase(key, "Properties")) {
            readProperties(value, layout);
        } else if (equalsNoCase(key, "pbc")) {
            const auto w = splitWords<3>(value);
            bool any = false;
            for (std::size_t i = 0; i < w.count; ++i) {
                any = any || equalsNoCase(w[i], "T") || equalsNoCase(w[i], "True") || w[i] == "1";
            }
            layout.periodic = any;
        }
    }
    return layout;
}

// A row of a frame whose comment line named the columns. kRowStored, kSkippedLine for a blank
// line, kNotARow otherwise.
int storePropertyRow(ZMatrix& zm, std::string_view line, const FrameLayout& layout) {
    if (isBlank(line)) return kSkippedLine;
    std::string_view species;
    std::string_view number;
    std::array<std::string_view, 3> position{};
    std::size_t column = 0;
    std::size_t p = 0;
    while (column < layout.columns) {
        while (p < line.size() && isSpace(line[p])) ++p;
        if (p >= line.size()) break;
        const std::size_t b = p;
        while (p < line.size() && !isSpace(line[p])) ++p;
        const std::string_view word = line.substr(b, p - b);
        if (column == layout.species) species = word;
        if (column == layout.number) number = word;
        if (column >= layout.position && column - layout.position < 3) position[column - layout.position] = word;
        ++column;
    }
    if (column < layout.columns) return kNotARow;
    for (const std::string_view x : position) {
        if (!finiteNumber(x)) return kNotARow;
    }
    if (species.empty() && parseIntegerPrefix(number).used != number.size()) return kNotARow;
    storeRowWords(zm, kFrameRows, species.empty() ? number : species, position[0], position[1], position[2]);
    return kRowStored;
}

void giveCell(StructureRecord& record, const std::array<Vec3, 3>& axes) {
    UnitCell cell;
    cell.origin = {0, 0, 0};
    cell.axisA = axes[0];
    cell.axisB = axes[1];
    cell.axisC = axes[2];
    cell.extentA = {0, 1};
    cell.extentB = {0, 1};
    cell.extentC = {0, 1};
    record.unitCell = cell;
    const std::optional<SpaceGroupRow> row = findSpaceGroup("P1", axes[0], axes[1], axes[2]);
    record.spaceGroupText = row ? spaceGroupLabel(*row) : std::string{};
    record.symmetryText = std::string("  x, y, z");
}

// A lone integer that is the first row of a Z-matrix with atomic numbers as labels rather than a
// count: the two lines after it are a second and a third Z-matrix row that refer to the rows
// before them.
bool startsNumberedZMatrix(std::string_view first, std::string_view second, std::string_view third) {
    std::string s2(second);
    std::string s3(third);
    for (std::string* s : {&s2, &s3}) {
        for (char& c : *s) {
            if (c == ',') c = ' ';
        }
    }
    const auto w2 = splitWords<4>(s2);
    const auto w3 = splitWords<6>(s3);
    if (w2.count != 3 || w3.count != 5) return false;
    const std::string_view label1 = trim(first);
    const auto row1 = [&](std::string_view ref) { return ref == "1" || ref == label1; };
    const auto row2 = [&](std::string_view ref) { return ref == "2" || ref == w2[0]; };
    return row1(w2[1]) && ((row1(w3[1]) && row2(w3[3])) || (row2(w3[1]) && row1(w3[3])));
}

// Passes over lines, from line on (when it is not empty), up to the next count line, which
// begins the next structure.
void skipToNextFrame(StructureLines& lines, std::string line) {
    long long count = 0;
    while (!line.empty() || lines.next(line)) {
        if (isCountLine(line, count)) {
            lines.keepForNext(std::move(line));
            return;
        }
        line.clear();
    }
}

// A frame: the count line (already read), a comment line and exactly count atom rows; the
// lines after them up to the next count line (a footer, QM9's frequencies, SMILES and InChI)
// belong to no structure.
int readFrame(ReadContext& handle, StructureLines& lines, ZMatrix& zm, std::string countLine, long long count,
              std::string comment, bool haveComment, NameBuffer& name, std::string& message) {
    const int frame = handle.structureCount;
    // The comment gives the title by the rule free-form text has always followed: a comment
    // that is no second Z-matrix row after the count.
    const FrameLayout layout = haveComment ? readFrameLayout(withoutLineEnd(comment)) : FrameLayout{};
    if (haveComment) {
        classifyLine(zm, countLine, kXyzRows);
        if (classifyLine(zm, comment, kXyzRows) < kSkippedLine) takeTitle(comment, name);
        zm.discard();
    }
    // After a failure, a host that reads on goes on with the next frame.
    if (!layout.problem.empty()) {
        message = cat("frame ", frame, ": ", layout.problem);
        skipToNextFrame(lines, {});
        return 1;
    }

    // The rows go into the record as they are read: the common ones straight, the others
    // through zm, which holds at most a block of them and is moved into the record whenever a
    // common row follows, it is full, or the frame ends. The record is built in the order of the
    // rows, as one build of all of them would build it.
    StructureRecord& record = handle.record;
    const std::size_t atomsBefore = record.atomicNumbers.size();
    const std::size_t labelsBefore = record.atomLabels.size();
    // Room for the declared atoms, as far as the input left can hold their rows (a row and its
    // line end take at least 8 bytes): a large structure is not copied as it grows, and a count
    // that is only a claim reserves nothing. Small frames grow as they are read.
    if (count > 4096) {
        const std::int64_t left = bytesLeft(handle);
        const std::int64_t fit = left > 0 ? (left + 1) / 8 : 0;
        reserveAtoms(record, static_cast<std::int64_t>(atomsBefore) + (count < fit ? count : fit));
    }
    constexpr int kBlockRows = 256;
    const auto moveBlock = [&] {
        if (zm.rowCount == 0) return;
        buildCartesian(zm, record);
        zm.discard();
    };
    // On a failure the record keeps no atom of the frame.
    const auto fail = [&] {
        record.atomicNumbers.resize(atomsBefore);
        record.coordinates.resize(atomsBefore);
        record.atomLabels.resize(labelsBefore);
        zm.discard();
        return 1;
    };

    long long rows = 0;  // rows of the frame stored, in the record or in zm
    std::string line;
    std::string original;  // the row as the file has it, for the message
    while (rows < count) {
        if (haveComment && !layout.columnsGiven) {
            std::string_view label;
            Vec3 xyz{};
            std::size_t length = 0;
            if (lines.peekCommonRow(label, xyz, length)) {
                moveBlock();
                addCartesianAtom(record, label, xyz);
                lines.consume(length);
                ++rows;
                continue;
            }
        }
        if (!haveComment || !lines.nextWhole(line)) {
            message = cat("frame ", frame, " declares ", count, " atoms, the file ends after ", rows);
            return fail();
        }
        if (!layout.columnsGiven) {
            std::string_view label;
            Vec3 xyz{};
            if (readCommonRow(line, label, xyz)) {
                moveBlock();
                addCartesianAtom(record, label, xyz);
                ++rows;
                continue;
            }
        }
        original.assign(line);
        const int r = layout.columnsGiven ? storePropertyRow(zm, line, layout)
                                          : classifyLine(zm, line, kFrameRows, rows - zm.rowCount);
        if (r == kRowStored) {
            ++rows;
            if (zm.rowCount >= kBlockRows) moveBlock();
            continue;
        }
        if (r == kSkippedLine) continue;
        message = cat("frame ", frame, " declares ", count, " atoms, but the line after ", rows,
                      " of them is no atom row: \"", shownLine(original), "\"");
        skipToNextFrame(lines, std::move(line));
        return fail();
    }
    skipToNextFrame(lines, {});
    moveBlock();
    if (layout.lattice && layout.periodic) giveCell(record, *layout.lattice);
    return kReadOk;
}

// ---- free-form text: Cartesian lists and Z-matrices ------------------------------------------

// "Variables:" or "Constants:" (either case, the colon optional): the heading of a Z-matrix's
// values.
bool isValuesHeading(std::string_view line) noexcept {
    std::string_view t = trim(line);
    if (!t.empty() && t.back() == ':') t.remove_suffix(1);
    return equalsNoCase(t, "Variables") || equalsNoCase(t, "Constants");
}

// "name value", "name=value" or "name = value": a name that begins with a letter and a number.
bool readVariableLine(std::string_view line, std::string_view& name, std::string_view& value) {
    std::string_view t = trim(line);
    const std::size_t eq = t.find('=');
    if (eq != std::string_view::npos) {
        name = trim(t.substr(0, eq));
        value = trim(t.substr(eq + 1));
        if (splitWords<2>(name).count != 1 || splitWords<2>(value).count != 1) return false;
    } else {
        const auto w = splitWords<3>(t);
        if (w.count != 2) return false;
        name = w[0];
        value = w[1];
    }
    return !name.empty() && isAlpha(name[0]) && finiteNumber(value).has_value();
}

bool beginsValues(std::string_view line) {
    std::string_view name;
    std::string_view value;
    return isValuesHeading(line) || readVariableLine(line, name, value);
}

// The values after a Z-matrix, from their first line (a heading or a variable) on, up to the
// first line that is neither (returned, to begin the next structure; empty at the end of the
// file). Blank lines may separate the variables from the constants.
std::string readValues(ZMatrix& zm, StructureLines& lines, std::string line) {
    for (;;) {
        std::string_view name;
        std::string_view value;
        if (readVariableLine(line, name, value)) {
            addVariable(zm, name, value);
        } else if (!isValuesHeading(line) && !isBlank(line)) {
            return line;
        }
        if (!lines.next(line)) return {};
    }
}

// Cartesian rows, or a Z-matrix and its values; ends at the first line that does not continue
// them, which waits for the next structure.
int readFreeForm(ReadContext& handle, StructureLines& lines, ZMatrix& zm, std::string line, NameBuffer& name,
                 std::string& message) {
    for (;;) {
        if (zm.internalCoordinates == 1 && zm.rowCount > 0 && (isBlank(line) || isValuesHeading(line))) {
            // After Z-matrix rows, a blank line or a heading begins their values; white space at
            // the end of the file ends the Z-matrix.
            std::string after = line;
            bool found = true;
            while (isBlank(after) && (found = lines.next(after))) {
            }
            if (!found) {
                line.clear();
                break;
            }
            if (beginsValues(after)) {
                line = readValues(zm, lines, std::move(after));
                break;
            }
            // Otherwise the blank line ends the rows as any line that is no row does.
            const int n = zm.rowCount;
            if (n >= 4) {
                line = std::move(after);
                break;
            }
            zm.discard();
            line = std::move(after);
            continue;
        }
        if (classifyLine(zm, line, kXyzRows) != kRowStored) {
            const int n = zm.rowCount;
            if (n >= 4 || (n >= 1 && zm.internalCoordinates == 0)) break;  // this line ends the structure
            // No rows, or a Z-matrix start of one to three rows that this line contradicts.
            zm.discard();
            if (n == 2) takeTitle(line, name);
            if (n == 3 && classifyLine(zm, line, kXyzRows) != kRowStored) zm.discard();
        }
        if (!lines.next(line)) {
            line.clear();
            break;
        }
    }
    if (!line.empty()) lines.keepForNext(std::move(line));
    buildCartesian(zm, handle.record);
    if (zm.internalCoordinates == 1) {
        const auto& c = handle.record.coordinates;
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (!std::isfinite(c[i][0]) || !std::isfinite(c[i][1]) || !std::isfinite(c[i][2])) {
                message = cat("the Z-matrix gives atom ", i + 1, " no finite position");
                return 1;
            }
        }
    }
    return kReadOk;
}

}  // namespace

int classifyCoordinateLine(ZMatrix& zm, std::string& line) { return classifyLine(zm, line, RowRules{}); }

bool storeCommonFrameRow(ZMatrix& zm, std::string_view line) { return storeCommonRow(zm, line); }
int classifyFrameRow(ZMatrix& zm, std::string& line) { return classifyLine(zm, line, kFrameRows); }

int readCartesian(ReadContext& handle, NameBuffer& name, std::string& message) {
    StructureLines lines(handle);
    ZMatrix zm;
    zm.numbersMayBeNames = false;  // variable names begin with a letter (readVariableLine)
    std::string line;
    // Blank lines and rows of words that read as no finite number (a footer such as "See
    // information on ...") begin no structure; comment and heading lines are passed over on the
    // way to the first row or count line.
    bool passedOver = false;
    for (;;) {
        if (!lines.next(line)) {
            if (!passedOver) return kNoMoreStructures;
            break;
        }
        if (isBlank(line)) continue;
        std::string probe = line;
        const int r = classifyLine(zm, probe, kXyzRows);
        if (r == kNotARow) continue;
        if (r != kSkippedLine) {
            zm.discard();
            break;
        }
        passedOver = true;
    }
    appendComment(handle.record, "Imported from cartesian file\n");
    if (line.empty()) return kReadOk;  // only comment lines before the end of the file

    long long count = 0;
    if (isCountLine(line, count)) {
        std::string comment;
        std::string first;
        const bool haveComment = lines.nextWhole(comment);
        const bool haveFirst = haveComment && lines.nextWhole(first);
        if (!haveFirst || !startsNumberedZMatrix(line, comment, first)) {
            if (haveFirst) lines.putBack(std::move(first));
            return readFrame(handle, lines, zm, std::move(line), count, std::move(comment), haveComment, name, message);
        }
        lines.putBack(std::move(first));
        lines.putBack(std::move(comment));
    }
    return readFreeForm(handle, lines, zm, std::move(line), name, message);
}

}  // namespace qx
