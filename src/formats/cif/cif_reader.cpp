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

struct CifKeyword {
    std::string_view keyPattern;  // upper case, without the tag's leading "_"
    int itemClass;
    CifValue value;
};

// Searched in order; "@" is either separator of CIF and mmCIF tags ("_" or "."), "?" any one
// character, "*" any remainder. The current dictionary's space-group names, the mmCIF spellings
// of the legacy symmetry tags and the monomer library's component columns are recognised
// besides the legacy names; the Hall-symbol rows come before the legacy space-group-name
// pattern, which would otherwise take them.
constexpr std::array<CifKeyword, 61> kKeywords = {{
    {"ATOM_SITE@FRACT_X", kAtomSite, CifValue::kFractionalX},
    {"ATOM_SITE@FRACT_Y", kAtomSite, CifValue::kFractionalY},
    {"ATOM_SITE@FRACT_Z", kAtomSite, CifValue::kFractionalZ},
    {"ATOM_SITE@CARTN_X", kAtomSite, CifValue::kCartesianX},
    {"ATOM_SITE@CARTN_Y", kAtomSite, CifValue::kCartesianY},
    {"ATOM_SITE@CARTN_Z", kAtomSite, CifValue::kCartesianZ},
    {"CHEM_COMP_ATOM@MODEL_CARTN_X", kAtomSite, CifValue::kCartesianX},
    {"CHEM_COMP_ATOM@MODEL_CARTN_Y", kAtomSite, CifValue::kCartesianY},
    {"CHEM_COMP_ATOM@MODEL_CARTN_Z", kAtomSite, CifValue::kCartesianZ},
    {"CHEM_COMP_ATOM@TYPE_SYMBOL", kAtomSite, CifValue::kTypeSymbol},
    {"ATOM_SITE@TYPE_SYMBOL", kAtomSite, CifValue::kTypeSymbol},
    {"ATOM_SITE_LABEL", kAtomSite, CifValue::kAtomLabel},
    {"ATOM_SITE@LABEL_ATOM_ID", kAtomSite, CifValue::kAtomLabel},
    {"ATOM_SITE@LABEL_COMP_ID", kAtomSite, CifValue::kResidue},
    {"ATOM_SITE@LABEL_ASYM_ID", kAtomSite, CifValue::kChain},
    {"ATOM_SITE@LABEL_SEQ_ID", kAtomSite, CifValue::kSequence},
    {"CHEM_COMP_ATOM@COMP_ID", kAtomSite, CifValue::kResidue},
    {"CHEM_COMP_ATOM@ATOM_ID", kAtomSite, CifValue::kAtomLabel},
    {"PUBL_CONTACT_AUTHOR*", kPlainItem, CifValue::kNote},
    {"PUBL_SECTION_RE*", kPlainItem, CifValue::kNote},
    {"CELL@LENGTH_A", kPlainItem, CifValue::kCellA},
    {"CELL@LENGTH_B", kPlainItem, CifValue::kCellB},
    {"CELL@LENGTH_C", kPlainItem, CifValue::kCellC},
    {"CELL@ANGLE_ALPHA", kPlainItem, CifValue::kCellAlpha},
    {"CELL@ANGLE_BETA", kPlainItem, CifValue::kCellBeta},
    {"CELL@ANGLE_GAMMA", kPlainItem, CifValue::kCellGamma},
    {"SYMMETRY@SPACE_GROUP_NAME_HALL", kPlainItem, CifValue::kHallSymbol},
    {"SPACE_GROUP@NAME_HALL", kPlainItem, CifValue::kHallSymbol},
    {"SYMMETRY@SPACE_GROUP_NAME*", kPlainItem, CifValue::kSpaceGroupName},
    {"SYMMETRY_INT_TABLES_NUMBER", kPlainItem, CifValue::kGroupNumber},
    {"SYMMETRY_EQUIV_POS_AS_XYZ", kSymmetryOperator, CifValue::kSymmetryOperator},
    {"ATOM_SITE.B_ISO_OR_EQUIV", kPlainItem, CifValue::kIsotropicDisplacement},
    {"ATOM_SITE_U_ISO_OR_EQUIV", kPlainItem, CifValue::kIsotropicDisplacement},
    {"ATOM_SITE_ANISO_U_11", kPlainItem, CifValue::kAnisoU11},
    {"ATOM_SITE_ANISO_U_12", kPlainItem, CifValue::kAnisoU12},
    {"ATOM_SITE_ANISO_U_13", kPlainItem, CifValue::kAnisoU13},
    {"ATOM_SITE_ANISO_U_22", kPlainItem, CifValue::kAnisoU22},
    {"ATOM_SITE_ANISO_U_23", kPlainItem, CifValue::kAnisoU23},
    {"ATOM_SITE_ANISO_U_33", kPlainItem, CifValue::kAnisoU33},
    {"AUDIT_*", kPlainItem, CifValue::kNote},
    {"CITATION@TITLE", kPlainItem, CifValue::kNote},
    {"CITATION@JOURNAL_ABBREV", kPlainItem, CifValue::kNote},
    {"CITATION@JOURNAL_VOLUME", kPlainItem, CifValue::kNote},
    {"CITATION@PAGE_FIRST", kPlainItem, CifValue::kNote},
    {"CITATION@YEAR", kPlainItem, CifValue::kNote},
    {"CHEM_COMP@ID", kPlainItem, CifValue::kNote},
    {"CHEM_COMP@NAME", kPlainItem, CifValue::kNote},
    {"CHEM_COMP@FORMULA", kPlainItem, CifValue::kNote},
    {"CHEM_COMP@PDBX_SYNONYMS", kPlainItem, CifValue::kNote},
    {"CHEM_COMP_BOND@ATOM_ID_1", kBond, CifValue::kBondAtom1},
    {"CHEM_COMP_BOND@ATOM_ID_2", kBond, CifValue::kBondAtom2},
    {"CHEM_COMP_BOND@VALUE_ORDER", kBond, CifValue::kBondOrder},
    // the current dictionary and mmCIF spellings
    {"SPACE_GROUP_SYMOP@OPERATION_XYZ", kSymmetryOperator, CifValue::kSymmetryOperator},
    {"SYMMETRY_EQUIV.POS_AS_XYZ", kSymmetryOperator, CifValue::kSymmetryOperator},
    {"SPACE_GROUP@NAME_H-M_ALT", kPlainItem, CifValue::kSpaceGroupName},
    {"SPACE_GROUP@IT_NUMBER", kPlainItem, CifValue::kGroupNumber},
    {"SYMMETRY.INT_TABLES_NUMBER", kPlainItem, CifValue::kGroupNumber},
    // the monomer library's component columns
    {"CHEM_COMP_BOND@TYPE", kBond, CifValue::kBondOrder},
    {"CHEM_COMP_ATOM@X", kAtomSite, CifValue::kCartesianX},
    {"CHEM_COMP_ATOM@Y", kAtomSite, CifValue::kCartesianY},
    {"CHEM_COMP_ATOM@Z", kAtomSite, CifValue::kCartesianZ},
}};

bool isCoordinate(CifValue value) noexcept { return value >= CifValue::kCartesianX && value <= CifValue::kFractionalZ; }
bool isFractional(CifValue value) noexcept { return value >= CifValue::kFractionalX && value <= CifValue::kFractionalZ; }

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
    std::array<CifValue, kMaxColumns> columnTypes{};  // kNone when value-initialised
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

    [[nodiscard]] CifValue typeOfColumn(std::size_t i) const noexcept { return i < kMaxColumns ? columnTypes[i] : CifValue::kNone; }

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
        const CifValue value = k != nullptr ? k->value : CifValue::kNone;
        if (columnIndex < kMaxColumns) columnTypes[columnIndex] = value;
        if (k != nullptr) {
            if (isCoordinate(value)) {
                if (coordinateLoopState == CoordinateLoop::open) {
                    coordinateLoopState = CoordinateLoop::reading;
                } else if (value == CifValue::kCartesianX || value == CifValue::kFractionalX) {
                    printDebug(cat("DEBUG: Warning! coordinates allready read! re-reading? <", structureName(), ">\n"));
                }
                if (isFractional(value)) fractional = true;
                loopClass = kAtomSite;
            } else if (k->itemClass > loopClass) {
                loopClass = k->itemClass;
                if (loopClass == kBond) bond = CurrentBond{};
            }
            if (value == CifValue::kNote && parserState == kOutside) {
                appendComment(record, std::string_view(tag).substr(1));
                appendComment(record, " : ");
            }
        }
        ++columnIndex;
        if (parserState == kOutside) parserState = kPendingItem;
    }

    void processValue(std::string_view value) {
        const CifValue type = typeOfColumn(columnIndex);
        const Parsed<double> number = parseDoublePrefix(value);
        switch (type) {
            case CifValue::kNote:
                appendComment(record, value);
                if (value.empty() || value.back() != '\n') appendComment(record, "\n");
                break;
            case CifValue::kCartesianX:
            case CifValue::kFractionalX:
                atom.x = 0.5 * atomOrdinal;
                if (number.ok()) atom.x = number.value;
                break;
            case CifValue::kCartesianY:
            case CifValue::kFractionalY:
                atom.y = portable::cos(0.2 * atomOrdinal);
                if (number.ok()) atom.y = number.value;
                break;
            case CifValue::kCartesianZ:
            case CifValue::kFractionalZ:
                atom.z = portable::sin(0.2 * atomOrdinal);
                if (number.ok()) atom.z = number.value;
                zSeen = true;
                break;
            case CifValue::kTypeSymbol:
                if (const int z = elementNumber(value); z > 0) atom.atomicNumber = z;
                break;
            case CifValue::kCellA: if (number.ok()) cellA = number.value; cellSeen = true; break;
            case CifValue::kCellB: if (number.ok()) cellB = number.value; break;
            case CifValue::kCellC: if (number.ok()) cellC = number.value; break;
            case CifValue::kCellAlpha: if (number.ok()) alpha = number.value; break;
            case CifValue::kCellBeta: if (number.ok()) beta = number.value; break;
            case CifValue::kCellGamma: if (number.ok()) gamma = number.value; break;
            case CifValue::kSpaceGroupName:
                spaceGroupName.assign(prefix(value, 63));
                nameItem = spaceGroupName;
                numberLast = false;
                break;
            case CifValue::kGroupNumber:
                spaceGroupName.assign(prefix(value, 63));
                numberItem = spaceGroupName;
                numberLast = true;
                break;
            case CifValue::kHallSymbol:
                hallItem.assign(prefix(value, 63));
                break;
            case CifValue::kSymmetryOperator:
                operators.emplace_back(value);  // every one: their count is bounded by the file's size
                break;
            case CifValue::kIsotropicDisplacement:
                if (coordinateLoopState != CoordinateLoop::reading) {
                    printDebug("DEBUG: B00 must be defined when atom coordinates are\n");
                }
                break;
            case CifValue::kBondAtom1: bond.first = labels.find(record, value); break;
            case CifValue::kBondAtom2: bond.second = labels.find(record, value); break;
            case CifValue::kBondOrder: {
                const char c = value.empty() ? '\0' : toUpper(value[0]);
                bond.order = c == 'S' ? 1 : c == 'D' ? 2 : c == 'T' ? 3 : c == 'A' ? 5 : -1;
                break;
            }
            case CifValue::kResidue: atom.residue.assign(prefix(value, 9)); break;
            case CifValue::kChain: atom.chain = value.empty() ? ' ' : value[0]; break;
            case CifValue::kSequence:
                if (const auto n = parseIntegerPrefix(value); n.ok()) atom.sequence = parseInt(value);
                break;
            case CifValue::kAtomLabel:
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
                columnTypes.fill(CifValue::kNone);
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

CifValue cifValueType(std::string_view tag) {
    const CifKeyword* k = findKeyword(tag);
    return k != nullptr ? k->value : CifValue::kNone;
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
