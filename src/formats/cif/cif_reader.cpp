#include "formats/cif/cif_reader.hpp"

#include "formats/cif/cif_token_scan.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <unordered_map>
#include <utility>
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
constexpr std::array<CifKeyword, 77> kKeywords = {{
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
    // the frame of mmCIF atoms
    {"ATOM_SITES@FRACT_TRANSF_MATRIX[1][1]", kPlainItem, CifValue::kFractMatrix11},
    {"ATOM_SITES@FRACT_TRANSF_MATRIX[1][2]", kPlainItem, CifValue::kFractMatrix12},
    {"ATOM_SITES@FRACT_TRANSF_MATRIX[1][3]", kPlainItem, CifValue::kFractMatrix13},
    {"ATOM_SITES@FRACT_TRANSF_MATRIX[2][1]", kPlainItem, CifValue::kFractMatrix21},
    {"ATOM_SITES@FRACT_TRANSF_MATRIX[2][2]", kPlainItem, CifValue::kFractMatrix22},
    {"ATOM_SITES@FRACT_TRANSF_MATRIX[2][3]", kPlainItem, CifValue::kFractMatrix23},
    {"ATOM_SITES@FRACT_TRANSF_MATRIX[3][1]", kPlainItem, CifValue::kFractMatrix31},
    {"ATOM_SITES@FRACT_TRANSF_MATRIX[3][2]", kPlainItem, CifValue::kFractMatrix32},
    {"ATOM_SITES@FRACT_TRANSF_MATRIX[3][3]", kPlainItem, CifValue::kFractMatrix33},
    {"ATOM_SITES@FRACT_TRANSF_VECTOR[1]", kPlainItem, CifValue::kFractVector1},
    {"ATOM_SITES@FRACT_TRANSF_VECTOR[2]", kPlainItem, CifValue::kFractVector2},
    {"ATOM_SITES@FRACT_TRANSF_VECTOR[3]", kPlainItem, CifValue::kFractVector3},
    // the identity of mmCIF atoms: models, alternative locations, author numbering
    {"ATOM_SITE.PDBX_PDB_MODEL_NUM", kAtomSite, CifValue::kModelNumber},
    {"ATOM_SITE.LABEL_ALT_ID", kAtomSite, CifValue::kAltLocation},
    {"ATOM_SITE.AUTH_SEQ_ID", kAtomSite, CifValue::kAuthorSequence},
    {"ATOM_SITE.PDBX_PDB_INS_CODE", kAtomSite, CifValue::kInsertionCode},
}};

bool isCoordinate(CifValue value) noexcept { return value >= CifValue::kCartesianX && value <= CifValue::kFractionalZ; }
bool isFractional(CifValue value) noexcept { return value >= CifValue::kFractionalX && value <= CifValue::kFractionalZ; }
// The columns besides the coordinates whose values are read as numbers: the cell and the
// fractionalisation of mmCIF atoms.
bool readsNumber(CifValue value) noexcept {
    return (value >= CifValue::kCellA && value <= CifValue::kCellGamma) ||
           (value >= CifValue::kFractMatrix11 && value <= CifValue::kFractVector3);
}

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

// Eight characters of text from i on (fewer at its end, the rest zero bytes) as one word, in
// the machine's byte order.
std::uint64_t wordAt(std::string_view text, std::size_t i) noexcept {
    std::uint64_t w = 0;
    if (text.size() - i >= 8) {
        std::memcpy(&w, text.data() + i, 8);  // one load
    } else {
        std::memcpy(&w, text.data() + i, text.size() - i);
    }
    return w;
}

// The bytes of w with every ASCII lower-case letter made upper case, all eight at once: a byte's
// high bit is set in `letters` exactly when it is one of 'a' to 'z'.
constexpr std::uint64_t upperWord(std::uint64_t w) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const std::uint64_t low7 = w & ~kHighs;
    const std::uint64_t fromA = low7 + kOnes * (0x80 - 'a');      // high bit: low7 >= 'a'
    const std::uint64_t pastZ = low7 + kOnes * (0x80 - 'z' - 1);  // high bit: low7 > 'z'
    const std::uint64_t letters = (fromA ^ pastZ) & ~w & kHighs;
    return w ^ (letters >> 2);
}

// The hash of the keyword table: over the key's words (the last one padded with zero bytes)
// and its length.
constexpr std::uint64_t keyHashStep(std::uint64_t h, std::uint64_t word) noexcept {
    h ^= word;
    h *= 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 29);
}

std::uint64_t keyHash(std::string_view upperKey) noexcept {
    std::uint64_t h = upperKey.size();
    for (std::size_t i = 0; i < upperKey.size(); i += 8) h = keyHashStep(h, wordAt(upperKey, i));
    return h;
}

// A tag in upper case without its leading "_", as the patterns are written, and the key's
// hash (keyHash), worked out in the same pass; a tag is cut at 79 characters first.
struct TagKey {
    std::array<char, 80> upper;  // room for the last word
    std::string_view key;
    std::uint64_t hash = 0;

    explicit TagKey(std::string_view tag) {
        const std::size_t n = tag.size() < 79 ? tag.size() : 79;
        const std::size_t from = n > 0 && tag[0] == '_' ? 1 : 0;
        const std::string_view text = tag.substr(from, n - from);
        std::uint64_t h = text.size();
        for (std::size_t i = 0; i < text.size(); i += 8) {
            const std::uint64_t w = upperWord(wordAt(text, i));
            std::memcpy(upper.data() + i, &w, sizeof w);
            h = keyHashStep(h, w);
        }
        key = std::string_view(upper.data(), text.size());
        hash = h;
    }
};

// The first row whose pattern matches, trying them in order; -1 when none does.
int keywordRowByPatterns(std::string_view key) noexcept {
    for (std::size_t i = 0; i < kKeywords.size(); ++i) {
        if (patternMatches(kKeywords[i].keyPattern, key)) return static_cast<int>(i);
    }
    return -1;
}

// The same answer from a table: every tag that a pattern of fixed characters and separators
// matches, spelt out with each "@" as "_" and as ".", gives its first row; the few patterns with
// a wildcard are tried in order besides (only for a key whose first character begins one of
// them), and the earlier of the two rows wins. The spellings sit in an open-addressed table by
// the key's hash, which TagKey works out as it reads the tag.
class KeywordLookup {
public:
    KeywordLookup() {
        std::vector<std::pair<std::string, int>> spelt;
        for (std::size_t row = 0; row < kKeywords.size(); ++row) {
            const std::string_view pattern = kKeywords[row].keyPattern;
            if (pattern.find_first_of("*?") != std::string_view::npos) {
                wildcardRows_.push_back(static_cast<int>(row));
                const char first = pattern.empty() ? '*' : pattern[0];
                if (first == '*' || first == '?') {
                    wildcardFirst_.fill(true);
                } else if (first == '@') {
                    wildcardFirst_['_'] = wildcardFirst_['.'] = true;
                } else {
                    wildcardFirst_[static_cast<unsigned char>(first)] = true;
                }
                continue;
            }
            std::vector<std::string> spellings{std::string{}};
            for (const char p : pattern) {
                if (p == '@') {
                    const std::size_t n = spellings.size();
                    for (std::size_t i = 0; i < n; ++i) {
                        spellings.push_back(spellings[i] + '.');
                        spellings[i].push_back('_');
                    }
                } else {
                    for (std::string& s : spellings) s.push_back(p);
                }
            }
            for (std::string& s : spellings) spelt.emplace_back(std::move(s), static_cast<int>(row));
        }
        names_.reserve(spelt.size());
        std::size_t size = 16;
        while (size < 4 * spelt.size()) size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        for (auto& [text, row] : spelt) {
            const std::uint64_t h = keyHash(text);
            std::size_t i = h & mask_;
            bool present = false;
            for (; slots_[i].row >= 0; i = (i + 1) & mask_) {
                if (slots_[i].hash == h && slots_[i].text == text) {
                    present = true;  // the earlier row stays
                    break;
                }
            }
            if (present) continue;
            names_.push_back(std::move(text));
            slots_[i] = Slot{h, row, std::string_view(names_.back())};
        }
    }

    [[nodiscard]] int row(const TagKey& tag) const noexcept {
        const std::string_view key = tag.key;
        int exact = -1;
        for (std::size_t i = tag.hash & mask_; slots_[i].row >= 0; i = (i + 1) & mask_) {
            if (slots_[i].hash == tag.hash && slots_[i].text == key) {
                exact = slots_[i].row;
                break;
            }
        }
        if (key.empty() || !wildcardFirst_[static_cast<unsigned char>(key[0])]) return exact;
        for (const int r : wildcardRows_) {
            if (exact >= 0 && r > exact) break;
            if (patternMatches(kKeywords[static_cast<std::size_t>(r)].keyPattern, key)) return r;
        }
        return exact;
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        int row = -1;  // -1: an empty slot
        std::string_view text;
    };
    std::vector<std::string> names_;  // reserved once: the slots view them
    std::vector<Slot> slots_;         // at most a quarter full
    std::size_t mask_ = 0;
    std::vector<int> wildcardRows_;   // in table order
    std::array<bool, 256> wildcardFirst_{};
};

int keywordRow(const TagKey& key) {
    static const KeywordLookup lookup;
    return lookup.row(key);
}

const CifKeyword* keywordOfRow(int row) { return row >= 0 ? &kKeywords[static_cast<std::size_t>(row)] : nullptr; }

const CifKeyword* findKeyword(std::string_view tag) { return keywordOfRow(keywordRow(TagKey(tag))); }

// The same, with the rows of the tags met lately kept in memo.
const CifKeyword* findKeyword(TextRowMemo& memo, std::string_view tag) {
    return keywordOfRow(memo.row(tag, [](std::string_view t) { return keywordRow(TagKey(t)); }));
}

// parseCifNumber, inline where the coordinates are read.
[[gnu::always_inline]] inline Parsed<double> readCifNumber(std::string_view text) noexcept {
    // The quick road is parseShortDecimal's, on the text up to "(" (nothing after it can
    // lengthen the decimal before it), in the same pass that finds the "(".
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    const char* const begin = p;
    const char* const limit = end - begin > 16 ? begin + 16 : end;  // a longer decimal takes the general road
    unsigned long long mantissa = 0;
    const auto digitRun = [&] {
        for (; p != limit; ++p) {
            const unsigned d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
            if (d >= 10) break;
            mantissa = mantissa * 10 + d;
        }
    };
    digitRun();
    std::ptrdiff_t digits = p - begin;
    std::ptrdiff_t decimals = 0;
    if (p != limit && *p == '.') {
        const char* const point = p++;
        digitRun();
        decimals = p - point - 1;
        digits += decimals;
    }
    if ((p == end || *p == '(') && digits >= 1 && digits <= 15) {
        const double v = static_cast<double>(mantissa) / qx::detail::kPowersOfTen[decimals];
        return {negative ? -v : v, static_cast<std::size_t>(p - text.data())};
    }
    return parseDoublePrefix(text);
}

// nextCifToken, with its most common token read in line: a bare word on the line being read,
// as most values of a loop are. Everything else (the end of the line, a comment, a quote, a
// text field) is left to nextCifToken, from the same place.
[[gnu::always_inline]] inline int nextToken(CifTokenizer& t, std::string_view& token) {
    const std::string_view line = t.line;
    std::size_t start = t.position;
    while (start < line.size() && cif_scan::isBlank(line[start])) ++start;
    t.position = start;
    if (start >= line.size()) return nextCifToken(t, token);
    const char c = line[start];
    if (c == '#' || c == '\'' || c == '"' || (c == ';' && start == 0)) return nextCifToken(t, token);
    return cif_scan::bareWord(t, start, token);
}

// ---- reader state --------------------------------------------------------------------------

enum ParserState : int { kOutside = 0, kLoopHeader = 1, kLoopBody = 2, kPendingItem = -1 };
enum class CoordinateLoop { open, reading, closed };

constexpr std::size_t kMaxColumns = 64;

// An atom's label, up to 79 characters, in place: it is set once a row.
struct LabelText {
    static constexpr std::size_t kLimit = 79;
    std::array<char, kLimit> chars{};
    std::size_t size = 0;

    // The text, cut at kLimit characters.
    void assign(std::string_view text) noexcept {
        size = text.size() < kLimit ? text.size() : kLimit;
        if (size != 0) std::memcpy(chars.data(), text.data(), size);
    }
    void clear() noexcept { size = 0; }
    [[nodiscard]] bool empty() const noexcept { return size == 0; }
    [[nodiscard]] std::string_view view() const noexcept { return {chars.data(), size}; }
};

struct CurrentAtom {
    int atomicNumber = 0;
    // The element is the label's, worked out only when the atom is stored (a type symbol read
    // after the label most often gives it).
    bool elementByLabel = false;
    double x = 0, y = 0, z = 0;
    LabelText label;
    std::string residue = "UNK";   // up to 9 characters
    char chain = ' ';
    int sequence = 0;
    // mmCIF identity, read only when the loop has the columns
    std::string chainId;
    std::string sequenceText;
    std::string authorSequence;
    std::string insertionCode;
    std::string altLocation;  // empty for "." and "?"
    std::string model;

    // As a fresh atom, keeping the room of the texts.
    void reset() {
        atomicNumber = 0;
        elementByLabel = false;
        x = y = z = 0;
        label.clear();
        if (std::string_view(residue) != "UNK") residue.assign("UNK");  // most often still so
        chain = ' ';
        sequence = 0;
        chainId.clear();
        sequenceText.clear();
        authorSequence.clear();
        insertionCode.clear();
        altLocation.clear();
        model.clear();
    }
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

void printDebug(std::initializer_list<std::string_view> pieces) { writeConsole(pieces); }

// The element a label names: leading digits skipped, then up to three letters.
int elementFromLabel(std::string_view label) {
    std::size_t i = 0;
    while (i < label.size() && isDigit(label[i])) ++i;
    const std::size_t b = i;
    while (i < label.size() && i - b < 3 && isAlpha(label[i])) ++i;
    return elementNumber(label.substr(b, i - b));
}

// The element of a type symbol: its leading one or two letters, which may carry a charge or a
// suffix ("Fe3+", "O2-(H2O)", "Cl1-"); two letters that name no element give the first one's
// ("Ow", a water oxygen). 0 for a symbol that begins otherwise or with three or more letters.
int elementFromTypeSymbol(std::string_view symbol) {
    std::size_t letters = 0;
    while (letters < symbol.size() && isAlpha(symbol[letters])) ++letters;
    if (letters == 0 || letters > 2) return elementNumber(symbol);
    if (letters == 2) {
        if (const int z = elementNumber(symbol.substr(0, 2)); z > 0) return z;
    }
    return elementNumber(symbol.substr(0, 1));
}

std::string_view prefix(std::string_view text, std::size_t n) { return text.substr(0, text.size() < n ? text.size() : n); }

// Once per structure: how many alternative locations of its atoms were passed over.
void logPassedOver(std::string_view block, int positions) {
    if (positions > 0) {
        logMessage(cat("CIF block ", block, ": ", positions,
                       " alternative atom positions passed over, the first of each atom kept\n"));
    }
}

struct CifReader {
    ReadContext& handle;
    NameBuffer& name;
    StructureRecord& record;
    CifTokenizer tokenizer;
    std::string_view token;  // into the tokenizer's line or text, until the next token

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
    // The symmetry operators as the host receives them, each on its own line after two blanks:
    // written as they are read, into one text.
    std::string operatorText;
    std::size_t operatorCount = 0;

    LabelIndex labels;
    BondIndex bondPlaces;

    // mmCIF: atoms given by _atom_site.Cartn_x and so on, in the frame of the file's
    // fractionalisation (or of its cell in the macromolecular convention)
    bool mmcifAtoms = false;
    std::array<double, 12> fractTransform{};  // the matrix by rows, then the vector
    unsigned fractSeen = 0;                   // a bit per element of fractTransform
    // ensembles and alternative locations of the coordinate loop
    bool keepRawLabels = false;           // the loop has a model column
    std::vector<std::string> rawLabels;   // each atom's label as given to addAtom
    std::vector<std::size_t> modelStarts; // the first atom of each model after the first
    int firstModelDropped = 0;            // alternative positions passed over in the first model
    std::vector<int> laterModelsDropped;  // and in each later one
    std::string lastModel;
    std::unordered_set<std::string> placedAtoms;  // atoms with an alternative location so far
    std::string atomKey;

    CifReader(ReadContext& h, NameBuffer& n) : handle(h), name(n), record(h.record) {}

    [[nodiscard]] CifValue typeOfColumn(std::size_t i) const noexcept { return i < kMaxColumns ? columnTypes[i] : CifValue::kNone; }

    std::string structureName() const { return std::string(name.view()); }

    // The element of the label, when it gives the atom's: as if worked out when the label was read.
    void settleElement() {
        if (!atom.elementByLabel) return;
        atom.elementByLabel = false;
        if (const int z = elementFromLabel(atom.label.view()); z > 0) atom.atomicNumber = z;
    }

    void beginAtom() {
        atom.reset();
        ++atomOrdinal;
    }

    // Once 4,096 rows have shown how long a row is, room for as many more as the rest of the file
    // could hold (at most 2^21 at a time): a large loop is not copied as it grows, and memory is
    // only taken up where rows come.
    static constexpr std::size_t kRowsBeforeRoom = 4096;
    std::int64_t firstRowEnd = 0;
    void makeRoomForRows() {
        const std::size_t n = record.atomicNumbers.size();
        if (n == 0) firstRowEnd = handle.stream.tell();
        if (n != kRowsBeforeRoom) return;
        const std::int64_t rowBytes = (handle.stream.tell() - firstRowEnd) / static_cast<std::int64_t>(n - 1);
        const std::int64_t left = bytesLeft(handle);
        if (rowBytes <= 0 || left <= 0) return;
        const std::int64_t more = left / rowBytes;
        reserveAtoms(record, static_cast<std::int64_t>(n) + (more < (1 << 21) ? more : (1 << 21)));
    }

    void emitAtom(const CurrentAtom& a, bool withResidue) {
        makeRoomForRows();
        if (!withResidue || a.label.empty() || a.sequence < 1 || a.residue == "UNK") {
            // the label as read, without a copy
            addAtomInline(record, a.atomicNumber, a.x, a.y, a.z, a.label.view());
            if (keepRawLabels) rawLabels.emplace_back(a.label.view());
            return;
        }
        std::string label;
        if (a.chain != ' ' && a.chain != 'A') {
            label.push_back(a.chain);
            label.push_back(':');
        }
        label.append(a.residue);
        putInt(label, a.sequence);
        label.push_back(':');
        label.append(a.label.view());
        addAtom(record, a.atomicNumber, a.x, a.y, a.z, label);
        if (keepRawLabels) rawLabels.push_back(std::move(label));
    }

    // A row of the coordinate loop: a new model begins where the model number changes; of an
    // atom's alternative locations the first is kept.
    void emitRow() {
        if (keepRawLabels && atom.model != lastModel) {
            if (record.atomCount() > 0) {
                modelStarts.push_back(static_cast<std::size_t>(record.atomCount()));
                laterModelsDropped.push_back(0);
            }
            lastModel = atom.model;
        }
        if (!atom.altLocation.empty()) {
            atomKey.clear();
            for (const std::string_view part : {std::string_view(atom.model), std::string_view(atom.chainId),
                                                std::string_view(atom.sequenceText), std::string_view(atom.authorSequence),
                                                std::string_view(atom.insertionCode), atom.label.view()}) {
                atomKey.append(part);
                atomKey.push_back('\x1f');
            }
            if (!placedAtoms.insert(atomKey).second) {
                ++(laterModelsDropped.empty() ? firstModelDropped : laterModelsDropped.back());
                return;
            }
        }
        settleElement();
        emitAtom(atom, true);
    }

    void declare(std::string_view tag) {
        if (parserState == kOutside) columnIndex = 0;
        // columnTypes has room for 64 columns: the columns beyond are ignored altogether.
        const CifKeyword* k = columnIndex < kMaxColumns ? findKeyword(handle.cifTags, tag) : nullptr;
        const CifValue value = k != nullptr ? k->value : CifValue::kNone;
        if (columnIndex < kMaxColumns) columnTypes[columnIndex] = value;
        if (k != nullptr) {
            if (isCoordinate(value)) {
                if (coordinateLoopState == CoordinateLoop::open) {
                    coordinateLoopState = CoordinateLoop::reading;
                } else if (value == CifValue::kCartesianX || value == CifValue::kFractionalX) {
                    printDebug({"DEBUG: Warning! coordinates allready read! re-reading? <", name.view(), ">\n"});
                }
                if (isFractional(value)) fractional = true;
                if (!isFractional(value) && tag.size() > 10 && tag[10] == '.' && k->keyPattern.starts_with("ATOM_SITE@")) {
                    mmcifAtoms = true;
                }
                loopClass = kAtomSite;
            } else if (value == CifValue::kModelNumber) {
                // The raw labels stay parallel to the record's atoms: atoms read before this
                // column (an earlier loop of the block) belong to the first model, which keeps
                // its own labels, so theirs are left empty.
                keepRawLabels = true;
                if (rawLabels.size() < static_cast<std::size_t>(record.atomCount())) {
                    rawLabels.resize(static_cast<std::size_t>(record.atomCount()));
                }
                loopClass = kAtomSite;
            } else if (k->itemClass > loopClass) {
                loopClass = k->itemClass;
                if (loopClass == kBond) bond = CurrentBond{};
            }
            if (value == CifValue::kNote && parserState == kOutside) {
                appendComment(record, tag.substr(1));
                appendComment(record, " : ");
            }
        }
        ++columnIndex;
        if (parserState == kOutside) parserState = kPendingItem;
    }

    // A value of the current column; isNull for a bare "." or "?", which holds its column like
    // any value and reads as 0 in a coordinate column.
    void processValue(std::string_view value, bool isNull) {
        const CifValue type = typeOfColumn(columnIndex);
        // Most values are coordinates that read as numbers: stored here, the rest by storeValue
        // (out of line, so that this road keeps few registers to save).
        if (isCoordinate(type) && !isNull) {
            if (const Parsed<double> number = readCifNumber(value); number.ok()) {
                if (type == CifValue::kCartesianX || type == CifValue::kFractionalX) {
                    atom.x = number.value;
                } else if (type == CifValue::kCartesianY || type == CifValue::kFractionalY) {
                    atom.y = number.value;
                } else {
                    atom.z = number.value;
                    zSeen = true;
                }
                endOfValue();
                return;
            }
        }
        // Nothing is done with a value of a column the table has no row for, nor with a
        // displacement given with the coordinates.
        if (type == CifValue::kAtomLabel || type == CifValue::kTypeSymbol) {
            storeAtomName(type, value);
        } else if (type != CifValue::kNone &&
                   (type != CifValue::kIsotropicDisplacement || coordinateLoopState != CoordinateLoop::reading)) {
            storeValue(type, value, isNull);
        }
        endOfValue();
    }

    // A label or a type symbol: a value of most rows of a coordinate loop, by a road of its own
    // (storeValue saves more registers).
    [[gnu::noinline]] void storeAtomName(CifValue type, std::string_view value) {
        if (type == CifValue::kTypeSymbol) {
            if (const int z = elementFromTypeSymbol(value); z > 0) {
                atom.atomicNumber = z;
                atom.elementByLabel = false;  // the label's would give way to it
            }
            return;
        }
        settleElement();  // an earlier label's element, before its text goes
        atom.label.assign(value);
        if (atom.atomicNumber < 1) atom.elementByLabel = true;
    }

    [[gnu::noinline]] void storeValue(CifValue type, std::string_view value, bool isNull) {
        // only the coordinates, the cell and the frame are read as numbers (a null coordinate
        // is 0 without reading)
        const Parsed<double> number = (isCoordinate(type) && !isNull) || readsNumber(type) ? parseCifNumber(value)
                                                                                             : Parsed<double>{};
        // a coordinate that is no number takes its place on a helix, so that atoms stay apart;
        // the place is worked out only for such a value
        auto coordinate = [&](auto unknown) { return isNull ? 0.0 : number.ok() ? number.value : unknown(); };
        switch (type) {
            case CifValue::kNote:
                appendComment(record, value);
                if (value.empty() || value.back() != '\n') appendComment(record, "\n");
                break;
            case CifValue::kCartesianX:
            case CifValue::kFractionalX:
                atom.x = coordinate([&] { return 0.5 * atomOrdinal; });
                break;
            case CifValue::kCartesianY:
            case CifValue::kFractionalY:
                atom.y = coordinate([&] { return portable::cos(0.2 * atomOrdinal); });
                break;
            case CifValue::kCartesianZ:
            case CifValue::kFractionalZ:
                atom.z = coordinate([&] { return portable::sin(0.2 * atomOrdinal); });
                zSeen = true;
                break;
            case CifValue::kTypeSymbol:
            case CifValue::kAtomLabel:
                storeAtomName(type, value);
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
                // every one: their count is bounded by the file's size
                if (operatorCount++ != 0) {
                    operatorText.push_back('\n');
                } else {
                    operatorText.reserve(256);  // most often room for all of them
                }
                operatorText.append("  ");
                operatorText.append(value);
                break;
            case CifValue::kIsotropicDisplacement:
                if (coordinateLoopState != CoordinateLoop::reading) {
                    printDebug({"DEBUG: B00 must be defined when atom coordinates are\n"});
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
            case CifValue::kChain:
                atom.chain = value.empty() ? ' ' : value[0];
                atom.chainId.assign(value);
                break;
            case CifValue::kSequence:
                if (const auto n = parseIntegerPrefix(value); n.ok()) atom.sequence = parseInt(value);
                atom.sequenceText.assign(value);
                break;
            case CifValue::kModelNumber: atom.model.assign(value); break;
            case CifValue::kAltLocation:
                if (isNull) atom.altLocation.clear(); else atom.altLocation.assign(value);
                break;
            case CifValue::kAuthorSequence: atom.authorSequence.assign(value); break;
            case CifValue::kInsertionCode: atom.insertionCode.assign(value); break;
            case CifValue::kFractMatrix11:
            case CifValue::kFractMatrix12:
            case CifValue::kFractMatrix13:
            case CifValue::kFractMatrix21:
            case CifValue::kFractMatrix22:
            case CifValue::kFractMatrix23:
            case CifValue::kFractMatrix31:
            case CifValue::kFractMatrix32:
            case CifValue::kFractMatrix33:
            case CifValue::kFractVector1:
            case CifValue::kFractVector2:
            case CifValue::kFractVector3:
                if (number.ok()) {
                    const auto i = static_cast<std::size_t>(static_cast<int>(type) - static_cast<int>(CifValue::kFractMatrix11));
                    fractTransform[i] = number.value;
                    fractSeen |= 1U << i;
                }
                break;
            default:
                break;
        }
    }

    // On to the next column, at the end of a row to the next row (out of line: it comes once a
    // row, the next column once a value).
    void endOfValue() {
        if (++columnIndex == columnCount) endOfRow();
        if (parserState == kPendingItem) parserState = kOutside;
    }

    [[gnu::noinline]] void endOfRow() {
        if (coordinateLoopState == CoordinateLoop::reading && loopClass == kAtomSite) {
            if (parserState != kPendingItem) emitRow();
        } else if (loopClass == kBond) {
            addBondIndexed(record, bondPlaces, bond.first, bond.second, bond.order);
        }
        columnIndex = 0;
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
        mmcifAtoms = false;
        fractSeen = 0;
        fractTransform.fill(0.0);
        columnIndex = 0;
        atomOrdinal = 0;
        return false;
    }

    std::optional<SpaceGroupRow> chooseSpaceGroup(const Vec3& a, const Vec3& b, const Vec3& c) {
        // The later of the name and number items first, as the block wrote them; when it names
        // no row, the other one; a Hall symbol, read as one, only when neither was given.
        // (at most two names, in place: this runs once a block)
        std::array<std::string_view, 2> names{};
        std::size_t count = 0;
        if (!spaceGroupName.empty()) names[count++] = spaceGroupName;
        const std::string& other = numberLast ? nameItem : numberItem;
        if (!other.empty() && other != spaceGroupName) names[count++] = other;
        if (count == 0 && !hallItem.empty()) {
            if (auto row = findSpaceGroupByHall(hallItem)) return row;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (auto row = handle.spaceGroups.find(names[i], a, b, c)) return row;
        }
        return handle.spaceGroups.find("P1<unknown>", a, b, c);
    }

    // The cell of Cartesian mmCIF atoms in their own frame: the columns of the inverse of the
    // file's fractionalisation matrix, with the origin its vector gives, or else the cell's
    // lengths and angles with a along x and b in the x-y plane.
    void mmcifFrame(Vec3& a, Vec3& b, Vec3& c, Vec3& origin) const {
        if ((fractSeen & 0x1ffU) == 0x1ffU) {
            const auto& f = fractTransform;
            auto m = [&](int i, int j) { return f[static_cast<std::size_t>(3 * i + j)]; };
            const double det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                               m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                               m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
            if (std::isfinite(det) && std::fabs(det) > 1e-12) {
                // inverse = adjugate / det; its columns are the cell vectors
                const double inv[3][3] = {
                    {(m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) / det, (m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2)) / det,
                     (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) / det},
                    {(m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2)) / det, (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) / det,
                     (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) / det},
                    {(m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0)) / det, (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) / det,
                     (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) / det}};
                for (std::size_t k = 0; k < 3; ++k) {
                    a[k] = inv[k][0];
                    b[k] = inv[k][1];
                    c[k] = inv[k][2];
                    origin[k] = 0.0 - (inv[k][0] * f[9] + inv[k][1] * f[10] + inv[k][2] * f[11]);
                }
                return;
            }
        }
        cellVectorsAlongA(cellA, cellB, cellC, alpha, beta, gamma, a, b, c);
    }

    void finishCell() {
        Vec3 a{}, b{}, c{}, origin{};
        if (mmcifAtoms && !fractional) {
            if (cellSeen) mmcifFrame(a, b, c, origin);
        } else if (fractional || cellSeen) {
            handle.cells.vectors(cellA, cellB, cellC, alpha, beta, gamma, a, b, c);
        }
        if (fractional) {
            for (Vec3& p : record.coordinates) {
                const Vec3 f = p;
                for (std::size_t k = 0; k < 3; ++k) p[k] = f[0] * a[k] + f[1] * b[k] + f[2] * c[k];
            }
        }
        if (!cellSeen) return;
        // A block that lists no operators gets those of the setting its symbols name.
        const auto derived = operatorCount == 0 ? symmetryFromSymbols(hallItem, nameItem, numberItem, a, b, c)
                                               : std::nullopt;
        const auto row = derived ? std::optional<SpaceGroupRow>(derived->row) : chooseSpaceGroup(a, b, c);
        UnitCell cell;
        cell.origin = origin;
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
        if (operatorCount != 0) {
            record.symmetryText = std::move(operatorText);
        } else if (derived) {
            record.symmetryText = derived->operators;
        }
    }

    int run() {
        startCifTokens(tokenizer, handle.stream, handle.pendingLine);
        handle.pendingLine.clear();

        int kind = nextCifToken(tokenizer, token);
        if (kind == kCifEnd) return kNoMoreStructures;

        bool endedAtBlock = false;
        for (; kind != kCifEnd; kind = nextToken(tokenizer, token)) {
            if (kind == kCifBlankLine) continue;  // white space like any other, also within a loop
            if (parserState == kLoopBody && columnIndex == 0 && kind == kCifTag) parserState = kOutside;
            const bool atRowBoundary = parserState == kOutside || (parserState == kLoopBody && columnIndex == 0);
            // (the first character rules out most values before the comparison)
            if (atRowBoundary && !token.empty() && toUpper(token[0]) == 'D' && startsWithNoCase(token, "DATA_")) {
                std::string upper(token);
                for (char& ch : upper) ch = toUpper(ch);
                if (openBlock(upper)) {
                    endedAtBlock = true;
                    break;
                }
                continue;
            }
            if (atRowBoundary && token.size() == 5 && equalsNoCase(token, "LOOP_")) {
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
                    printDebug({"DEBUG: problem handling line '", tokenizer.line, "' (word: [", token, "]) <", name.view(),
                                ">\n"});
                    continue;
            }
            processValue(token, kind == kCifNullValue);
        }

        if (atomOrdinal == 0) {
            if (blockHasNoAtom()) return kNoMoreStructures;
            settleElement();
            emitAtom(atom, false);  // the single items make one atom, its label as read
        }
        finishCell();
        // The next call starts at the header that ended this block; whatever came before the
        // header on its line belonged to this block and is not read twice.
        std::string next = endedAtBlock ? std::string(tokenizer.line.substr(tokenizer.tokenStart)) : std::string{};
        if (!modelStarts.empty()) queueLaterModels();
        handle.pendingLine = std::move(next);
        logPassedOver(name.view(), firstModelDropped);
        return kReadOk;
    }


    // Keeps the first model in the record and queues the others, each with what every model
    // shares: the name, the notes, the cell, the space group and the operators.
    void queueLaterModels() {
        const std::size_t total = static_cast<std::size_t>(record.atomCount());
        for (std::size_t m = 0; m < modelStarts.size(); ++m) {
            ReadContext::QueuedStructure& q = handle.queued.emplace_back();
            q.name = std::string(name.view());
            q.passedOver = laterModelsDropped[m];
            StructureRecord& model = q.record;
            model.comments = record.comments;
            model.commentsCapacity = record.commentsCapacity;
            model.unitCell = record.unitCell;
            model.spaceGroupText = record.spaceGroupText;
            model.symmetryText = record.symmetryText;
            const std::size_t begin = modelStarts[m];
            const std::size_t end = m + 1 < modelStarts.size() ? modelStarts[m + 1] : total;
            for (std::size_t i = begin; i < end; ++i) {
                const Vec3& c = record.coordinates[i];
                addAtom(model, record.atomicNumbers[i], c[0], c[1], c[2],
                        i < rawLabels.size() ? std::string_view(rawLabels[i]) : std::string_view{});
            }
        }
        // the first model alone stays, with the bonds among its atoms
        const std::size_t kept = modelStarts.front();
        record.atomicNumbers.resize(kept);
        record.coordinates.resize(kept);
        if (record.atomLabels.size() > kept) record.atomLabels.resize(kept);
        std::erase_if(record.bonds, [&](const Bond& b) {
            return static_cast<std::size_t>(b.first) >= kept || static_cast<std::size_t>(b.second) >= kept;
        });
    }
};

}  // namespace

int cifKeywordRow(std::string_view tag) { return keywordRow(TagKey(tag)); }

int cifKeywordRowByPatterns(std::string_view tag) { return keywordRowByPatterns(TagKey(tag).key); }

std::string cifTagKey(std::string_view tag) { return std::string(TagKey(tag).key); }

std::vector<std::string_view> cifKeywordPatterns() {
    std::vector<std::string_view> patterns;
    for (const CifKeyword& k : kKeywords) patterns.push_back(k.keyPattern);
    return patterns;
}

CifValue cifValueType(std::string_view tag) {
    const CifKeyword* k = findKeyword(tag);
    return k != nullptr ? k->value : CifValue::kNone;
}

Parsed<double> parseCifNumber(std::string_view text) noexcept { return readCifNumber(text); }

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

// The next model of an ensemble that an earlier call read.
int handOutQueuedModel(ReadContext& handle, NameBuffer& name) {
    ReadContext::QueuedStructure q = std::move(handle.queued.front());
    handle.queued.pop_front();
    handle.record = std::move(q.record);
    name.set(q.name);
    logPassedOver(name.view(), q.passedOver);
    return kReadOk;
}

int readCif(ReadContext& handle, NameBuffer& name, std::string& message) {
    message.clear();
    appendComment(handle.record, host_text::kCifNote);
    if (!handle.queued.empty()) return handOutQueuedModel(handle, name);
    CifReader reader(handle, name);
    return reader.run();
}

}  // namespace qx
