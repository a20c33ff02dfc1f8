/*
 * Builds the operations of a space group from the text that names it, and finds the table row that
 * has given operations. A Hall symbol is split into a lattice letter, generator symbols and an
 * origin shift; the generators are multiplied out to a closed group, which is then reordered by
 * centring translation. Names and numbers are first resolved to a Hall symbol, through the table
 * row or the Hall settings, and take the same path. Operations are compared exactly, so
 * translations must stay wrapped to [0, 24). The keys of the Hall settings and the operations of
 * the table rows are cached on first use, index for index with their tables.
 */
#include "geometry/space_group_symmetry.hpp"

#include <algorithm>
#include <cstdlib>

#include "geometry/hall_settings.hpp"
#include "text/numbers.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

using Rotation = std::array<int, 9>;
using Translation = std::array<int, 3>;

// With 24 parts, halves (12), thirds (8), quarters (6), sixths (4) and the twelfths of an origin
// shift (2) are all whole numbers, so no rounding enters a comparison.
constexpr int kDenominator = 24;  // translations are counted in 24ths
// 48 rotations times the 4 translations of an F lattice. A closure that would pass this size is
// refused, which also ends the loop when the generators make an endless group.
constexpr std::size_t kMaxGroupOrder = 192;

// The remainder in C++ takes the sign of the dividend: -6 % 24 is -6, which becomes 18. Equal
// translations must have one form, since operations are compared member by member.
int wrap(int t) noexcept {
    const int r = t % kDenominator;
    return r < 0 ? r + kDenominator : r;
}

// The product that applies q first and p second: the rotation is Rp Rq and the translation tp + Rp
// tq. Both translations are in 24ths, so no scaling is needed. A three-fold screw with z
// translation 8 applied three times gives 24, wrapped to 0.
SymmetryOperation multiply(const SymmetryOperation& p, const SymmetryOperation& q) noexcept {
    SymmetryOperation out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            int sum = 0;
            for (int k = 0; k < 3; ++k) sum += p.rotation[3 * i + k] * q.rotation[3 * k + j];
            out.rotation[3 * i + j] = sum;
        }
        int t = p.translation[i];
        for (int k = 0; k < 3; ++k) t += p.rotation[3 * i + k] * q.translation[k];
        out.translation[i] = wrap(t);
    }
    return out;
}

// ---- the Hall notation ----------------------------------------------------------------------

// The lattice symbol's centring translations, the zero translation first.
std::optional<std::vector<Translation>> centringOf(char lattice) {
    // Either case is accepted. The number of entries also serves as the lattice's multiplicity:
    // operationsOfHallSymbol() checks the size of the finished group against it.
    switch (toUpper(lattice)) {
        case 'P': return std::vector<Translation>{{0, 0, 0}};
        case 'A': return std::vector<Translation>{{0, 0, 0}, {0, 12, 12}};
        case 'B': return std::vector<Translation>{{0, 0, 0}, {12, 0, 12}};
        case 'C': return std::vector<Translation>{{0, 0, 0}, {12, 12, 0}};
        case 'I': return std::vector<Translation>{{0, 0, 0}, {12, 12, 12}};
        case 'R': return std::vector<Translation>{{0, 0, 0}, {16, 8, 8}, {8, 16, 16}};
        case 'S': return std::vector<Translation>{{0, 0, 0}, {8, 8, 16}, {16, 16, 8}};
        case 'T': return std::vector<Translation>{{0, 0, 0}, {8, 16, 8}, {16, 8, 16}};
        case 'F': return std::vector<Translation>{{0, 0, 0}, {0, 12, 12}, {12, 0, 12}, {12, 12, 0}};
        default: return std::nullopt;
    }
}

// The proper rotation of order n (2, 3, 4, 6) about a principal axis (0 x, 1 y, 2 z).
Rotation principalRotation(int n, int axis) noexcept {
    // The entries of each table follow the orders 2, 3, 4, 6. The three- and six-fold matrices are
    // written for hexagonal axes, which keeps them whole: the three-fold about z maps x, y, z to
    // -y, x-y, z.
    static constexpr Rotation kZ[4] = {
        {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, -1, 0, 1, 0, 0, 0, 0, 1}, {1, -1, 0, 1, 0, 0, 0, 0, 1}};
    static constexpr Rotation kX[4] = {
        {1, 0, 0, 0, -1, 0, 0, 0, -1}, {1, 0, 0, 0, 0, -1, 0, 1, -1}, {1, 0, 0, 0, 0, -1, 0, 1, 0}, {1, 0, 0, 0, 1, -1, 0, 1, 0}};
    static constexpr Rotation kY[4] = {
        {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {-1, 0, 1, 0, 1, 0, -1, 0, 0}, {0, 0, 1, 0, 1, 0, -1, 0, 0}, {0, 0, 1, 0, 1, 0, -1, 0, 1}};
    // Any order other than 2, 3 or 4 picks the six-fold entry. operationOf() calls this with the
    // orders that parseMatrixSymbol() lets through, and not with 1.
    const int k = n == 2 ? 0 : n == 3 ? 1 : n == 4 ? 2 : 3;
    return axis == 0 ? kX[k] : axis == 1 ? kY[k] : kZ[k];
}

// The two-fold rotations about the face diagonals: ' along the difference and " along the sum
// of the two axes other than the reference axis (0 x, 1 y, 2 z).
Rotation diagonalRotation(bool sum, int reference) noexcept {
    // For reference z the ' entry maps x, y, z to -y, -x, -z, which leaves the direction (1, -1,
    // 0) in place; the " entry maps them to y, x, -z and leaves (1, 1, 0) in place.
    static constexpr Rotation kPrime[3] = {
        {-1, 0, 0, 0, 0, -1, 0, -1, 0}, {0, 0, -1, 0, -1, 0, -1, 0, 0}, {0, -1, 0, -1, 0, 0, 0, 0, -1}};
    static constexpr Rotation kDoublePrime[3] = {
        {-1, 0, 0, 0, 0, 1, 0, 1, 0}, {0, 0, 1, 0, -1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0, 0, 0, -1}};
    return sum ? kDoublePrime[reference] : kPrime[reference];
}

// Maps x, y, z to z, x, y, so the direction (1, 1, 1) stays where it is.
constexpr Rotation kBodyDiagonalThreeFold = {0, 0, 1, 1, 0, 0, 0, 1, 0};

// Half translations are 12 and quarter translations 6. Case counts here, unlike for the lattice
// letter.
std::optional<Translation> translationOfLetter(char c) noexcept {
    switch (c) {
        case 'a': return Translation{12, 0, 0};
        case 'b': return Translation{0, 12, 0};
        case 'c': return Translation{0, 0, 12};
        case 'n': return Translation{12, 12, 12};
        case 'u': return Translation{6, 0, 0};
        case 'v': return Translation{0, 6, 0};
        case 'w': return Translation{0, 0, 6};
        case 'd': return Translation{6, 6, 6};
        default: return std::nullopt;
    }
}

// The values 0 to 2 double as indices into a translation and into principalRotation(), and
// operationOf() tests for a principal axis with <= kAxisZ, so the order of the values matters.
enum Axis : int { kAxisX = 0, kAxisY = 1, kAxisZ = 2, kAxisPrime = 3, kAxisDoublePrime = 4, kAxisBody = 5, kAxisNone = -1 };

// A generator as it was written: axis stays kAxisNone when the symbol names none, and translation
// holds the plain sum of the letters, not yet wrapped and without the screw part.
struct MatrixSymbol {
    bool improper = false;
    int order = 0;
    int screw = 0;
    int axis = kAxisNone;
    Translation translation{0, 0, 0};
};

// One matrix symbol such as "-2xbc", "31", "4vw", "2\"", "3*", "-1d".
std::optional<MatrixSymbol> parseMatrixSymbol(std::string_view word) {
    // The parts are read in a fixed order: minus, order, screw digit, axis, translation letters.
    // Each but the order may be missing, and a character out of place fails the whole symbol, as
    // in "2cx".
    MatrixSymbol m;
    std::size_t i = 0;
    if (i < word.size() && word[i] == '-') {
        m.improper = true;
        ++i;
    }
    if (i >= word.size()) return std::nullopt;
    const char n = word[i++];
    if (n != '1' && n != '2' && n != '3' && n != '4' && n != '6') return std::nullopt;
    m.order = n - '0';
    // A digit straight after the order is the screw part: "31" is order 3 with screw 1. For order
    // 1 no digit passes the range test, so "12" is refused.
    if (i < word.size() && isDigit(word[i])) {
        m.screw = word[i++] - '0';
        if (m.screw < 1 || m.screw >= m.order) return std::nullopt;
    }
    if (i < word.size()) {
        switch (word[i]) {
            case 'x': m.axis = kAxisX; ++i; break;
            case 'y': m.axis = kAxisY; ++i; break;
            case 'z': m.axis = kAxisZ; ++i; break;
            case '\'': m.axis = kAxisPrime; ++i; break;
            case '"': m.axis = kAxisDoublePrime; ++i; break;
            case '*': m.axis = kAxisBody; ++i; break;
            // Any other character is left in place for the loop below to read as a translation
            // letter.
            default: break;
        }
    }
    for (; i < word.size(); ++i) {
        const auto t = translationOfLetter(word[i]);
        if (!t) return std::nullopt;
        // Letters add up, so "bc" gives (0, 12, 12). Sums of 24 or more are wrapped later, in
        // operationOf().
        for (int k = 0; k < 3; ++k) m.translation[k] += (*t)[k];
    }
    return m;
}

// The operation of a matrix symbol, its axis completed by the rules of the notation: the first
// rotation is about z; a second two-fold is about x after a two- or four-fold and about the
// face diagonal ' after a three- or six-fold; a third three-fold is about the body diagonal.
std::optional<SymmetryOperation> operationOf(MatrixSymbol m, std::size_t index, const MatrixSymbol* previous) {
    // Starts as the identity, which order 1 keeps: "-1d" becomes the inversion with translation
    // (6, 6, 6) once the sign is applied below.
    SymmetryOperation op;
    if (m.order != 1) {
        if (m.axis == kAxisNone) {
            // m is a copy, so the axis filled in here does not reach the caller's symbol, and a
            // later generator sees this one's axis as it was written.
            if (index == 0) {
                m.axis = kAxisZ;
            } else if (index == 1 && m.order == 2 && previous != nullptr) {
                if (previous->order == 2 || previous->order == 4) m.axis = kAxisX;
                else if (previous->order == 3 || previous->order == 6) m.axis = kAxisPrime;
            } else if (index == 2 && m.order == 3) {
                m.axis = kAxisBody;
            }
        }
        // A symbol whose place and order give no default must name its axis; a third two-fold
        // without one is refused, for example.
        if (m.axis == kAxisNone) return std::nullopt;
        if (m.axis <= kAxisZ) {
            op.rotation = principalRotation(m.order, m.axis);
            // The screw moves along its own axis by screw/order of the cell edge: "31" adds 1 * 24
            // / 3 = 8 and "63" adds 3 * 24 / 6 = 12. The division is exact because 24 is a
            // multiple of 2, 3, 4 and 6.
            if (m.screw != 0) m.translation[m.axis] += m.screw * kDenominator / m.order;
        } else {
            if (m.screw != 0) return std::nullopt;
            if (m.axis == kAxisBody) {
                if (m.order != 3) return std::nullopt;
                op.rotation = kBodyDiagonalThreeFold;
            } else {
                if (m.order != 2) return std::nullopt;
                // the reference is the preceding rotation's principal axis, z by default
                const int reference = previous != nullptr && previous->axis >= kAxisX && previous->axis <= kAxisZ
                                          ? previous->axis
                                          : kAxisZ;
                op.rotation = diagonalRotation(m.axis == kAxisDoublePrime, reference);
            }
        }
    }
    if (m.improper) {
        // Negating the matrix combines the rotation with the inversion, so "-2" is a mirror. The
        // translation keeps its sign.
        for (int& r : op.rotation) r = -r;
    }
    for (int k = 0; k < 3; ++k) op.translation[k] = wrap(m.translation[k]);
    return op;
}

// Exact equality is enough because multiply() and operationOf() return wrapped translations.
bool contains(const std::vector<SymmetryOperation>& ops, const SymmetryOperation& op) {
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

// Closes group (which holds the identity) under right multiplication by the generators; false
// when it grows past the order of any space group.
bool closeUnder(std::vector<SymmetryOperation>& group, const std::vector<SymmetryOperation>& generators,
                std::size_t limit) {
    // The vector grows while it is walked, so it is indexed and its size read anew each time. When
    // the loop ends, each member has been multiplied by each generator without giving anything
    // new; in a finite group that covers the inverses too.
    for (std::size_t k = 0; k < group.size(); ++k) {
        for (const SymmetryOperation& g : generators) {
            const SymmetryOperation p = multiply(group[k], g);
            if (contains(group, p)) continue;
            if (group.size() >= limit) return false;
            group.push_back(p);
        }
    }
    return true;
}

// The origin shift "(0 0 1)", in twelfths.
std::optional<Translation> parseOriginShift(std::string_view text) {
    Translation v{0, 0, 0};
    std::size_t i = 0;
    for (int k = 0; k < 3; ++k) {
        while (i < text.size() && (isSpace(text[i]) || text[i] == ',')) ++i;
        const Parsed<long long> n = parseIntegerPrefix(text.substr(i));
        // The bound keeps the later sums of products far inside the range of int.
        if (!n.ok() || n.value < -1000 || n.value > 1000) return std::nullopt;
        // One twelfth is two 24ths, so "(0 0 1)" gives (0, 0, 2). The value may be negative here;
        // it is wrapped when the shift is applied.
        v[k] = static_cast<int>(n.value) * (kDenominator / 12);
        i += n.used;
    }
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i != text.size()) return std::nullopt;
    return v;
}

// ---- Hermann-Mauguin symbols ----------------------------------------------------------------

// Lower case, without blanks, underscores and parentheses: "P 2(1)/c", "P 2_1/c" and "p21/c"
// all give "p21/c".
std::string symbolKey(std::string_view text) {
    // A colon and what follows it stay in the key; findHallSetting() splits them off afterwards.
    std::string out;
    for (const char c : text) {
        if (isSpace(c) || c == '_' || c == '(' || c == ')') continue;
        out.push_back(toLower(c));
    }
    return out;
}

// The key without the bar of a cubic 3: older tables write "Fd3m" for "Fd-3m".
std::string withoutBarOfThree(std::string_view key) {
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // The minus is dropped when a 3 follows it, so "p-43m" keeps its sign.
        if (key[i] == '-' && i + 1 < key.size() && key[i + 1] == '3') continue;
        out.push_back(key[i]);
    }
    return out;
}

// One setting's names in the form of symbolKey(). The two NoBar members stay empty outside the
// cubic groups and are compared for those groups alone.
struct SettingKeys {
    std::string full, shortForm, fullNoBar, shortNoBar;
};

// Built on the first call and kept. Entry k belongs to hallSettings()[k], and the searches below
// use one index for both, so no setting may be skipped here.
const std::vector<SettingKeys>& settingKeys() {
    static const std::vector<SettingKeys> keys = [] {
        std::vector<SettingKeys> out;
        for (const HallSetting& s : hallSettings()) {
            SettingKeys k{symbolKey(s.fullSymbol), symbolKey(s.shortSymbol), {}, {}};
            // Cubic groups start at 195. Dropping the bar for lower numbers would merge different
            // groups: "P-3" is 147 and "P3" is 143.
            if (s.number >= 195) {
                k.fullNoBar = withoutBarOfThree(k.full);
                k.shortNoBar = withoutBarOfThree(k.shortForm);
            }
            out.push_back(std::move(k));
        }
        return out;
    }();
    return keys;
}

// The origin of a choice text ("1", "2", "1cab"), or '\0'.
char originOf(std::string_view choice) noexcept {
    return !choice.empty() && (choice[0] == '1' || choice[0] == '2') ? choice[0] : '\0';
}

// The unique axis of a monoclinic choice text ("b1", "-c2", "a"), or '\0'.
char uniqueAxisOf(int number, std::string_view choice) noexcept {
    // The first letter is a unique axis in groups 3 to 15 alone; for other groups a letter there
    // is not read as one.
    if (number < 3 || number > 15) return '\0';
    if (!choice.empty() && choice[0] == '-') choice.remove_prefix(1);
    return choice.empty() ? '\0' : choice[0];
}

// ---- the table's rows -----------------------------------------------------------------------

bool choiceFits(int setting, std::string_view choice) noexcept {
    // Accepts the axis letter with or without a leading minus, so "c1" and "-c1" both fit unique
    // axis c.
    const auto startsWith = [&](char axis) {
        return !choice.empty() && (choice[0] == axis || (choice.size() > 1 && choice[0] == '-' && choice[1] == axis));
    };
    switch (setting) {
        case kOnlySetting: return choice.empty();
        case kUniqueAxisC: return startsWith('c');
        case kUniqueAxisB: return startsWith('b');
        case kOriginInversion: return choice == "2";
        case kOriginOther: return choice == "1";
        case kHexagonalAxes: return choice == "H";
        case kRhombohedralAxes: return choice == "R";
        default: return false;
    }
}

// The five groups whose glide symbol the table writes in its older form (Abm2 for Aem2, Cmca for
// Cmce, ...): their rows are the standard settings.
bool hasOlderGlideName(int number) noexcept {
    return number == 39 || number == 41 || number == 64 || number == 67 || number == 68;
}

std::string rowHallSymbol(const SpaceGroupRow& row) {
    // An empty string means that the row has no Hall symbol; the callers test for that.
    if (row.setting == kUnknownSymmetry || row.setting == kUniqueAxisA || row.fullSymbol.empty()) return {};
    if (row.number <= 2) {
        // the triclinic rows, centred cells among them: the lattice and, for group 2, the inversion
        std::string hall = row.number == 2 ? "-" : "";
        // The first letter of the full symbol is the lattice, so "C -1" gives "-C 1" and "I 1"
        // gives "I 1".
        hall.push_back(row.fullSymbol[0]);
        hall += " 1";
        return hall;
    }
    const std::string full = symbolKey(row.fullSymbol);
    const auto settings = hallSettings();
    const auto& keys = settingKeys();
    for (std::size_t k = 0; k < settings.size(); ++k) {
        const HallSetting& s = settings[k];
        // The number and the setting kind narrow the search first, since two origin rows of one
        // group share their full symbol and differ in the setting alone.
        if (s.number != row.number || !choiceFits(row.setting, s.choice)) continue;
        if (keys[k].full == full) return std::string(s.hall);
        if (hasOlderGlideName(row.number) && (s.choice.empty() || s.choice == "1" || s.choice == "2")) {
            return std::string(s.hall);
        }
    }
    return {};
}

struct RowSymmetry {
    std::string hall;
    std::vector<SymmetryOperation> sorted;  // the operations as a set
};

// Two lists of the same operations can differ in order, depending on the generators. Sorting by
// the defaulted comparison makes equal sets equal vectors.
std::vector<SymmetryOperation> sortedCopy(std::vector<SymmetryOperation> ops) {
    std::sort(ops.begin(), ops.end());
    return ops;
}

// Each table row's Hall symbol and operations, made once.
const std::vector<RowSymmetry>& rowSymmetries() {
    static const std::vector<RowSymmetry> rows = [] {
        // One entry for each table row, the end row included, so that an index here is also an
        // index of spaceGroupTable(). Rows without a Hall symbol keep an empty list.
        std::vector<RowSymmetry> out;
        for (const SpaceGroupRow& row : spaceGroupTable()) {
            RowSymmetry r;
            if (row.number != -1) r.hall = rowHallSymbol(row);
            if (!r.hall.empty()) {
                if (auto ops = operationsOfHallSymbol(r.hall)) r.sorted = sortedCopy(std::move(*ops));
            }
            out.push_back(std::move(r));
        }
        return out;
    }();
    return rows;
}

// Finds the place of a row that was handed over as a copy. Number, setting and full symbol
// together are compared because rows of one group may share two of them.
std::optional<std::size_t> rowIndex(const SpaceGroupRow& row) {
    const auto table = spaceGroupTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].number == row.number && table[i].setting == row.setting && table[i].fullSymbol == row.fullSymbol) {
            return i;
        }
    }
    return std::nullopt;
}

SpaceGroupRow unknownSymmetryRow() {
    for (const SpaceGroupRow& row : spaceGroupTable()) {
        if (row.setting == kUnknownSymmetry) return row;
    }
    return SpaceGroupRow{};
}

}  // namespace

// Parses the symbol, then closes the group in two steps: first under the written generators, then
// with the centring translations added. That way the operations made without centring come first
// and become the representatives.
std::optional<std::vector<SymmetryOperation>> operationsOfHallSymbol(std::string_view hall) {
    const std::string_view text = trim(hall);
    std::size_t i = 0;
    bool centric = false;
    if (i < text.size() && text[i] == '-') {
        centric = true;
        ++i;
    }
    if (i >= text.size()) return std::nullopt;
    const auto centring = centringOf(text[i++]);
    if (!centring) return std::nullopt;
    // The lattice letter must stand alone, so "P1" is refused. A bare "P" passes here and fails
    // below, where at least one matrix symbol is required.
    if (i < text.size() && !isSpace(text[i])) return std::nullopt;

    std::vector<SymmetryOperation> generators;
    if (centric) {
        SymmetryOperation inversion;
        inversion.rotation = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
        generators.push_back(inversion);
    }
    std::optional<MatrixSymbol> previous;
    std::size_t count = 0;
    std::optional<Translation> shift;
    while (i < text.size()) {
        if (isSpace(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '(') {
            const std::size_t close = text.find(')', i);
            // The shift must come last: anything but blanks after the closing parenthesis refuses
            // the symbol.
            if (close == std::string_view::npos || !trim(text.substr(close + 1)).empty()) return std::nullopt;
            shift = parseOriginShift(text.substr(i + 1, close - i - 1));
            if (!shift) return std::nullopt;
            break;
        }
        std::size_t end = i;
        while (end < text.size() && !isSpace(text[end]) && text[end] != '(') ++end;
        const auto symbol = parseMatrixSymbol(text.substr(i, end - i));
        // A fifth matrix symbol is refused, whatever it says.
        if (!symbol || count == 4) return std::nullopt;
        const auto op = operationOf(*symbol, count, previous ? &*previous : nullptr);
        if (!op) return std::nullopt;
        generators.push_back(*op);
        previous = symbol;
        ++count;
        i = end;
    }
    if (count == 0) return std::nullopt;

    // One default operation, the identity, from which the closure grows.
    std::vector<SymmetryOperation> group(1);
    if (!closeUnder(group, generators, kMaxGroupOrder)) return std::nullopt;
    // Starts at 1 because entry 0 is the zero translation, which would add nothing.
    for (std::size_t c = 1; c < centring->size(); ++c) {
        SymmetryOperation t;
        t.translation = (*centring)[c];
        generators.push_back(t);
    }
    if (!closeUnder(group, generators, kMaxGroupOrder)) return std::nullopt;

    if (shift) {
        // the group seen from the shifted origin: t' = t + v - R v
        for (SymmetryOperation& op : group) {
            for (int r = 0; r < 3; ++r) {
                // With "P 31 2c (0 0 1)" the two-fold has z translation 12 and turns z to -z; the
                // shift 2 gives 12 + 2 + 2 = 16, so its z part reads "-z+2/3". The identity is
                // left unchanged.
                int t = op.translation[r] + (*shift)[r];
                for (int k = 0; k < 3; ++k) t -= op.rotation[3 * r + k] * (*shift)[k];
                op.translation[r] = wrap(t);
            }
        }
    }

    // One representative of each rotation, the first generated; then each centring in turn.
    std::vector<SymmetryOperation> representatives;
    // Keeping the first operation of each rotation keeps the identity first and the order in which
    // the generators made them.
    for (const SymmetryOperation& op : group) {
        const bool seen = std::any_of(representatives.begin(), representatives.end(),
                                      [&](const SymmetryOperation& r) { return r.rotation == op.rotation; });
        if (!seen) representatives.push_back(op);
    }
    // A group with more pure translations than the lattice symbol gives is no group of that lattice.
    if (representatives.size() * centring->size() != group.size()) return std::nullopt;
    std::vector<SymmetryOperation> out;
    out.reserve(group.size());
    for (const Translation& c : *centring) {
        for (SymmetryOperation op : representatives) {
            for (int k = 0; k < 3; ++k) op.translation[k] = wrap(op.translation[k] + c[k]);
            out.push_back(op);
        }
    }
    return out;
}

std::string operationText(const SymmetryOperation& operation) {
    static constexpr char kNames[3] = {'x', 'y', 'z'};
    std::string out;
    for (int i = 0; i < 3; ++i) {
        if (i != 0) out += ", ";
        const std::size_t start = out.size();
        for (int j = 0; j < 3; ++j) {
            const int c = operation.rotation[3 * i + j];
            if (c == 0) continue;
            if (c < 0) out.push_back('-');
            else if (out.size() != start) out.push_back('+');
            if (c != 1 && c != -1) putInt(out, std::abs(c));
            out.push_back(kNames[j]);
        }
        const int t = operation.translation[i];
        if (t != 0) {
            // Euclid's algorithm leaves the greatest common divisor in a: for t = 16 it is 8,
            // which gives 16/8 = 2 over 24/8 = 3, "2/3". The plus sign before it relies on t being
            // wrapped and so not negative.
            int a = t, b = kDenominator;
            while (b != 0) {
                const int r = a % b;
                a = b;
                b = r;
            }
            if (out.size() != start) out.push_back('+');
            putInt(out, t / a);
            out.push_back('/');
            putInt(out, kDenominator / a);
        }
        if (out.size() == start) out.push_back('0');
    }
    return out;
}

// The last line has no line feed after it, and an empty list gives an empty text.
std::string symmetryTextOf(const std::vector<SymmetryOperation>& operations) {
    std::string text;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        if (i != 0) text.push_back('\n');
        text.append("  ");
        text.append(operationText(operations[i]));
    }
    return text;
}

// Collects the settings whose names match the symbol, drops those against an explicit choice after
// the colon, and returns the best scoring of the rest.
std::optional<std::size_t> findHallSetting(std::string_view symbol, const std::optional<CellShape>& cell) {
    std::string key = symbolKey(symbol);
    std::string choice;
    if (const auto colon = key.rfind(':'); colon != std::string::npos) {
        choice = key.substr(colon + 1);
        key.resize(colon);
    }
    if (key.empty()) return std::nullopt;
    const std::string keyNoBar = withoutBarOfThree(key);

    char wantedAxis = '\0';
    bool rhombohedral = false;
    if (cell) {
        // An axis is wanted when exactly one angle is not right. With none or several such angles
        // the score gets no axis part.
        const bool a = isRightAngle(cell->alpha), b = isRightAngle(cell->beta), c = isRightAngle(cell->gamma);
        if (!a && b && c) wantedAxis = 'a';
        if (a && !b && c) wantedAxis = 'b';
        if (a && b && !c) wantedAxis = 'c';
        rhombohedral = isRhombohedral(*cell);
    }

    const auto settings = hallSettings();
    const auto& keys = settingKeys();
    std::optional<std::size_t> best;
    int bestScore = -1;
    for (std::size_t k = 0; k < settings.size(); ++k) {
        const HallSetting& s = settings[k];
        const SettingKeys& sk = keys[k];
        const bool named = key == sk.full || key == sk.shortForm ||
                           (s.number >= 195 && (keyNoBar == sk.fullNoBar || keyNoBar == sk.shortNoBar));
        if (!named) continue;
        const char origin = originOf(s.choice);
        if (!choice.empty()) {
            // ":1" and ":2" also fit longer choice texts that begin with that digit, such as
            // "1cab".
            const bool fits = equalsNoCase(choice, s.choice) ||
                              ((choice == "1" || choice == "2") && origin == choice[0]) ||
                              ((choice == "h" || choice == "r") && equalsNoCase(choice, s.choice));
            if (!fits) continue;
        }
        int score = 0;
        // The unique axis (4) outweighs the axes choice (2) and the origin (1) together. Without a
        // cell, rhombohedral is false and hexagonal axes are preferred.
        if (origin == '2') score += 1;
        if (s.choice == (rhombohedral ? "R" : "H")) score += 2;
        if (wantedAxis != '\0' && uniqueAxisOf(s.number, s.choice) == wantedAxis) score += 4;
        // A tie keeps the earlier setting, and the start value -1 lets a setting with score 0 win
        // when nothing better follows.
        if (score > bestScore) {
            bestScore = score;
            best = k;
        }
    }
    return best;
}

std::string hallSymbolOfRow(const SpaceGroupRow& row) {
    // The row's own Hall symbol, as rowSymmetries() keeps it, without the operations of every
    // row: those take a process about 15 ms to make, far longer than reading a small CIF.
    const auto index = rowIndex(row);
    if (!index) return {};
    const SpaceGroupRow& tableRow = spaceGroupTable()[*index];
    return tableRow.number != -1 ? rowHallSymbol(tableRow) : std::string{};
}

// The first call builds the operations of all the table rows. The lists are compared whole, so a
// repeated operation in the input prevents a match.
std::optional<SpaceGroupRow> findSpaceGroupByOperations(const std::vector<SymmetryOperation>& operations) {
    const std::vector<SymmetryOperation> sorted = sortedCopy(operations);
    const auto table = spaceGroupTable();
    const auto& rows = rowSymmetries();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows without operations are skipped, or an empty input would match the first of them.
        if (!rows[i].sorted.empty() && rows[i].sorted == sorted) return table[i];
    }
    return std::nullopt;
}

// Comparing operations rather than texts lets different spellings of one setting reach the same
// row.
std::optional<SpaceGroupRow> findSpaceGroupByHall(std::string_view hall) {
    const auto ops = operationsOfHallSymbol(hall);
    if (!ops) return std::nullopt;
    return findSpaceGroupByOperations(*ops);
}

std::optional<DerivedSymmetry> symmetryFromSymbols(std::string_view hall, std::string_view hermannMauguin,
                                                   std::string_view number, const Vec3& axisA, const Vec3& axisB,
                                                   const Vec3& axisC) {
    const std::optional<CellShape> shape = cellShape(axisA, axisB, axisC);
    if (!shape) return std::nullopt;

    std::optional<std::vector<SymmetryOperation>> ops;
    std::optional<SpaceGroupRow> row;
    // Sets ops when the name leads to a Hall symbol, and sets row only together with it, so that
    // the label belongs to the operators.
    const auto fromRow = [&](std::string_view name) {
        const auto found = findSpaceGroup(name, axisA, axisB, axisC);
        if (!found) return;
        if (const std::string h = hallSymbolOfRow(*found); !h.empty()) {
            ops = operationsOfHallSymbol(h);
            if (ops) row = found;
        } else if (found->setting == kUniqueAxisA) {
            // the cell's unique axis is a: the group's first unique-axis-a setting
            for (const HallSetting& s : hallSettings()) {
                if (s.number == found->number && uniqueAxisOf(s.number, s.choice) == 'a') {
                    ops = operationsOfHallSymbol(s.hall);
                    break;
                }
            }
        }
    };

    // Each later source is tried only while ops is empty, so a Hall text that cannot be read falls
    // through to the next one.
    if (!trim(hall).empty()) ops = operationsOfHallSymbol(hall);
    if (!ops && !trim(hermannMauguin).empty()) {
        fromRow(hermannMauguin);
        if (!ops) {
            if (const auto k = findHallSetting(hermannMauguin, shape)) ops = operationsOfHallSymbol(hallSettings()[*k].hall);
        }
    }
    if (!ops && !trim(number).empty()) fromRow(number);
    if (!ops) return std::nullopt;

    // Reached without a row when the operations came from a Hall symbol or straight from a Hall
    // setting; the label is then looked up by the operations.
    if (!row) row = findSpaceGroupByOperations(*ops);
    return DerivedSymmetry{row ? *row : unknownSymmetryRow(), symmetryTextOf(*ops)};
}

}  // namespace qx
