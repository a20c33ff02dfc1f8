#include "formats/sdf.hpp"

#include <array>
#include <new>
#include <unordered_map>

#include "formats/read_context.hpp"
#include "text/field_scanner.hpp"
#include "structure/isotopes.hpp"
#include "text/line_reader.hpp"
#include "text/plain_fields.hpp"
#include "structure/log.hpp"

namespace qx {

namespace {

constexpr LinePolicy kLines = kWholeLines;

bool isRecordEnd(std::string_view line) noexcept { return startsWith(line, "$$$$"); }
bool isCtabEnd(std::string_view line) noexcept { return startsWith(line, "M  END"); }

// MDL bond types as record codes: type 4 is aromatic (code 5), the query type 8 ("any") is
// code 4; other types are kept as read.
int bondCode(long long mdlType) noexcept {
    if (mdlType == 4) return 5;
    if (mdlType == 8) return 4;
    return symmetricIntOrZero(mdlType);
}

// A fixed-column field holding exactly one number (blanks around it allowed).
bool isColumnNumber(std::string_view field) noexcept { return isNumber(field); }
bool isColumnInteger(std::string_view field) noexcept {
    const std::string_view t = trim(field);
    if (t.empty()) return false;
    const auto p = parseIntegerPrefix(t);
    return p.ok() && p.used == t.size();
}

// The common V2000 atom line: the coordinate columns hold plain decimals and the mass
// difference and charge columns plain integers (each between blanks). True and the values,
// read once each, which are what the general road reads of such a line; false (nothing
// written) for any other line.
bool commonV2000Atom(std::string_view line, double& x, double& y, double& z, long long& massDifference,
                     long long& chargeCode) noexcept {
    double v[3];
    long long mass = 0;
    long long charge = 0;
    if (line.size() < 39 || line[30] != ' ' || !plain::columnDecimal(line.substr(0, 10), v[0]) ||
        !plain::columnDecimal(line.substr(10, 10), v[1]) || !plain::columnDecimal(line.substr(20, 10), v[2]) ||
        !plain::columnInteger(line.substr(34, 2), mass) || !plain::columnInteger(line.substr(36, 3), charge)) {
        return false;
    }
    x = v[0];
    y = v[1];
    z = v[2];
    massDifference = mass;
    chargeCode = charge;
    return true;
}

// The common V2000 bond line: three plain integers in columns 1-3, 4-6 and 7-9.
bool commonV2000Bond(std::string_view line, long long& a, long long& b, long long& type) noexcept {
    long long v[3];
    if (line.size() < 9 || !plain::columnInteger(line.substr(0, 3), v[0]) || !plain::columnInteger(line.substr(3, 3), v[1]) ||
        !plain::columnInteger(line.substr(6, 3), v[2])) {
        return false;
    }
    a = v[0];
    b = v[1];
    type = v[2];
    return true;
}

// The V2000 atom block's charge column: codes 1..7 are +3, +2, +1, a doublet radical, -1, -2, -3.
struct ChargeCode {
    int charge;
    int radical;
};
constexpr std::array<ChargeCode, 8> kChargeCodes = {
    {{0, 0}, {3, 0}, {2, 0}, {1, 0}, {0, StructureRecord::kRadicalDoublet}, {-1, 0}, {-2, 0}, {-3, 0}}};

// The values the property lines and keys may give: charges -15..15, radical codes 0..3, masses
// 1..999 (what the lines' three columns hold).
bool isChargeValue(long long v) noexcept { return v >= -15 && v <= 15; }
bool isRadicalValue(long long v) noexcept { return v >= 0 && v <= StructureRecord::kRadicalTriplet; }
bool isMassValue(long long v) noexcept { return v >= 1 && v <= 999; }

class SdfReader {
public:
    SdfReader(ReadContext& h, NameBuffer& name) : h_(h), r_(h.record), name_(name) {}

    int read() {
        const int result = readRecord();
        if (result == kReadOk) finishAtomProperties();
        return result;
    }

private:
    int readRecord() {
        std::string line;
        if (!next(line)) return kNoMoreStructures;
        bool allBlank = trim(line).empty();

        const std::string_view title = trimField(line);
        name_.set(title);
        appendComment(r_, cat(title, "\n"));
        r_.keywords.clear();

        // Header lines 2 and 3 and the counts line. Blank lines and nothing else up to the end of
        // the input are no molecule: a file may end with an empty line after its last "$$$$".
        std::string header[3];
        for (int k = 0; k < 3; ++k) {
            if (!next(header[k])) return allBlank ? kNoMoreStructures : kReadOk;
            if (isRecordEnd(header[k])) return kReadOk;
            allBlank = allBlank && trim(header[k]).empty();
        }
        if (const std::string_view t = trimField(header[0]); !t.empty()) appendComment(r_, cat("from SDF file: ", t, "\n"));
        if (const std::string_view t = trimField(header[1]); !t.empty()) appendComment(r_, cat(t, "\n"));

        const std::string& counts = header[2];
        const long long declaredAtoms = parseInt(column(counts, 0, 3));
        const long long declaredBonds = parseInt(column(counts, 3, 3));

        // V2000 blocks. Storage grows as lines arrive, so a declared count never allocates more
        // than the file holds; a block cut short by "M  END", "$$$$" or the end of the input
        // ends early and that line is handled as it would be after the blocks.
        bool pending = false;
        for (long long k = 0; k < declaredAtoms; ++k) {
            if (!next(line)) return kReadOk;
            if (isRecordEnd(line) || isCtabEnd(line)) {
                pending = true;
                break;
            }
            addV2000Atom(line);
        }
        for (long long k = 0; !pending && k < declaredBonds; ++k) {
            if (!next(line)) return kReadOk;
            if (isRecordEnd(line) || isCtabEnd(line)) {
                pending = true;
                break;
            }
            addV2000Bond(line);
        }
        return readTail(line, pending);
    }

    bool next(std::string& line) {
        return readCountedLine(h_, line, kLines);
    }

    void note(std::string_view what) {
        logMessage(cat("SDF record ", h_.structureCount, ", line ", h_.lineNumber, ": ", what, "\n"));
    }

    // An atom of the element symbol; D and T are hydrogen isotopes.
    void addAtom(std::string_view symbol, double x, double y, double zc) {
        const int isotope = hydrogenIsotopeOfSymbol(symbol);
        r_.atomicNumbers.push_back(isotope != 0 ? 1 : elementNumber(symbol));
        r_.coordinates.push_back({x, y, zc});
        if (isotope != 0) symbolIsotopes_.push_back({r_.atomCount() - 1, isotope});
    }

    // A bond between atom numbers counted from 1 of the atoms read so far; a bond that names an
    // atom outside the molecule is dropped, so the emitters can trust every stored bond.
    void addBond(long long first, long long second, long long mdlType) {
        const long long n = r_.atomCount();
        if (first < 1 || second < 1 || first > n || second > n) {
            note(cat("bond ", first, "-", second, " names an atom outside the ", n, " atoms: skipped"));
            return;
        }
        r_.bonds.push_back({static_cast<int>(first - 1), static_cast<int>(second - 1), bondCode(mdlType)});
    }

    // x 1-10, y 11-20, z 21-30, symbol 32-34, mass difference 35-36 and charge code 37-39 when
    // the line has those columns; white-space separated fields otherwise (free-format lines of
    // hand-made files).
    void addV2000Atom(std::string_view line) {
        double x = 0, y = 0, z = 0;
        std::string_view symbol;
        long long massDifference = 0, chargeCode = 0;
        if (commonV2000Atom(line, x, y, z, massDifference, chargeCode)) {
            symbol = trim(column(line, 31, 3));
        } else if (line.size() >= 32 && line[30] == ' ' && isColumnNumber(column(line, 0, 10)) &&
            isColumnNumber(column(line, 10, 10)) && isColumnNumber(column(line, 20, 10))) {
            x = parseDouble(column(line, 0, 10));
            y = parseDouble(column(line, 10, 10));
            z = parseDouble(column(line, 20, 10));
            symbol = trim(column(line, 31, 3));
            if (isColumnInteger(column(line, 34, 2))) massDifference = parseIntegerPrefix(trim(column(line, 34, 2))).value;
            if (isColumnInteger(column(line, 36, 3))) chargeCode = parseIntegerPrefix(trim(column(line, 36, 3))).value;
        } else {
            FieldScanner s(line);
            if (s.number(x) && s.number(y) && s.number(z) && s.word(symbol) && s.integer(massDifference)) {
                s.integer(chargeCode);
            }
        }
        addAtom(symbol, x, y, z);
        addAtomBlockProperties(massDifference, chargeCode);
    }

    // The atom block's mass difference (-3..4 from the periodic table's mass) and charge code of
    // the atom just added: kept aside, since property lines of the molecule replace them.
    void addAtomBlockProperties(long long massDifference, long long chargeCode) {
        const int atom = r_.atomCount() - 1;
        if (massDifference != 0) {
            const int mass = periodicTableMass(r_.atomicNumbers.back());
            if (massDifference < -3 || massDifference > 4 || mass == 0) {
                note(cat("mass difference ", massDifference, " of atom ", atom + 1, ": ignored"));
            } else {
                blockIsotopes_.push_back({atom, mass + static_cast<int>(massDifference)});
            }
        }
        if (chargeCode < 0 || chargeCode > 7) {
            note(cat("charge code ", chargeCode, " of atom ", atom + 1, ": ignored"));
        } else if (chargeCode != 0) {
            const ChargeCode code = kChargeCodes[static_cast<std::size_t>(chargeCode)];
            if (code.charge != 0) blockCharges_.push_back({atom, code.charge});
            if (code.radical != 0) blockRadicals_.push_back({atom, code.radical});
        }
    }

    // Atoms 1-3 and 4-6, type 7-9 by column: two three-digit atom numbers touch ("110115  1"
    // is atoms 110 and 115). White-space fields when the columns do not hold three integers.
    void addV2000Bond(std::string_view line) {
        long long a = 0, b = 0, type = 0;
        if (commonV2000Bond(line, a, b, type)) {
            // The common line, each column read once.
        } else if (line.size() >= 9 && isColumnInteger(column(line, 0, 3)) && isColumnInteger(column(line, 3, 3)) &&
            isColumnInteger(column(line, 6, 3))) {
            a = parseIntegerPrefix(column(line, 0, 3)).value;
            b = parseIntegerPrefix(column(line, 3, 3)).value;
            type = parseIntegerPrefix(column(line, 6, 3)).value;
        } else {
            FieldScanner s(line);
            if (!(s.integer(a) && s.integer(b) && s.integer(type))) {
                note("bond line without three numbers: skipped");
                return;
            }
        }
        addBond(a, b, type);
    }

    // ---- V3000 -----------------------------------------------------------------------------

    // Atom index fields need not run 1..n: while they do, an index is its position + 1;
    // the first one that does not builds a map of all of them.
    void rememberIndex(long long index) {
        const auto position = static_cast<int>(r_.atomicNumbers.size()) - 1;
        if (contiguous_ && index == position + 1) return;
        if (contiguous_) {
            contiguous_ = false;
            indexMap_.clear();
            for (int i = 0; i < position; ++i) indexMap_.emplace(i + 1, i);
        }
        indexMap_.emplace(index, position);
    }

    long long atomNumberOfIndex(long long index) const {
        if (contiguous_) return index;
        const auto it = indexMap_.find(index);
        return it == indexMap_.end() ? 0 : it->second + 1;
    }

    void clearAtoms() {
        r_.atomicNumbers.clear();
        r_.coordinates.clear();
        r_.formalCharges.clear();
        r_.isotopes.clear();
        r_.radicals.clear();
        symbolIsotopes_.clear();
        blockIsotopes_.clear();
        blockCharges_.clear();
        blockRadicals_.clear();
        indexMap_.clear();
        contiguous_ = true;
    }

    // The keys after "index symbol x y z aamap" of the atom just added: CHG=, RAD= and MASS=
    // (an absolute mass), kept aside like the V2000 atom block's. Words without "=" (the atom
    // map) and words inside a parenthesised list or a quoted text are not keys.
    void addV3000AtomKeys(std::string_view rest) {
        const int atom = r_.atomCount() - 1;
        int depth = 0;
        bool quoted = false;
        FieldScanner s(rest);
        for (std::string_view word; s.word(word);) {
            const bool isKey = depth == 0 && !quoted;
            for (const char c : word) {
                if (c == '"') quoted = !quoted;
                if (!quoted && c == '(') ++depth;
                if (!quoted && c == ')' && depth > 0) --depth;
            }
            const std::size_t eq = word.find('=');
            if (!isKey || eq == std::string_view::npos) continue;
            const std::string_view key = word.substr(0, eq);
            const std::string_view text = word.substr(eq + 1);
            std::vector<AtomValue>* values = nullptr;
            bool (*inRange)(long long) = nullptr;
            if (equalsNoCase(key, "CHG")) {
                values = &blockCharges_;
                inRange = &isChargeValue;
            } else if (equalsNoCase(key, "RAD")) {
                values = &blockRadicals_;
                inRange = &isRadicalValue;
            } else if (equalsNoCase(key, "MASS")) {
                values = &blockIsotopes_;
                inRange = &isMassValue;
            } else {
                continue;
            }
            const auto value = parseIntegerPrefix(text);
            if (!value.ok() || value.used != text.size() || !inRange(value.value)) {
                note(cat(word, " of atom ", atom + 1, ": ignored"));
            } else if (value.value != 0) {
                values->push_back({atom, static_cast<int>(value.value)});
            }
        }
    }

    // "M  CHGnn8 aaa vvv ...", "M  ISO..." and "M  RAD...": a count, then that many pairs of an
    // atom number and its value. True for such a line (whatever it holds).
    bool handlePropertyLine(std::string_view line) {
        enum Kind { kCharge, kIsotope, kRadical } kind;
        if (startsWith(line, "M  CHG")) {
            kind = kCharge;
        } else if (startsWith(line, "M  ISO")) {
            kind = kIsotope;
        } else if (startsWith(line, "M  RAD")) {
            kind = kRadical;
        } else {
            return false;
        }
        const std::string_view what = line.substr(0, 6);
        // The first line of its kind sets aside what the atom lines gave: any charge or radical
        // line replaces the charges and radicals of the atom lines, an isotope line their masses.
        if (kind == kIsotope) {
            sawIsotopeLines_ = true;
        } else {
            sawChargeLines_ = true;
        }
        FieldScanner s(line.substr(6));
        long long declared = 0;
        if (!s.integer(declared) || declared < 0) {
            note(cat(what, " line without an entry count: skipped"));
            return true;
        }
        long long found = 0;
        for (long long atom = 0, value = 0; found < declared && s.integer(atom) && s.integer(value); ++found) {
            const long long n = r_.atomCount();
            if (atom < 1 || atom > n) {
                note(cat(what, " entry for atom ", atom, " of ", n, ": skipped"));
                continue;
            }
            const int index = static_cast<int>(atom - 1);
            const bool valid = kind == kCharge ? isChargeValue(value) : kind == kIsotope ? isMassValue(value) : isRadicalValue(value);
            if (!valid) {
                note(cat(what, " value ", value, " of atom ", atom, ": skipped"));
                continue;
            }
            const int v = static_cast<int>(value);
            if (kind == kCharge) r_.setFormalCharge(index, v);
            if (kind == kIsotope) r_.setIsotope(index, v);
            if (kind == kRadical) r_.setRadical(index, v);
        }
        if (found < declared) note(cat(what, " line declares ", declared, " entries and holds ", found));
        return true;
    }

    // At the end of the molecule: the atom lines' charges, radicals and masses go into the record
    // unless property lines replaced them; the symbols' isotopes (D, T) unless a property line
    // gave their atoms a mass; then the totals.
    void finishAtomProperties() {
        if (!sawChargeLines_) {
            for (const AtomValue& v : blockCharges_) r_.setFormalCharge(v.atom, v.value);
            for (const AtomValue& v : blockRadicals_) r_.setRadical(v.atom, v.value);
        }
        for (const AtomValue& v : symbolIsotopes_) {
            if (r_.isotope(v.atom) == 0) r_.setIsotope(v.atom, v.value);
        }
        if (!sawIsotopeLines_) {
            for (const AtomValue& v : blockIsotopes_) r_.setIsotope(v.atom, v.value);
        }
        takeTotalsFromAtoms(r_);
    }

    void handleV3000(std::string_view text) {
        const auto w = splitWords<3>(text);
        if (w.count < 2) return;
        if (w[0] == "COUNTS") {
            FieldScanner s(text);
            std::string_view skip;
            s.word(skip);
            long long atoms = 0, bonds = 0;
            s.integer(atoms);
            s.integer(bonds);
            v3000Atoms_ = atoms;
            v3000Bonds_ = bonds;
            clearAtoms();
            r_.bonds.clear();
            return;
        }
        if (w[0] == "BEGIN") {
            if (w[1] == "ATOM") {
                inAtoms_ = true;
                inBonds_ = false;
                clearAtoms();
            } else if (w[1] == "BOND") {
                inBonds_ = true;
                inAtoms_ = false;
                r_.bonds.clear();
            }
            return;
        }
        if (w[0] == "END") {
            inAtoms_ = inBonds_ = false;
            return;
        }
        if (inAtoms_ && r_.atomCount() < v3000Atoms_) {
            // index symbol x y z ...
            FieldScanner s(text);
            long long index = 0;
            std::string_view symbol;
            double x = 0, y = 0, z = 0;
            const bool complete = s.integer(index) && s.word(symbol) && s.number(x) && s.number(y) && s.number(z);
            addAtom(symbol, x, y, z);
            rememberIndex(index);
            if (complete) addV3000AtomKeys(s.rest());
        } else if (inBonds_ && r_.bondCount() < v3000Bonds_) {
            // index type first second: the atoms by their index fields
            FieldScanner s(text);
            long long index = 0, type = 0, a = 0, b = 0;
            if (s.integer(index) && s.integer(type) && s.integer(a) && s.integer(b)) {
                addBond(atomNumberOfIndex(a), atomNumberOfIndex(b), type);
            }
        }
    }

    // ---- after the blocks ------------------------------------------------------------------

    struct DataItem {
        bool open = false;
        std::string name;
        std::string value;
    };

    // The item's name: the text between the first "<" and the following ">" (a later bracketed
    // name replaces it, an unclosed "<" empties it); without one, a word "DT" + digit after a
    // blank or ">".
    static std::string itemName(std::string_view header) {
        std::string name;
        bool found = false;
        for (std::size_t p = header.find('<'); p != std::string_view::npos; p = header.find('<', p + 1)) {
            const std::size_t close = header.find('>', p + 1);
            if (close == std::string_view::npos) {
                name.clear();
                break;
            }
            name.assign(header.substr(p + 1, close - p - 1));
            found = true;
            p = close;
        }
        if (found) return name;
        for (std::size_t p = 0; p + 2 < header.size(); ++p) {
            const bool after = p == 0 || header[p - 1] == ' ' || header[p - 1] == '>';
            if (after && header[p] == 'D' && header[p + 1] == 'T' && isDigit(header[p + 2])) {
                std::size_t e = p;
                while (e < header.size() && !isSpace(header[e])) ++e;
                return std::string(header.substr(p, e - p));
            }
        }
        return name;
    }

    void closeItem(DataItem& item) {
        if (item.open && !item.name.empty() && !item.value.empty()) {
            appendCellDefinition(r_, cat(item.name, "=", item.value));
        }
        item = DataItem{};
    }

    int readTail(std::string& line, bool pending) {
        bool afterEnd = false;
        DataItem item;
        std::string joined;
        for (;;) {
            if (!pending && !next(line)) break;
            pending = false;
            if (isRecordEnd(line)) break;
            if (!afterEnd) {
                if (isCtabEnd(line)) {
                    afterEnd = true;
                    continue;
                }
                if (handlePropertyLine(line)) continue;
                if (!startsWith(line, "M  V30 ")) continue;
                // A line ending in "-" (trailing blanks aside) continues on the next "M  V30 " line.
                joined.assign(trimRight(std::string_view(line).substr(7)));
                while (!joined.empty() && joined.back() == '-') {
                    joined.pop_back();
                    if (!next(line)) break;
                    if (!startsWith(line, "M  V30 ")) {
                        pending = true;
                        break;
                    }
                    joined.append(trimRight(std::string_view(line).substr(7)));
                }
                handleV3000(joined);
                continue;
            }
            // Data items.
            const std::string_view field = trimField(line);
            if (!item.open) {
                if (!line.empty() && line[0] == '>') {
                    item.open = true;
                    item.name = itemName(std::string_view(line).substr(1));
                }
                continue;
            }
            if (field.empty()) {
                closeItem(item);
                continue;
            }
            if (item.value.empty()) {
                const auto w = splitWords<1>(field);
                item.value.assign(w[0]);
            }
        }
        // An item whose blank line is missing before "$$$$" or the end of the input is kept.
        closeItem(item);
        return kReadOk;
    }

    ReadContext& h_;
    StructureRecord& r_;
    NameBuffer& name_;
    bool inAtoms_ = false;
    bool inBonds_ = false;
    long long v3000Atoms_ = 0;
    long long v3000Bonds_ = 0;
    bool contiguous_ = true;
    std::unordered_map<long long, int> indexMap_;

    // Atom properties of the atom lines, by atom (from 0), until the molecule ends.
    struct AtomValue {
        int atom;
        int value;
    };
    std::vector<AtomValue> symbolIsotopes_;
    std::vector<AtomValue> blockIsotopes_;
    std::vector<AtomValue> blockCharges_;
    std::vector<AtomValue> blockRadicals_;
    bool sawChargeLines_ = false;
    bool sawIsotopeLines_ = false;
};

}  // namespace

int readSdf(ReadContext& handle, NameBuffer& name, std::string& message) {
    return readWithStorageGuard(handle, message, [&] { return SdfReader(handle, name).read(); });
}

}  // namespace qx
