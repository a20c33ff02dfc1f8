#include "emit/mol2_emitter.hpp"

#include "text/numbers.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

enum Stage : int {
    kStart = 0,
    kName = 1,      // the molecule header and name line are written
    kCounts = 2,    // counts and type lines, atom header
    kAtoms = 3,     // emitIndex: next atom
    kBondHeader = 4,
    kBonds = 5,     // emitIndex: next bond
    kFinished = 6,
};

// The atom name of a mol2 atom line is one white-space delimited word: a label holding blanks
// (or other white space) would split into two fields and shift every later column for a
// reader, so its blanks are written as underscores.
void putAtomName(Piece& p, const StructureRecord& r, std::size_t i) {
    std::string_view label;
    if (i < r.atomLabels.size()) label = r.atomLabels[i].view();
    std::array<char, 16> name{};
    std::size_t n = 0;
    if (!label.empty()) {
        for (const char c : label) name[n++] = isSpace(c) ? '_' : c;
        putText(p, std::string_view(name.data(), n), 9, true);
        return;
    }
    // No label: the element symbol and the atom's number, C12.
    const std::string_view symbol = elementSymbol(r.atomicNumbers[i]);
    std::string fallback(symbol.empty() ? std::string_view("Du") : symbol);
    putInt(fallback, static_cast<long long>(i) + 1);
    putText(p, fallback, 9, true);
}

// "  %3d  %-9s  %16.9f %16.9f %16.9f  %4s %3d %s\n": the element symbol stands as the atom
// type, substructure 1 with an empty name.
void putAtomLine(Piece& p, const StructureRecord& r, std::size_t i) {
    p.clear();
    p.append("  ", 2);
    putInt(p, static_cast<long long>(i) + 1, 3);
    p.append("  ", 2);
    putAtomName(p, r, i);
    p.append("  ", 2);
    putFixed(p, r.coordinates[i][0], 16, 9);
    p.append(" ", 1);
    putFixed(p, r.coordinates[i][1], 16, 9);
    p.append(" ", 1);
    putFixed(p, r.coordinates[i][2], 16, 9);
    p.append("  ", 2);
    // A number outside the element table would leave the type field empty and shift the
    // substructure fields into it: such an atom is a dummy.
    const std::string_view symbol = elementSymbol(r.atomicNumbers[i]);
    putText(p, symbol.empty() ? std::string_view("Du") : symbol, 4);
    p.append("   1 \n", 6);
}

// "  %3d  %4d %4d" then "   ar\n" for aromatic bonds, "   %-2d\n" with the code otherwise.
void putBondLine(Piece& p, const Bond& b, std::size_t j) {
    p.clear();
    p.append("  ", 2);
    putInt(p, static_cast<long long>(j) + 1, 3);
    p.append("  ", 2);
    putInt(p, static_cast<long long>(b.first) + 1, 4);
    p.append(" ", 1);
    putInt(p, static_cast<long long>(b.second) + 1, 4);
    p.append("   ", 3);
    if (b.order == 5) {
        p.append("ar\n", 3);
    } else {
        putInt(p, b.order, 2, true);
        p.append("\n", 1);
    }
}

}  // namespace

EmitStatus emitMol2(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer& name) {
    Piece p;
    for (;;) {
        switch (c.stage) {
            case kStart: {
                // The text begins with an empty line; the name goes whole.
                emitText(out, "\n@<TRIPOS>MOLECULE\n");
                p.clear();
                p.append(name.view());
                p.append("\n", 1);
                c.stage = kName;
                c.index = 0;
                if (emitText(out, p) < 0) return EmitStatus::kMore;
                break;
            }

            case kName: {
                p.clear();
                putInt(p, r.atomCount());
                p.append(" ", 1);
                putInt(p, r.bondCount());
                p.append("\n", 1);
                emitText(out, p);
                emitText(out, "SMALL\nNO_CHARGES\n\n");
                c.stage = kAtoms;
                c.index = 0;
                if (emitText(out, "\n@<TRIPOS>ATOM\n") < 0) return EmitStatus::kMore;
                break;
            }

            case kAtoms: {
                // The atom lines are kept for a structure with the same atoms (row_memo.hpp).
                RowMemo& memo = c.rowMemos[0];
                if (c.index == 0) memo.begin(r, kRowAtoms, kMol2AtomRows);
                if (!emitKeptRows(c.index, out, memo, r.atomCount(), p,
                                  [&r](Piece& line, std::size_t i) { putAtomLine(line, r, i); })) {
                    return EmitStatus::kMore;
                }
                c.stage = kBondHeader;
                c.index = 0;
                break;
            }

            case kBondHeader:
                c.stage = kBonds;
                c.index = 0;
                if (emitText(out, "\n\n@<TRIPOS>BOND\n") < 0) return EmitStatus::kMore;
                break;

            case kBonds: {
                const int n = r.bondCount();
                while (c.index < n) {
                    const auto j = static_cast<std::size_t>(c.index);
                    putBondLine(p, r.bonds[j], j);
                    ++c.index;
                    if (emitText(out, p) < 0) return EmitStatus::kMore;
                }
                // The closing empty line goes with whatever call finds the bonds done, so a
                // structure never ends with an empty chunk.
                emitText(out, "\n");
                c.stage = kFinished;
                c.index = 0;
                return EmitStatus::kDone;
            }

            default:
                c.stage = kFinished;
                return EmitStatus::kDone;
        }
    }
}

}  // namespace qx
