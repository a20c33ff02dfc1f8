#include "formats/cif/cif_reader.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <vector>

#include "geometry/space_group_symmetry.hpp"
#include "geometry/space_groups.hpp"
#include "formats/read_context.hpp"
#include "structure/log.hpp"
#include "text/numbers.hpp"
#include "geometry/portable_math.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

// ---- keyword table -------------------------------------------------------------------------

enum CifItemClass : int { kPlainItem = 0, kAtomSite = 1, kBond = 2, kSymmetryOperator = 3 };

// Value types beyond the classic ones: a Hall symbol, which gives the operators of a block
// that lists none and otherwise names a group only when nothing else does, and the two
// space-group items kept apart so that one that matches no row can give way to the other.
constexpr int kValueHallSymbol = 29;
constexpr int kValueGroupNumber = 30;

struct CifKeyword {
    std::string_view keyPattern;  // upper case, without the tag's leading "_"
    int itemClass;
    int valueType;
};

// Searched in order; "@" is either separator of CIF and mmCIF tags ("_" or "."), "?" any one
// character, "*" any remainder. The current dictionary's space-group names, the mmCIF spellings
// of the legacy symmetry tags and the monomer library's component columns are recognised
// besides the legacy names; the Hall-symbol rows come before the legacy space-group-name
// pattern, which would otherwise take them.
constexpr std::array<CifKeyword, 61> kKeywords = {{
    {"ATOM_SITE@FRACT_X", kAtomSite, 4},
    {"ATOM_SITE@FRACT_Y", kAtomSite, 5},
    {"ATOM_SITE@FRACT_Z", kAtomSite, 6},
    {"ATOM_SITE@CARTN_X", kAtomSite, 1},
    {"ATOM_SITE@CARTN_Y", kAtomSite, 2},
    {"ATOM_SITE@CARTN_Z", kAtomSite, 3},
    {"CHEM_COMP_ATOM@MODEL_CARTN_X", kAtomSite, 1},
    {"CHEM_COMP_ATOM@MODEL_CARTN_Y", kAtomSite, 2},
    {"CHEM_COMP_ATOM@MODEL_CARTN_Z", kAtomSite, 3},
    {"CHEM_COMP_ATOM@TYPE_SYMBOL", kAtomSite, 7},
    {"ATOM_SITE@TYPE_SYMBOL", kAtomSite, 7},
    {"ATOM_SITE_LABEL", kAtomSite, 99},
    {"ATOM_SITE@LABEL_ATOM_ID", kAtomSite, 99},
    {"ATOM_SITE@LABEL_COMP_ID", kAtomSite, 26},
    {"ATOM_SITE@LABEL_ASYM_ID", kAtomSite, 27},
    {"ATOM_SITE@LABEL_SEQ_ID", kAtomSite, 28},
    {"CHEM_COMP_ATOM@COMP_ID", kAtomSite, 26},
    {"CHEM_COMP_ATOM@ATOM_ID", kAtomSite, 99},
    {"PUBL_CONTACT_AUTHOR*", kPlainItem, -1},
    {"PUBL_SECTION_RE*", kPlainItem, -1},
    {"CELL@LENGTH_A", kPlainItem, 8},
    {"CELL@LENGTH_B", kPlainItem, 9},
    {"CELL@LENGTH_C", kPlainItem, 10},
    {"CELL@ANGLE_ALPHA", kPlainItem, 11},
    {"CELL@ANGLE_BETA", kPlainItem, 12},
    {"CELL@ANGLE_GAMMA", kPlainItem, 13},
    {"SYMMETRY@SPACE_GROUP_NAME_HALL", kPlainItem, kValueHallSymbol},
    {"SPACE_GROUP@NAME_HALL", kPlainItem, kValueHallSymbol},
    {"SYMMETRY@SPACE_GROUP_NAME*", kPlainItem, 14},
    {"SYMMETRY_INT_TABLES_NUMBER", kPlainItem, kValueGroupNumber},
    {"SYMMETRY_EQUIV_POS_AS_XYZ", kSymmetryOperator, 15},
    {"ATOM_SITE.B_ISO_OR_EQUIV", kPlainItem, 16},
    {"ATOM_SITE_U_ISO_OR_EQUIV", kPlainItem, 16},
    {"ATOM_SITE_ANISO_U_11", kPlainItem, 17},
    {"ATOM_SITE_ANISO_U_12", kPlainItem, 18},
    {"ATOM_SITE_ANISO_U_13", kPlainItem, 19},
    {"ATOM_SITE_ANISO_U_22", kPlainItem, 20},
    {"ATOM_SITE_ANISO_U_23", kPlainItem, 21},
    {"ATOM_SITE_ANISO_U_33", kPlainItem, 22},
    {"AUDIT_*", kPlainItem, -1},
    {"CITATION@TITLE", kPlainItem, -1},
    {"CITATION@JOURNAL_ABBREV", kPlainItem, -1},
    {"CITATION@JOURNAL_VOLUME", kPlainItem, -1},
    {"CITATION@PAGE_FIRST", kPlainItem, -1},
    {"CITATION@YEAR", kPlainItem, -1},
    {"CHEM_COMP@ID", kPlainItem, -1},
    {"CHEM_COMP@NAME", kPlainItem, -1},
    {"CHEM_COMP@FORMULA", kPlainItem, -1},
    {"CHEM_COMP@PDBX_SYNONYMS", kPlainItem, -1},
    {"CHEM_COMP_BOND@ATOM_ID_1", kBond, 23},
    {"CHEM_COMP_BOND@ATOM_ID_2", kBond, 24},
    {"CHEM_COMP_BOND@VALUE_ORDER", kBond, 25},
    // the current dictionary and mmCIF spellings
    {"SPACE_GROUP_SYMOP@OPERATION_XYZ", kSymmetryOperator, 15},
    {"SYMMETRY_EQUIV.POS_AS_XYZ", kSymmetryOperator, 15},
    {"SPACE_GROUP@NAME_H-M_ALT", kPlainItem, 14},
    {"SPACE_GROUP@IT_NUMBER", kPlainItem, kValueGroupNumber},
    {"SYMMETRY.INT_TABLES_NUMBER", kPlainItem, kValueGroupNumber},
    // the monomer library's component columns
    {"CHEM_COMP_BOND@TYPE", kBond, 25},
    {"CHEM_COMP_ATOM@X", kAtomSite, 1},
    {"CHEM_COMP_ATOM@Y", kAtomSite, 2},
    {"CHEM_COMP_ATOM@Z", kAtomSite, 3},
}};

bool patternMatches(std::string_view pattern, std::string_view tag) noexcept {
    std::size_t i = 0;
    for (; i < pattern.size(); ++i) {
        const char p = pattern[i];
        if (p == '*') return true;
        if (i >= tag.size()) return false;
        const char c = tag[i];
        if (p == '?') continue;
        if (p == '@') {
            if (c != '_' && c != '.') return false;
            continue;
        }
        if (p != c) return false;
    }
    return i == tag.size();
}

const CifKeyword* findKeyword(std::string_view tag) {
    std::array<char, 79> upper{};
    const std::size_t n = tag.size() < upper.size() ? tag.size() : upper.size();
    for (std::size_t i = 0; i < n; ++i) upper[i] = toUpper(tag[i]);
    std::string_view key(upper.data(), n);
    if (!key.empty() && key[0] == '_') key.remove_prefix(1);
    for (const CifKeyword& k : kKeywords) {
        if (patternMatches(k.keyPattern, key)) return &k;
    }
    return nullptr;
}

// ---- reader state --------------------------------------------------------------------------

enum ParserState : int { kOutside = 0, kLoopHeader = 1, kLoopBody = 2, kPendingItem = -1 };
enum class CoordinateLoop { open, reading, closed };

constexpr std::size_t kMaxColumns = 64;

struct CurrentAtom {
    int atomicNumber = 0;
    double x = 0, y = 0, z = 0;
    std::string label;             // up to 79 characters
    std::string residue = "UNK";   // up to 9 characters
    char chain = ' ';
    int sequence = 0;
};

struct CurrentBond {
    int first = -1;
    int second = -1;
    int order = -1;
};

// The first atom of each label, kept up to date with the record as atoms are added, so that a
// bond loop of a large component never scans the atoms per value.
struct LabelIndex {
    std::unordered_map<std::string, int> first;
    std::size_t indexed = 0;

    int find(const StructureRecord& record, std::string_view text) {
        for (; indexed < record.atomLabels.size(); ++indexed) {
            first.try_emplace(std::string(record.atomLabels[indexed].view()), static_cast<int>(indexed));
        }
        const auto it = first.find(std::string(text));
        return it == first.end() ? -1 : it->second;
    }
};

// The place of each bond by its pair of atoms, for the same reason.
struct BondIndex {
    std::unordered_map<std::uint64_t, std::size_t> place;
};

std::uint64_t pairKey(int first, int second) noexcept {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(first)) << 32) | static_cast<std::uint32_t>(second);
}

void addBondIndexed(StructureRecord& record, BondIndex& index, int first, int second, int order) {
    if (first < 0 || second < 0 || order <= 0) return;
    if (first >= record.atomCount() || second >= record.atomCount()) return;
    if (second < first) std::swap(first, second);
    const auto [it, inserted] = index.place.try_emplace(pairKey(first, second), record.bonds.size());
    if (!inserted) {
        record.bonds[it->second].order = order;
        return;
    }
    record.bonds.push_back({first, second, order});
}

void printDebug(const std::string& text) { writeConsole(text); }

// The element a label names: leading digits skipped, then up to three letters.
int elementFromLabel(std::string_view label) {
    std::size_t i = 0;
    while (i < label.size() && isDigit(label[i])) ++i;
    const std::size_t b = i;
    while (i < label.size() && i - b < 3 && isAlpha(label[i])) ++i;
    return elementNumber(label.substr(b, i - b));
}

std::string_view prefix(std::string_view text, std::size_t n) { return text.substr(0, text.size() < n ? text.size() : n); }

struct CifReader {
    ReadContext& handle;
    NameBuffer& name;
    StructureRecord& record;
    CifTokenizer tokenizer;
    std::string token;

    ParserState parserState = kOutside;
    std::array<int, kMaxColumns> columnTypes{};
    std::size_t columnIndex = 0;
    std::size_t columnCount = 0;
    int loopClass = kPlainItem;
    CoordinateLoop coordinateLoopState = CoordinateLoop::open;
    int blockCount = 0;
    bool zSeen = false;
    bool fractional = false;
    bool cellSeen = false;
    int atomOrdinal = 0;

    CurrentAtom atom;
    CurrentBond bond;
    // Lengths default to 1 and angles to 90 degrees (the dictionary's default): a block that
    // declares fractional coordinates without its cell keeps them as they are.
    double cellA = 1, cellB = 1, cellC = 1, alpha = 90, beta = 90, gamma = 90;
    std::string spaceGroupName;  // up to 63 characters, the later of the name and number items
    std::string nameItem;        // the last Hermann-Mauguin name, number and Hall symbol
    std::string numberItem;
    std::string hallItem;
    bool numberLast = false;
    std::vector<std::string> operators;

    LabelIndex labels;
    BondIndex bondPlaces;

    CifReader(ReadContext& h, NameBuffer& n) : handle(h), name(n), record(h.record) {}

    [[nodiscard]] int typeOfColumn(std::size_t i) const noexcept { return i < kMaxColumns ? columnTypes[i] : 0; }

    std::string structureName() const { return std::string(name.view()); }

    void beginAtom() {
        atom = CurrentAtom{};
        ++atomOrdinal;
    }

    void emitAtom(const CurrentAtom& a, bool withResidue) {
        std::string label = a.label;
        if (withResidue && !a.label.empty() && a.sequence >= 1 && a.residue != "UNK") {
            label.clear();
            if (a.chain != ' ' && a.chain != 'A') {
                label.push_back(a.chain);
                label.push_back(':');
            }
            label.append(a.residue);
            putInt(label, a.sequence);
            label.push_back(':');
            label.append(a.label);
        }
        addAtom(record, a.atomicNumber, a.x, a.y, a.z, label);
    }

    void declare(const std::string& tag) {
        if (parserState == kOutside) columnIndex = 0;
        // columnTypes has room for 64 columns: the columns beyond are ignored altogether.
        const CifKeyword* k = columnIndex < kMaxColumns ? findKeyword(tag) : nullptr;
        const int valueType = k != nullptr ? k->valueType : 0;
        if (columnIndex < kMaxColumns) columnTypes[columnIndex] = valueType;
        if (k != nullptr) {
            if (valueType >= 1 && valueType <= 6) {
                if (coordinateLoopState == CoordinateLoop::open) {
                    coordinateLoopState = CoordinateLoop::reading;
                } else if (valueType == 1 || valueType == 4) {
                    printDebug(cat("DEBUG: Warning! coordinates allready read! re-reading? <", structureName(), ">\n"));
                }
                if (valueType >= 4) fractional = true;
                loopClass = kAtomSite;
            } else if (k->itemClass > loopClass) {
                loopClass = k->itemClass;
                if (loopClass == kBond) bond = CurrentBond{};
            }
            if (valueType == -1 && parserState == kOutside) {
                appendComment(record, std::string_view(tag).substr(1));
                appendComment(record, " : ");
            }
        }
        ++columnIndex;
        if (parserState == kOutside) parserState = kPendingItem;
    }

    void processValue(std::string_view value) {
        const int type = typeOfColumn(columnIndex);
        const Parsed<double> number = parseDoublePrefix(value);
        switch (type) {
            case -1:
                appendComment(record, value);
                if (value.empty() || value.back() != '\n') appendComment(record, "\n");
                break;
            case 1:
            case 4:
                atom.x = 0.5 * atomOrdinal;
                if (number.ok()) atom.x = number.value;
                break;
            case 2:
            case 5:
                atom.y = portable::cos(0.2 * atomOrdinal);
                if (number.ok()) atom.y = number.value;
                break;
            case 3:
            case 6:
                atom.z = portable::sin(0.2 * atomOrdinal);
                if (number.ok()) atom.z = number.value;
                zSeen = true;
                break;
            case 7:
                if (const int z = elementNumber(value); z > 0) atom.atomicNumber = z;
                break;
            case 8: if (number.ok()) cellA = number.value; cellSeen = true; break;
            case 9: if (number.ok()) cellB = number.value; break;
            case 10: if (number.ok()) cellC = number.value; break;
            case 11: if (number.ok()) alpha = number.value; break;
            case 12: if (number.ok()) beta = number.value; break;
            case 13: if (number.ok()) gamma = number.value; break;
            case 14:
                spaceGroupName.assign(prefix(value, 63));
                nameItem = spaceGroupName;
                numberLast = false;
                break;
            case kValueGroupNumber:
                spaceGroupName.assign(prefix(value, 63));
                numberItem = spaceGroupName;
                numberLast = true;
                break;
            case kValueHallSymbol:
                hallItem.assign(prefix(value, 63));
                break;
            case 15:
                operators.emplace_back(value);  // every one: their count is bounded by the file's size
                break;
            case 16:
                if (coordinateLoopState != CoordinateLoop::reading) {
                    printDebug("DEBUG: B00 must be defined when atom coordinates are\n");
                }
                break;
            case 23: bond.first = labels.find(record, value); break;
            case 24: bond.second = labels.find(record, value); break;
            case 25: {
                const char c = value.empty() ? '\0' : toUpper(value[0]);
                bond.order = c == 'S' ? 1 : c == 'D' ? 2 : c == 'T' ? 3 : c == 'A' ? 5 : -1;
                break;
            }
            case 26: atom.residue.assign(prefix(value, 9)); break;
            case 27: atom.chain = value.empty() ? ' ' : value[0]; break;
            case 28:
                if (const auto n = parseIntegerPrefix(value); n.ok()) atom.sequence = parseInt(value);
                break;
            case 99:
                atom.label.assign(prefix(value, 79));
                if (atom.atomicNumber < 1) {
                    if (const int z = elementFromLabel(atom.label); z > 0) atom.atomicNumber = z;
                }
                break;
            default:
                break;
        }
        // end of a row
        ++columnIndex;
        if (columnIndex == columnCount) {
            if (coordinateLoopState == CoordinateLoop::reading && loopClass == kAtomSite) {
                if (parserState != kPendingItem) emitAtom(atom, true);
            } else if (loopClass == kBond) {
                addBondIndexed(record, bondPlaces, bond.first, bond.second, bond.order);
            }
            columnIndex = 0;
        }
        if (parserState == kPendingItem) parserState = kOutside;
    }

    // A block that ended without an atom: nothing to hand over from it.
    [[nodiscard]] bool blockHasNoAtom() const noexcept { return atomOrdinal == 0 && (!zSeen || blockCount == 0); }

    // Returns true when the header ends the structure.
    bool openBlock(std::string_view upper) {
        const std::string_view n = upper.substr(5);
        if (n == "GLOBAL" || n == "GENERAL") {
            coordinateLoopState = CoordinateLoop::open;
        } else {
            ++blockCount;
            if (blockCount > 1) {
                // A block that gave no atom (metadata, a publication block) is passed over like a
                // global block, so that the structures after it are not lost.
                if (!blockHasNoAtom()) return true;
                blockCount = 1;
            }
            name.set(n);
            coordinateLoopState = CoordinateLoop::open;
            zSeen = false;
        }
        spaceGroupName.clear();
        nameItem.clear();
        numberItem.clear();
        hallItem.clear();
        fractional = false;
        cellSeen = false;
        columnIndex = 0;
        atomOrdinal = 0;
        return false;
    }

    std::optional<SpaceGroupRow> chooseSpaceGroup(const Vec3& a, const Vec3& b, const Vec3& c) const {
        // The later of the name and number items first, as the block wrote them; when it names
        // no row, the other one; a Hall symbol, read as one, only when neither was given.
        std::vector<std::string_view> names;
        if (!spaceGroupName.empty()) names.push_back(spaceGroupName);
        const std::string& other = numberLast ? nameItem : numberItem;
        if (!other.empty() && other != spaceGroupName) names.push_back(other);
        if (names.empty() && !hallItem.empty()) {
            if (auto row = findSpaceGroupByHall(hallItem)) return row;
        }
        for (const std::string_view n : names) {
            if (auto row = findSpaceGroup(n, a, b, c)) return row;
        }
        return findSpaceGroup("P1<unknown>", a, b, c);
    }

    void finishCell() {
        Vec3 a{}, b{}, c{};
        if (fractional || cellSeen) cellVectors(cellA, cellB, cellC, alpha, beta, gamma, a, b, c);
        if (fractional) {
            for (Vec3& p : record.coordinates) {
                const Vec3 f = p;
                for (std::size_t k = 0; k < 3; ++k) p[k] = f[0] * a[k] + f[1] * b[k] + f[2] * c[k];
            }
        }
        if (!cellSeen) return;
        // A block that lists no operators gets those of the setting its symbols name.
        const auto derived = operators.empty() ? symmetryFromSymbols(hallItem, nameItem, numberItem, a, b, c)
                                               : std::nullopt;
        const auto row = derived ? std::optional<SpaceGroupRow>(derived->row) : chooseSpaceGroup(a, b, c);
        UnitCell cell;
        cell.origin = {0, 0, 0};
        cell.axisA = a;
        cell.axisB = b;
        cell.axisC = c;
        cell.extentA = {0, 1};
        cell.extentB = {0, 1};
        cell.extentC = {0, 1};
        record.unitCell = cell;
        if (row) {
            record.spaceGroupText = spaceGroupLabel(*row);
        } else {
            // Not even the row of unknown symmetry fits a cell with a vector of no length: the
            // cell still goes to the host, with an empty space group.
            record.spaceGroupText = std::string{};
            logMessage(cat("CIF block ", structureName(), ": no space-group setting fits the cell; the space group is left empty\n"));
        }
        if (!operators.empty()) {
            std::string text;
            for (std::size_t i = 0; i < operators.size(); ++i) {
                if (i != 0) text.push_back('\n');
                text.append("  ");
                text.append(operators[i]);
            }
            record.symmetryText = std::move(text);
        } else if (derived) {
            record.symmetryText = derived->operators;
        }
    }

    int run() {
        tokenizer.stream = &handle.stream;
        tokenizer.line = handle.pendingLine;
        tokenizer.position = 0;
        handle.pendingLine.clear();

        int kind = nextCifToken(tokenizer, token);
        if (kind == kCifEnd) return kNoMoreStructures;

        bool endedAtBlock = false;
        for (; kind != kCifEnd; kind = nextCifToken(tokenizer, token)) {
            if (kind == kCifBlankLine) {
                parserState = kOutside;
                continue;
            }
            if (parserState == kLoopBody && columnIndex == 0 && kind == kCifTag) parserState = kOutside;
            const bool atRowBoundary = parserState == kOutside || (parserState == kLoopBody && columnIndex == 0);
            if (atRowBoundary && startsWithNoCase(token, "DATA_")) {
                std::string upper = token;
                for (char& ch : upper) ch = toUpper(ch);
                if (openBlock(upper)) {
                    endedAtBlock = true;
                    break;
                }
                continue;
            }
            if (atRowBoundary && equalsNoCase(token, "LOOP_")) {
                parserState = kLoopHeader;
                columnIndex = 0;
                columnTypes.fill(0);
                loopClass = kPlainItem;
                if (coordinateLoopState == CoordinateLoop::reading) coordinateLoopState = CoordinateLoop::closed;
                continue;
            }
            if (kind == kCifTag && (parserState == kOutside || parserState == kLoopHeader)) {
                declare(token);
                continue;
            }
            switch (parserState) {
                case kLoopHeader:
                    columnCount = columnIndex;
                    columnIndex = 0;
                    parserState = kLoopBody;
                    if (coordinateLoopState == CoordinateLoop::reading) beginAtom();
                    break;
                case kPendingItem:
                    columnCount = 1;
                    columnIndex = 0;
                    break;
                case kLoopBody:
                    if (columnIndex == 0 && coordinateLoopState == CoordinateLoop::reading) beginAtom();
                    break;
                case kOutside:
                    printDebug(cat("DEBUG: problem handling line '", tokenizer.line, "' (word: [", token, "]) <",
                                   structureName(), ">\n"));
                    continue;
            }
            processValue(token);
        }

        if (atomOrdinal == 0) {
            if (blockHasNoAtom()) return kNoMoreStructures;
            emitAtom(atom, false);  // the single items make one atom, its label as read
        }
        finishCell();
        // The next call starts at the header that ended this block; whatever came before the
        // header on its line belonged to this block and is not read twice.
        if (endedAtBlock) handle.pendingLine = tokenizer.line.substr(tokenizer.tokenStart);
        return kReadOk;
    }
};

}  // namespace

int cifValueType(std::string_view tag) {
    const CifKeyword* k = findKeyword(tag);
    return k != nullptr ? k->valueType : 0;
}

void addBond(StructureRecord& record, int first, int second, int order) {
    if (first < 0 || second < 0 || order <= 0) return;
    if (first >= record.atomCount() || second >= record.atomCount()) return;
    if (second < first) std::swap(first, second);
    for (Bond& b : record.bonds) {
        if (b.first == first && b.second == second) {
            b.order = order;
            return;
        }
    }
    record.bonds.push_back({first, second, order});
}

int findAtomByLabel(const StructureRecord& record, std::string_view text) {
    for (std::size_t i = 0; i < record.atomLabels.size(); ++i) {
        if (record.atomLabels[i].view() == text) return static_cast<int>(i);
    }
    return -1;
}

int readCif(ReadContext& handle, NameBuffer& name, std::string& message) {
    message.clear();
    appendComment(handle.record, host_text::kCifNote);
    CifReader reader(handle, name);
    return reader.run();
}

}  // namespace qx
