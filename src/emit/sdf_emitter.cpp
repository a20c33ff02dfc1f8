#include "emit/sdf_emitter.hpp"

#include <array>
#include <ctime>

#include "platform/platform.hpp"
#include "text/numbers.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

enum Stage : int {
    kStart = 0,
    kProgram = 1,   // the name line is written
    kCounts = 2,    // program and comment lines written
    kAtoms = 3,     // emitIndex: next atom (V3000: 0 also means the block header is to come)
    kBonds = 4,       // emitIndex: next bond (V3000 likewise)
    kProperties = 5,  // V2000 charge, isotope and radical lines; emitIndex: see putPropertyLine
    kEnd = 6,         // the closing lines of the connection table
    kData = 7,        // emitIndex: offset in cellDefinitions of the next data item
    kFinished = 8,
};

SdfTimestamp localNow();

struct SdfEmitterState {
    SdfClock clock = &localNow;
    // The local time of the last second asked for: converting it looks at the time-zone data,
    // which is not worth doing for every record of a large file.
    std::time_t lastSecond = -1;
    SdfTimestamp lastTime{};
} gSdf;

SdfTimestamp localNow() {
    const std::time_t now = static_cast<std::time_t>(platform::secondsSinceEpoch());
    if (now == gSdf.lastSecond) return gSdf.lastTime;
    SdfTimestamp t;
    // The host calls from one thread; the C library's static result is copied at once.
    if (const std::tm* tm = std::localtime(&now); tm != nullptr) {
        t.month = tm->tm_mon + 1;
        t.day = tm->tm_mday;
        t.year = tm->tm_year + 1900;
        t.hour = tm->tm_hour;
        t.minute = tm->tm_min;
    }
    gSdf.lastSecond = now;
    gSdf.lastTime = t;
    return t;
}

// Data items: names and values of at most 131 characters, and the whole item within one piece.
constexpr std::size_t kDataTextLimit = 131;

void put2(Piece& p, int value) {
    const int v = value < 0 ? 0 : value % 100;
    if (v < 10) p.append("0", 1);
    putInt(p, v);
}

// "AACORVANE6%10s%2s%2d%10.5f%12.5f%d\n": program columns, the date "%m%d%y%H%M", an empty
// dimension code, scaling factors 1 and 1.0, energy 0.0, registry number 0.
void putProgramLine(Piece& p) {
    const SdfTimestamp t = gSdf.clock();
    p.clear();
    p.append("AACORVANE6");
    put2(p, t.month);
    put2(p, t.day);
    put2(p, t.year);
    put2(p, t.hour);
    put2(p, t.minute);
    p.append("   1   1.00000     0.000000\n");
}

// The MDL symbol of an atom: a dummy atom (or a number outside the table) is "*", the symbol
// strict molfile readers know; "Du" would make them drop the molecule.
std::string_view mdlSymbol(int z) {
    if (z <= 0 || z > kMaxElement) return "*";
    return elementSymbol(z);
}

// Record order codes as MDL bond types: aromatic (5) is type 4, code 4 is the query type 8.
int mdlBondType(int order) {
    if (order == 4) return 8;
    if (order == 5) return 4;
    return order;
}

// V2000 has three columns for each count and ten (four decimals) for each coordinate. A molecule
// that does not fit would shift or run together its columns, so it is written as V3000, whose
// fields are white-space separated. Decided once per structure and kept in emitScratch.
bool fitsV2000(const StructureRecord& r) {
    if (r.atomCount() > 999 || r.bondCount() > 999) return false;
    std::string text;
    for (const Vec3& c : r.coordinates) {
        for (const double v : c) {
            if (v > -9999.0 && v < 99999.0) continue;  // plainly fits: no need to format it
            text.clear();
            putFixed(text, v, 0, 4);
            if (text.size() > 10) return false;
        }
    }
    return true;
}

bool writesV3000(const StructureRecord& r, EmitCursor& c) {
    if (c.scratch.empty()) c.scratch.push_back(fitsV2000(r) ? 0 : 1);
    return c.scratch.front() != 0;
}

// "%3d" x 11 and the version: the standard 39-character counts line, with 999 in the
// additional-properties field; strict readers reject shorter ones.
void putCountsLine(Piece& p, int atoms, int bonds, std::string_view version) {
    p.clear();
    putInt(p, atoms, 3);
    putInt(p, bonds, 3);
    for (int i = 0; i < 8; ++i) p.append("  0", 3);
    p.append("999 ", 4);
    p.append(version);
    p.append("\n", 1);
}

// "%10.4f%10.4f%10.4f %-3s%2d%3d%3d%3d%3d%3d\n": mass difference 0, charge 0, stereo parity 3,
// hydrogen count, stereo care and valence 0.
void putAtomV2000(Piece& p, const StructureRecord& r, std::size_t i) {
    p.clear();
    for (const double c : r.coordinates[i]) putFixed(p, c, 10, 4);
    p.append(" ", 1);
    putText(p, mdlSymbol(r.atomicNumbers[i]), 3, true);
    p.append(" 0  0  3  0  0  0\n");
}

// "%3d%3d%3d%3d%3d%3d\n"
void putBondV2000(Piece& p, const Bond& b) {
    p.clear();
    putInt(p, static_cast<long long>(b.first) + 1, 3);
    putInt(p, static_cast<long long>(b.second) + 1, 3);
    putInt(p, mdlBondType(b.order), 3);
    p.append("  0  0  0\n");
}

// "M  V30 index symbol x y z 0\n", with " CHG=charge", " RAD=code" and " MASS=mass" before the
// line feed for an atom that has them.
void putAtomV3000(Piece& p, const StructureRecord& r, std::size_t i) {
    p.clear();
    p.append("M  V30 ");
    putInt(p, static_cast<long long>(i) + 1);
    p.append(" ", 1);
    p.append(mdlSymbol(r.atomicNumbers[i]));
    for (const double c : r.coordinates[i]) {
        p.append(" ", 1);
        putFixed(p, c, 0, 4);
    }
    p.append(" 0");
    const int atom = static_cast<int>(i);
    if (const int v = r.formalCharge(atom); v != 0) {
        p.append(" CHG=");
        putInt(p, v);
    }
    if (const int v = r.radical(atom); v != 0) {
        p.append(" RAD=");
        putInt(p, v);
    }
    if (const int v = r.isotope(atom); v != 0) {
        p.append(" MASS=");
        putInt(p, v);
    }
    p.append("\n", 1);
}

// The V2000 property lines: "M  CHG", "M  RAD" and "M  ISO", each "%3d" entries (at most 8)
// of " %3d %3d", atom number and value, for the atoms whose value is not 0. emitIndex walks
// the three properties' atoms in turn: index / atoms is the property, index % atoms the atom
// (V2000 has at most 999 atoms, so the index stays small).
struct PropertyLines {
    std::string_view head;
    const std::vector<int>& values;
};

constexpr int kPropertyKinds = 3;
constexpr int kEntriesPerLine = 8;

// The next line from index on into p, index moved past its last entry; false when no atom is
// left with a value.
bool putPropertyLine(Piece& p, const StructureRecord& r, int& index) {
    const int n = r.atomCount();
    const std::array<PropertyLines, kPropertyKinds> kinds = {
        {{"M  CHG", r.formalCharges}, {"M  RAD", r.radicals}, {"M  ISO", r.isotopes}}};
    if (n == 0) return false;
    for (int kind = index / n; kind < kPropertyKinds; ++kind, index = kind * n) {
        const std::vector<int>& values = kinds[static_cast<std::size_t>(kind)].values;
        const int end = values.size() < static_cast<std::size_t>(n) ? static_cast<int>(values.size()) : n;
        std::array<int, kEntriesPerLine> atoms{};
        std::size_t count = 0;
        int atom = index - kind * n;
        for (; atom < end && count < atoms.size(); ++atom) {
            if (values[static_cast<std::size_t>(atom)] != 0) atoms[count++] = atom;
        }
        if (count == 0) continue;
        p.clear();
        p.append(kinds[static_cast<std::size_t>(kind)].head);
        putInt(p, static_cast<long long>(count), 3);
        for (std::size_t k = 0; k < count; ++k) {
            p.append(" ", 1);
            putInt(p, static_cast<long long>(atoms[k]) + 1, 3);
            p.append(" ", 1);
            putInt(p, values[static_cast<std::size_t>(atoms[k])], 3);
        }
        p.append("\n", 1);
        index = kind * n + atom;
        return true;
    }
    index = kPropertyKinds * n;
    return false;
}

// "M  V30 index type first second\n"
void putBondV3000(Piece& p, const Bond& b, std::size_t j) {
    p.clear();
    p.append("M  V30 ");
    putInt(p, static_cast<long long>(j) + 1);
    p.append(" ", 1);
    putInt(p, mdlBondType(b.order));
    p.append(" ", 1);
    putInt(p, static_cast<long long>(b.first) + 1);
    p.append(" ", 1);
    putInt(p, static_cast<long long>(b.second) + 1);
    p.append("\n", 1);
}

// Removes one pair of enclosing double quotes, twice at most; then an unpaired leading quote
// (and, for values, an unpaired trailing one).
std::string_view unquote(std::string_view s, bool isValue) {
    for (int i = 0; i < 2 && s.size() >= 2 && s.front() == '"' && s.back() == '"'; ++i) s = s.substr(1, s.size() - 2);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s;
    if (!s.empty() && s.front() == '"') {
        s.remove_prefix(1);
    } else if (isValue && !s.empty() && s.back() == '"') {
        s.remove_suffix(1);
    }
    return s;
}

// The cell definitions as far as they are written: up to the NUL and the capacity.
std::string_view definitionText(const StructureRecord& r) {
    if (r.cellDefinitionsCapacity <= 0) return {};
    std::string_view t(r.cellDefinitions);
    if (const std::size_t nul = t.find('\0'); nul != std::string_view::npos) t = t.substr(0, nul);
    const auto capacity = static_cast<std::size_t>(r.cellDefinitionsCapacity);
    if (t.size() > capacity) t = t.substr(0, capacity);
    return t;
}

// One data item from offset on: "> <name>\n value\n\n" into p, offset moved past the item's
// line. False when no item follows: fewer than two characters left, or a line without "="
// (which ends the data items; its text is not taken as part of a name).
bool nextDataItem(std::string_view text, std::size_t& offset, Piece& p) {
    if (offset + 2 > text.size()) return false;
    std::size_t b = offset;
    while (b < text.size() && isSpace(text[b])) ++b;
    const std::size_t lineEnd = text.find_first_of("\r\n", b);
    const std::size_t eq = text.find('=', b);
    if (eq == std::string_view::npos || (lineEnd != std::string_view::npos && lineEnd < eq)) return false;
    const std::size_t valueEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd;

    std::string_view name = unquote(text.substr(b, eq - b), false);
    std::string_view value = unquote(trimRight(text.substr(eq + 1, valueEnd - eq - 1)), true);
    if (name.size() > kDataTextLimit) name = name.substr(0, kDataTextLimit);
    // "> <", ">\n ", "\n\n" take 8 characters of the piece.
    const std::size_t valueLimit = std::min(kDataTextLimit, kPieceLimit - 8 - name.size());
    if (value.size() > valueLimit) value = value.substr(0, valueLimit);

    p.clear();
    p.append("> <", 3);
    p.append(name);
    p.append(">\n ", 3);
    p.append(value);
    p.append("\n\n", 2);
    offset = valueEnd;
    return true;
}

}  // namespace

void setSdfClock(SdfClock clock) noexcept { gSdf.clock = clock != nullptr ? clock : &localNow; }

EmitStatus emitSdf(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer& name) {
    Piece p;
    for (;;) {
        switch (c.stage) {
            case kStart:
                p.clear();
                p.append(name.view());
                p.append("\n", 1);
                c.stage = kProgram;
                c.index = 0;
                if (emitText(out, p) < 0) return EmitStatus::kMore;
                break;

            case kProgram:
                putProgramLine(p);
                emitText(out, p);
                c.stage = kCounts;
                if (emitText(out, "\n") < 0) return EmitStatus::kMore;  // the comment line
                break;

            case kCounts: {
                const bool v3000 = writesV3000(r, c);
                if (v3000) {
                    putCountsLine(p, 0, 0, "V3000");
                } else {
                    putCountsLine(p, r.atomCount(), r.bondCount(), "V2000");
                }
                c.stage = kAtoms;
                c.index = 0;
                if (emitText(out, p) < 0) return EmitStatus::kMore;
                if (v3000) {
                    p.clear();
                    p.append("M  V30 BEGIN CTAB\nM  V30 COUNTS ");
                    putInt(p, r.atomCount());
                    p.append(" ", 1);
                    putInt(p, r.bondCount());
                    p.append(" 0 0 0\nM  V30 BEGIN ATOM\n");
                    if (emitText(out, p) < 0) return EmitStatus::kMore;
                }
                break;
            }

            case kAtoms: {
                const bool v3000 = writesV3000(r, c);
                // The atom lines are kept for a structure with the same atoms (row_memo.hpp);
                // the V3000 lines carry the atoms' properties.
                RowMemo& memo = c.rowMemos[0];
                if (c.index == 0) {
                    memo.begin(r, v3000 ? kRowProperties : kRowAtoms, v3000 ? kSdfV3000AtomRows : kSdfV2000AtomRows);
                }
                if (!emitKeptRows(c.index, out, memo, r.atomCount(), p, [&r, v3000](Piece& line, std::size_t i) {
                        if (v3000) {
                            putAtomV3000(line, r, i);
                        } else {
                            putAtomV2000(line, r, i);
                        }
                    })) {
                    return EmitStatus::kMore;
                }
                c.stage = kBonds;
                c.index = 0;
                if (v3000) {
                    const int room = emitText(out, r.bondCount() > 0 ? "M  V30 END ATOM\nM  V30 BEGIN BOND\n" : "M  V30 END ATOM\n");
                    if (room < 0) return EmitStatus::kMore;
                }
                break;
            }

            case kBonds: {
                const bool v3000 = writesV3000(r, c);
                const int n = r.bondCount();
                while (c.index < n) {
                    const auto j = static_cast<std::size_t>(c.index);
                    if (v3000) {
                        putBondV3000(p, r.bonds[j], j);
                    } else {
                        putBondV2000(p, r.bonds[j]);
                    }
                    ++c.index;
                    if (emitText(out, p) < 0) return EmitStatus::kMore;
                }
                c.stage = kProperties;
                c.index = 0;
                break;
            }

            case kProperties: {
                // V3000 atom lines carry their properties themselves.
                if (!writesV3000(r, c)) {
                    int index = static_cast<int>(c.index);  // an entry: below 3 x the atom count
                    while (putPropertyLine(p, r, index)) {
                        c.index = index;
                        if (emitText(out, p) < 0) return EmitStatus::kMore;
                    }
                }
                c.stage = kEnd;
                c.index = 0;
                break;
            }

            case kEnd: {
                const bool v3000 = writesV3000(r, c);
                std::string_view end = "M  END\n";
                if (v3000) end = r.bondCount() > 0 ? "M  V30 END BOND\nM  V30 END CTAB\nM  END\n" : "M  V30 END CTAB\nM  END\n";
                c.stage = kData;
                c.index = 0;
                if (emitText(out, end) < 0) return EmitStatus::kMore;
                break;
            }

            case kData: {
                if (c.index == 0) c.textLength = static_cast<std::int64_t>(definitionText(r).size());
                const std::string_view text = std::string_view(r.cellDefinitions).substr(0, static_cast<std::size_t>(c.textLength));
                auto offset = static_cast<std::size_t>(c.index);
                while (nextDataItem(text, offset, p)) {
                    c.index = static_cast<std::int64_t>(offset);
                    if (emitText(out, p) < 0) return EmitStatus::kMore;
                }
                c.stage = kFinished;
                c.index = 0;
                break;
            }

            default:
                c.stage = kFinished;
                return EmitStatus::kDone;
        }
    }
}

}  // namespace qx
