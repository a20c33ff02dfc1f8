#include "formats/mol2.hpp"

#include <array>
#include <new>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/read_context.hpp"
#include "text/field_scanner.hpp"
#include "structure/isotopes.hpp"
#include "text/line_reader.hpp"
#include "text/plain_fields.hpp"
#include "structure/log.hpp"

namespace qx {

namespace {

constexpr LinePolicy kLines = kWholeLines;

struct TypeElement {
    std::string_view type;
    int z;
};

// SYBYL atom types, compared ignoring case; the first match wins.
constexpr std::array<TypeElement, 32> kSybylTypes = {{
    {"", 0},     {"C.3", 6},  {"C.2", 6},   {"C.ar", 6}, {"C.1", 6},   {"N.3", 7},  {"N.2", 7},   {"N.1", 7},
    {"O.3", 8},  {"O.2", 8},  {"S.3", 16},  {"N.ar", 7}, {"P.3", 15},  {"H", 1},    {"Br", 35},   {"Cl", 17},
    {"F", 9},    {"I", 53},   {"S.2", 16},  {"N.pl3", 7}, {"LP", 0},   {"Na", 11},  {"K", 19},    {"Ca", 20},
    {"Li", 3},   {"Al", 13},  {"Du", 0},    {"Si", 14},  {"N.am", 7},  {"S.O", 16}, {"S.O2", 16}, {"N.4", 7},
}};

// Force-field types written by GAFF/AMBER tools, all lower case. Read by the SYBYL rule, ca
// would be calcium, os osmium, ho holmium, ha element 105 and c3 or hc nothing at all.
constexpr auto kForceFieldTypes = std::to_array<TypeElement>({
    {"c", 6},   {"c1", 6},  {"c2", 6},  {"c3", 6},  {"ca", 6},  {"cp", 6},  {"cq", 6},  {"cc", 6},  {"cd", 6},
    {"ce", 6},  {"cf", 6},  {"cg", 6},  {"ch", 6},  {"cx", 6},  {"cy", 6},  {"cu", 6},  {"cv", 6},  {"cz", 6},
    {"cs", 6},  {"c5", 6},  {"c6", 6},  {"h1", 1},  {"h2", 1},  {"h3", 1},  {"h4", 1},  {"h5", 1},  {"ha", 1},
    {"hc", 1},  {"hn", 1},  {"ho", 1},  {"hp", 1},  {"hs", 1},  {"hw", 1},  {"hx", 1},  {"f", 9},   {"cl", 17},
    {"br", 35}, {"i", 53},  {"n", 7},   {"n1", 7},  {"n2", 7},  {"n3", 7},  {"n4", 7},  {"na", 7},  {"nb", 7},
    {"nc", 7},  {"nd", 7},  {"ne", 7},  {"nf", 7},  {"nh", 7},  {"no", 7},  {"ns", 7},  {"nt", 7},  {"nx", 7},
    {"ny", 7},  {"nz", 7},  {"n+", 7},  {"nu", 7},  {"nv", 7},  {"n5", 7},  {"n6", 7},  {"n7", 7},  {"n8", 7},
    {"n9", 7},  {"ni", 7},  {"nj", 7},  {"nk", 7},  {"nl", 7},  {"nm", 7},  {"nn", 7},  {"np", 7},  {"nq", 7},
    {"o", 8},   {"oh", 8},  {"os", 8},  {"ow", 8},  {"op", 8},  {"oq", 8},  {"p2", 15}, {"p3", 15}, {"p4", 15},
    {"p5", 15}, {"pb", 15}, {"pc", 15}, {"pd", 15}, {"pe", 15}, {"pf", 15}, {"px", 15}, {"py", 15}, {"s", 16},
    {"s2", 16}, {"s4", 16}, {"s6", 16}, {"sh", 16}, {"ss", 16}, {"sx", 16}, {"sy", 16}, {"sp", 16}, {"sq", 16},
});

// The element part of a type: the characters before the first "." but at most two.
std::string_view elementPart(std::string_view type) noexcept {
    std::string_view element = type.substr(0, type.find('.'));
    return element.size() > 2 ? element.substr(0, 2) : element;
}

bool hasUpperCase(std::string_view s) noexcept {
    for (const char c : s) {
        if (c >= 'A' && c <= 'Z') return true;
    }
    return false;
}

// The bond order of a Tripos bond type; 0 for "nc" (no bond).
int bondOrder(std::string_view type) noexcept {
    if (type == "2") return 2;
    if (type == "3") return 3;
    if (type == "5" || equalsNoCase(type, "ar")) return 5;
    if (equalsNoCase(type, "nc")) return 0;
    return 1;  // 1, 4, am, du, un and anything else
}

// The names of a molecule's atoms so far, ignoring case: each a label's text (at most 15
// characters, no NUL) lower-cased and padded with NULs to 16 bytes, in an open-addressed table
// that doubles when half full. Constant time per name, and no allocation per atom.
class NameSet {
public:
    NameSet() : keys_(64), used_(64, 0) {}

    // True when the name was not in the set (it is now).
    bool insert(std::string_view name) {
        if ((count_ + 1) * 2 > keys_.size()) grow();
        const Key key = keyOf(name);
        for (std::size_t i = slotOf(key);; i = (i + 1) & (keys_.size() - 1)) {
            if (used_[i] == 0) {
                keys_[i] = key;
                used_[i] = 1;
                ++count_;
                return true;
            }
            if (keys_[i] == key) return false;
        }
    }

private:
    using Key = std::array<std::uint64_t, 2>;

    static Key keyOf(std::string_view name) noexcept {
        std::array<char, 16> text{};
        const std::size_t n = name.size() < text.size() ? name.size() : text.size();
        for (std::size_t i = 0; i < n; ++i) text[i] = toLower(name[i]);
        Key key;
        std::memcpy(key.data(), text.data(), sizeof key);
        return key;
    }
    std::size_t slotOf(const Key& key) const noexcept {
        const std::uint64_t h = (key[0] * 0x9E3779B97F4A7C15ULL) ^ (key[1] * 0xC2B2AE3D27D4EB4FULL);
        return static_cast<std::size_t>(h ^ (h >> 29)) & (keys_.size() - 1);
    }
    void grow() {
        std::vector<Key> keys(keys_.size() * 2);
        std::vector<unsigned char> used(keys.size(), 0);
        keys.swap(keys_);
        used.swap(used_);
        count_ = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (used[i] == 0) continue;
            std::size_t j = slotOf(keys[i]);
            while (used_[j] != 0) j = (j + 1) & (keys_.size() - 1);
            keys_[j] = keys[i];
            used_[j] = 1;
            ++count_;
        }
    }

    std::vector<Key> keys_;
    std::vector<unsigned char> used_;
    std::size_t count_ = 0;
};

bool containsTag(std::string_view line, std::string_view tag) noexcept { return line.find(tag) != std::string_view::npos; }

class Mol2Reader {
public:
    Mol2Reader(ReadContext& h, NameBuffer& name, std::string& message)
        : h_(h), r_(h.record), name_(name), message_(message) {}

    int read() {
        std::string_view line;
        do {
            if (!next(line)) return kNoMoreStructures;
        } while (!containsTag(line, "@<TRIPOS>MOLECULE"));
        if (!next(line)) return kNoMoreStructures;
        // The name without trailing white space; its first character is never removed.
        std::string_view title = line;
        while (title.size() > 1 && isSpace(title.back())) title.remove_suffix(1);
        name_.set(title);
        if (!next(line)) return kNoMoreStructures;
        const long long countsLine = h_.lineNumber;
        long long declaredAtoms = 0, declaredBonds = 0;
        {
            FieldScanner s(line);
            if (s.integer(declaredAtoms)) s.integer(declaredBonds);
        }

        // Storage grows as atom lines arrive: a declared count never allocates more than the
        // file holds. A record tag inside a block ends it early (a count larger than the
        // block), and a MOLECULE tag always ends this molecule, so that a wrong count or a
        // missing BOND record never swallows the next molecule.
        bool haveLine = false;
        if (int stop = seek("@<TRIPOS>ATOM", line); stop != 0) {
            return stop > 0 ? kReadOk : finishAtEnd("@<TRIPOS>ATOM", declaredAtoms, "atom", "atoms", countsLine);
        }
        NameSet names;
        for (long long k = 0; k < declaredAtoms; ++k) {
            if (!next(line)) return endsInBlock(k, declaredAtoms, "atom", "atoms", countsLine);
            if (containsTag(line, "@<TRIPOS>")) {
                haveLine = true;
                break;
            }
            addAtom(line, names);
        }
        if (int stop = seek("@<TRIPOS>BOND", line, haveLine); stop != 0) {
            return stop > 0 ? kReadOk : finishAtEnd("@<TRIPOS>BOND", declaredBonds, "bond", "bonds", countsLine);
        }
        for (long long k = 0; k < declaredBonds; ++k) {
            if (!next(line)) return endsInBlock(k, declaredBonds, "bond", "bonds", countsLine);
            if (containsTag(line, "@<TRIPOS>")) {
                if (containsTag(line, "@<TRIPOS>MOLECULE")) h_.pendingLine = line;
                break;
            }
            addBond(line);
        }
        return kReadOk;
    }

private:
    // The next line, valid until the next call: straight from the stream's buffer when it can be.
    bool next(std::string_view& line) {
        if (!h_.pendingLine.empty()) {
            storage_.assign(withoutLineEnd(h_.pendingLine));
            h_.pendingLine.clear();
            line = storage_;
            return true;
        }
        return readCountedLineView(h_, line, storage_, kLines);
    }

    // Reads on (from line itself when haveLine) to the line holding tag: 0 found, 1 a MOLECULE
    // tag came first (kept for the next call), -1 the end of the input came first.
    int seek(std::string_view tag, std::string_view& line, bool haveLine = false) {
        for (;;) {
            if (!haveLine && !next(line)) return -1;
            haveLine = false;
            if (containsTag(line, tag)) return 0;
            if (containsTag(line, "@<TRIPOS>MOLECULE")) {
                h_.pendingLine = line;
                return 1;
            }
        }
    }

    // The input ended before a block's record: a block that declares nothing is simply absent.
    int finishAtEnd(std::string_view tag, long long declared, std::string_view one, std::string_view many,
                    long long countsLine) {
        if (declared <= 0) return kReadOk;
        message_ = cat("line ", h_.lineNumber, ": the file ends before the ", tag, " record of the ",
                       counted(declared, one, many), " declared on line ", countsLine);
        return -1;
    }

    // The input ended inside a block, after read of the declared lines.
    int endsInBlock(long long read, long long declared, std::string_view one, std::string_view many, long long countsLine) {
        message_ = cat("line ", h_.lineNumber, ": the file ends after ", read, " of the ", counted(declared, one, many),
                       " declared on line ", countsLine);
        return -1;
    }

    // "%d %s %lf %lf %lf %s": id (ignored), name, x, y, z, type; what a line does not supply is
    // 0 or empty.
    void addAtom(std::string_view line, NameSet& names) {
        Mol2AtomFields f;
        if (!scanCommonMol2AtomLine(line, f)) f = scanMol2AtomLine(line);
        const std::string_view atomName = f.name;
        const std::string_view type = f.type;
        const double x = f.x, y = f.y, z = f.z;
        r_.atomicNumbers.push_back(elementOfType(type));
        r_.coordinates.push_back({x, y, z});
        if (r_.atomicNumbers.back() == 1) r_.setIsotope(r_.atomCount() - 1, hydrogenIsotopeOfSymbol(elementPart(type)));
        // The label is the name cut to 15 characters, or empty when an earlier atom of the
        // molecule has that name already (ignoring case): looked up in a set, not by a scan.
        AtomLabel label(atomName);
        if (!names.insert(label.view())) label.clear();
        r_.atomLabels.push_back(label);
    }

    // "%d %d %d %20s": id (ignored), first and second atom (from 1), bond type.
    void addBond(std::string_view line) {
        Mol2BondFields f;
        if (!scanCommonMol2BondLine(line, f)) f = scanMol2BondLine(line);
        const long long a = f.first, b = f.second;
        std::string_view type = f.type;
        if (type.size() > 20) type = type.substr(0, 20);
        const int order = bondOrder(type);
        if (order == 0) return;
        const long long n = r_.atomCount();
        if (a < 1 || b < 1 || a > n || b > n) {
            logMessage(cat("mol2 molecule ", h_.structureCount, ", line ", h_.lineNumber, ": bond ", a, "-", b,
                           " names an atom outside the ", n, " atoms: skipped\n"));
            return;
        }
        r_.bonds.push_back({static_cast<int>(a - 1), static_cast<int>(b - 1), order});
    }

    // mol2Element of a type, remembered for the few types a molecule uses: a type of up to 7
    // characters (none of them NUL, which would end it in the slot) has one slot, chosen by its
    // first character and length.
    int elementOfType(std::string_view type) noexcept {
        if (type.empty() || type.size() > 7 || type.find('\0') != std::string_view::npos) return mol2Element(type);
        TypeSlot& slot = types_[(static_cast<unsigned char>(type[0]) * 8 + type.size()) % types_.size()];
        if (slot.type != type) {
            slot.type.assign(type);
            slot.z = mol2Element(type);
        }
        return slot.z;
    }

    struct TypeSlot {
        FixedText<8> type;  // empty: no type yet (the empty type is never kept)
        int z = 0;
    };
    std::array<TypeSlot, 64> types_{};

    std::string storage_;  // the line when it is not read where the stream buffers it
    ReadContext& h_;
    StructureRecord& r_;
    NameBuffer& name_;
    std::string& message_;
};

}  // namespace

Mol2AtomFields scanMol2AtomLine(std::string_view line) noexcept {
    Mol2AtomFields f;
    FieldScanner s(line);
    long long id = 0;
    if (s.integer(id) && s.word(f.name) && s.number(f.x) && s.number(f.y) && s.number(f.z)) s.word(f.type);
    return f;
}

Mol2BondFields scanMol2BondLine(std::string_view line) noexcept {
    Mol2BondFields f;
    FieldScanner s(line);
    long long id = 0;
    if (s.integer(id) && s.integer(f.first) && s.integer(f.second)) s.word(f.type);
    return f;
}

namespace {

// The first byte from p on that is no white space: runs of blanks passed over in bulk.
const char* skipSpace(const char* p, const char* end) noexcept {
    for (;;) {
        p = plain::skipBlanks(p, end);
        if (p == end || !isSpace(*p)) return p;
        ++p;
    }
}

// A word from p on (after white space): false at the end of the line.
bool nextWord(const char*& p, const char* end, std::string_view& word) noexcept {
    p = skipSpace(p, end);
    if (p == end) return false;
    const char* const b = p;
    while (p != end && !isSpace(*p)) ++p;
    word = std::string_view(b, static_cast<std::size_t>(p - b));
    return true;
}

}  // namespace

bool scanCommonMol2AtomLine(std::string_view line, Mol2AtomFields& fields) noexcept {
    const char* p = line.data();
    const char* const end = p + line.size();
    long long id = 0;
    Mol2AtomFields f;
    p = skipSpace(p, end);
    if (!plain::integer(p, end, id, isSpace) || !nextWord(p, end, f.name)) return false;
    for (double* v : {&f.x, &f.y, &f.z}) {
        p = skipSpace(p, end);
        if (!plain::decimal(p, end, *v, isSpace)) return false;
    }
    nextWord(p, end, f.type);
    fields = f;
    return true;
}

bool scanCommonMol2BondLine(std::string_view line, Mol2BondFields& fields) noexcept {
    const char* p = line.data();
    const char* const end = p + line.size();
    long long id = 0;
    Mol2BondFields f;
    for (long long* v : {&id, &f.first, &f.second}) {
        p = skipSpace(p, end);
        if (!plain::integer(p, end, *v, isSpace)) return false;
    }
    nextWord(p, end, f.type);
    fields = f;
    return true;
}

int mol2Element(std::string_view type) noexcept {
    if (!hasUpperCase(type)) {
        for (const TypeElement& t : kForceFieldTypes) {
            if (t.type == type) return t.z;
        }
    }
    for (const TypeElement& t : kSybylTypes) {
        if (equalsNoCase(t.type, type)) return t.z;
    }
    // The element part, matched ignoring case against Du, the symbols H through Lr, Rf and Ha
    // (105), and D and T (hydrogen isotopes).
    const std::string_view element = elementPart(type);
    if (equalsNoCase(element, "Ha")) return 105;
    if (hydrogenIsotopeOfSymbol(element) != 0) return 1;
    const int z = elementNumber(element);
    return z <= 104 ? z : 0;
}

int readMol2(ReadContext& handle, NameBuffer& name, std::string& message) {
    return readWithStorageGuard(handle, message, [&] { return Mol2Reader(handle, name, message).read(); });
}

}  // namespace qx
