#include "emit/native_emitter.hpp"

#include "text/numbers.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

enum Stage : int {
    kStart = 0,
    kHeader = 1,
    kAtoms = 2,
    kFrozen = 3,
    kLabels = 4,
    kLabelsDone = 5,
    kCounts = 6,
    kBondLines = 7,
    kNotes = 8,
    kCell = 9,
    kCellDefinitions = 10,
    kArchive = 11,
    kFinished = 12,
};

// Unit-cell lines by emitIndex: 0 header, 1-4 the vectors, 5-7 the extents, then the
// space-group line and the symmetry text, each by character offset, then the closing line.
constexpr int kCellExtents = 5;
constexpr int kCellTexts = 8;

// One line, prefix + body + suffix, that may be longer than a piece: written from offset on in
// pieces of up to 255 characters. Returns true when the line is complete; full tells that the
// chunk must end (after the line, or inside it with offset saying how far it got).
bool emitLine(OutputBuffer& out, std::string_view prefix, std::string_view body, std::string_view suffix,
              std::size_t& offset, bool& full) {
    const std::size_t total = prefix.size() + body.size() + suffix.size();
    full = false;
    while (offset < total) {
        const std::size_t end = offset + kPieceLimit < total ? offset + kPieceLimit : total;
        Piece p;
        std::size_t base = 0;  // where the part begins in the line
        for (const std::string_view part : {prefix, body, suffix}) {
            const std::size_t partEnd = base + part.size();
            if (offset < partEnd && offset < end) {
                const std::size_t to = (partEnd < end ? partEnd : end) - base;
                p.append(part.data() + (offset - base), to - (offset - base));
                offset = base + to;
            }
            base = partEnd;
        }
        offset = end;
        if (emitText(out, p) < 0) {
            full = true;
            return offset >= total;
        }
    }
    return true;
}

// " %4d"
void putField4(Piece& p, long long value) {
    p.append(" ", 1);
    putInt(p, value, 4);
}

// The notes and cell definitions end where their last non-blank character stands: trailing
// white space is dropped before the closing line, in whichever chunk it would fall.
std::string_view foldedText(const std::string& text, int capacity) {
    std::string_view t(text);
    if (const std::size_t nul = t.find('\0'); nul != std::string_view::npos) t = t.substr(0, nul);
    if (capacity >= 0 && t.size() > static_cast<std::size_t>(capacity)) t = t.substr(0, static_cast<std::size_t>(capacity));
    return trimRight(t);
}

// Copies text from emitIndex on with a blank put before every line that begins with a non-blank
// character, until the chunk reaches outSize - 256 characters. True when the text is complete.
bool emitFolded(OutputBuffer& out, std::string_view text, int& index) {
    auto p = static_cast<std::size_t>(index);
    while (p < text.size()) {
        const char c = text[p];
        const bool lineStart = p == 0 || text[p - 1] == '\n' || text[p - 1] == '\r';
        if (lineStart && c != '\n' && c != '\r' && !isSpace(c)) out.put(' ');
        out.put(c);
        ++p;
        if (out.length >= out.size - kChunkReserve && p < text.size()) {
            index = static_cast<int>(p);
            return false;
        }
    }
    index = static_cast<int>(p);
    return true;
}

const std::vector<int>& bondCounts(const StructureRecord& r, EmitCursor& cursor) {
    std::vector<int>& counts = cursor.scratch;
    if (counts.size() != static_cast<std::size_t>(r.atomCount())) {
        counts.assign(static_cast<std::size_t>(r.atomCount()), 0);
        for (const Bond& b : r.bonds) {
            if (b.first >= 0 && b.first < r.atomCount()) ++counts[static_cast<std::size_t>(b.first)];
            if (b.second >= 0 && b.second < r.atomCount()) ++counts[static_cast<std::size_t>(b.second)];
        }
    }
    return counts;
}

void putVectorLine(Piece& p, const Vec3& v) {
    p.clear();
    for (const double c : v) {
        p.append(" ", 1);
        putFixed(p, c, 12, 5);
    }
    p.append("\n", 1);
}

void putExtentLine(Piece& p, const std::array<double, 2>& e) {
    p.clear();
    p.append(" ", 1);
    putFixed(p, e[0], 3, 0);
    p.append(" ", 1);
    putFixed(p, e[1], 3, 0);
    p.append("\n", 1);
}

// The unit-cell section from the cursor's index on; true when it is complete.
bool emitCell(const StructureRecord& r, EmitCursor& c, OutputBuffer& out) {
    const UnitCell& cell = *r.unitCell;
    Piece p;
    for (;;) {
        const int i = c.index;
        if (i == 0) {
            c.index = 1;
            if (emitText(out, "UNITCELL\n") < 0) return false;
        } else if (i >= 1 && i <= 4) {
            const Vec3* vectors[] = {&cell.origin, &cell.axisA, &cell.axisB, &cell.axisC};
            putVectorLine(p, *vectors[i - 1]);
            c.index = i + 1;
            if (emitText(out, p) < 0) return false;
        } else if (i >= kCellExtents && i < kCellTexts) {
            const std::array<double, 2>* extents[] = {&cell.extentA, &cell.extentB, &cell.extentC};
            putExtentLine(p, *extents[i - kCellExtents]);
            c.index = i + 1;
            if (emitText(out, p) < 0) return false;
        } else {
            // " %s\n" with the space group, then "%s\n" with the symmetry operators (only with a
            // space group), each as long as it is, then the closing line.
            const bool hasGroup = r.spaceGroupText.has_value();
            const bool hasSymmetry = hasGroup && r.symmetryText.has_value();
            const std::string_view group = hasGroup ? std::string_view(*r.spaceGroupText) : std::string_view{};
            const std::string_view symmetry = hasSymmetry ? std::string_view(*r.symmetryText) : std::string_view{};
            const std::size_t groupLength = hasGroup ? group.size() + 2 : 0;
            const std::size_t symmetryLength = hasSymmetry ? symmetry.size() + 1 : 0;
            auto offset = static_cast<std::size_t>(i - kCellTexts);
            bool full = false;
            if (offset < groupLength) {
                emitLine(out, " ", group, "\n", offset, full);
                c.index = kCellTexts + static_cast<int>(offset);
                if (full) return false;
                continue;
            }
            if (offset < groupLength + symmetryLength) {
                std::size_t inner = offset - groupLength;
                emitLine(out, "", symmetry, "\n", inner, full);
                c.index = kCellTexts + static_cast<int>(groupLength + inner);
                if (full) return false;
                continue;
            }
            c.index = 0;
            c.stage = kCellDefinitions;
            return emitText(out, "ENDUNITCELL\n") >= 0;
        }
    }
}

// The archive from handle.emitIndex on: the room is looked at after each line end only, and a
// chunk ends after a line end when at least two more characters follow. A line longer than the
// reserve (archives have none) would end the chunk where the buffer is full.
bool emitArchive(EmitCursor& cursor, OutputBuffer& out, std::string_view text) {
    auto p = static_cast<std::size_t>(cursor.index);
    while (p < text.size()) {
        if (out.length + 1 >= out.size) {  // the buffer is full inside a line
            cursor.index = static_cast<int>(p);
            return false;
        }
        const char c = text[p++];
        out.put(c);
        if (c == '\n' || c == '\r') {
            if (c == '\n' && p < text.size() && text[p] == '\r') out.put(text[p++]);
            if (out.roomLow() && text.size() - p >= 2) {
                cursor.index = static_cast<int>(p);
                return false;
            }
        }
    }
    cursor.index = static_cast<int>(p);
    return true;
}

}  // namespace

EmitStatus emitNative(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer& name) {
    Piece p;
    for (;;) {
        switch (c.stage) {
            case kStart:
                c.stage = kHeader;
                c.index = 0;
                break;

            case kHeader: {
                // The keyword line may be longer than a piece: it goes in pieces, by offset.
                const std::string_view keywords = r.keywords.empty() ? std::string_view("SOPT MMFF") : r.keywords;
                auto offset = static_cast<std::size_t>(c.index);
                bool full = false;
                const bool done = emitLine(out, " ", keywords, "\n", offset, full);
                c.index = static_cast<int>(offset);
                if (full) return EmitStatus::kMore;
                if (!done) return EmitStatus::kMore;
                // Title and charge line go together: they fit in the reserve.
                p.clear();
                p.append(fitText(name.view(), 90));
                p.append("\n", 1);
                emitText(out, p);
                p.clear();
                putInt(p, r.charge);
                p.append(" ", 1);
                putInt(p, r.multiplicity);
                p.append("\n", 1);
                c.stage = kAtoms;
                c.index = 0;
                if (emitText(out, p) < 0) return EmitStatus::kMore;
                break;
            }

            case kAtoms: {
                const int n = r.atomCount();
                while (c.index < n) {
                    const auto i = static_cast<std::size_t>(c.index);
                    p.clear();
                    putInt(p, r.atomicNumbers[i], 2);
                    for (const double c : r.coordinates[i]) {
                        p.append(" ", 1);
                        putFixed(p, c, 13, 9);
                    }
                    p.append("\n", 1);
                    ++c.index;
                    if (emitText(out, p) < 0) return EmitStatus::kMore;
                }
                c.stage = kFrozen;
                c.index = 0;
                if (emitText(out, "ENDCART\n") < 0) return EmitStatus::kMore;
                break;
            }

            case kFrozen:
                c.stage = kLabels;
                c.index = 0;
                // No atom is ever listed as frozen.
                if (emitText(out, "FROZEN\nENDFROZEN\n") < 0) return EmitStatus::kMore;
                break;

            case kLabels: {
                if (!r.hasLabels()) {
                    c.stage = kLabelsDone;
                    break;
                }
                if (c.index == 0) emitText(out, "ATOMLABELS\n");
                const int n = r.atomCount();
                while (c.index < n) {
                    const auto i = static_cast<std::size_t>(c.index);
                    p.clear();
                    p.append("\"", 1);
                    if (i < r.atomLabels.size()) p.append(r.atomLabels[i].view());
                    p.append("\"\n", 2);
                    ++c.index;
                    if (emitText(out, p) < 0) return EmitStatus::kMore;
                }
                c.stage = kLabelsDone;
                c.index = 0;
                if (emitText(out, "ENDATOMLABELS\n") < 0) return EmitStatus::kMore;
                break;
            }

            case kLabelsDone:
                c.stage = kCounts;
                c.index = 0;
                break;

            case kCounts: {
                if (r.bondCount() <= 0) {
                    c.stage = kNotes;
                    c.index = 0;
                    break;
                }
                if (c.index == 0) emitText(out, "HESSIAN\n");
                const std::vector<int>& counts = bondCounts(r, c);
                const int n = r.atomCount();
                // Minus the number of bonds of each atom, 12 to a line; the room is looked at
                // after each line end.
                p.clear();
                while (c.index < n) {
                    putField4(p, -counts[static_cast<std::size_t>(c.index)]);
                    ++c.index;
                    if (c.index % 12 == 0 || c.index == n) {
                        p.append("\n", 1);
                        const int room = emitText(out, p);
                        p.clear();
                        if (room < 0 && c.index < n) return EmitStatus::kMore;
                        if (room < 0) {
                            c.stage = kBondLines;
                            c.index = 0;
                            return EmitStatus::kMore;
                        }
                    }
                }
                c.stage = kBondLines;
                c.index = 0;
                break;
            }

            case kBondLines: {
                const int n = r.bondCount();
                while (c.index < n) {
                    const Bond& b = r.bonds[static_cast<std::size_t>(c.index)];
                    p.clear();
                    putField4(p, static_cast<long long>(b.first) + 1);
                    putField4(p, static_cast<long long>(b.second) + 1);
                    putField4(p, b.order);
                    p.append("\n", 1);
                    ++c.index;
                    if (emitText(out, p) < 0) return EmitStatus::kMore;
                }
                c.stage = kNotes;
                c.index = 0;
                if (emitText(out, "ENDHESS\n") < 0) return EmitStatus::kMore;
                break;
            }

            case kNotes: {
                if (r.commentsCapacity <= 0) {
                    c.stage = kCell;
                    c.index = 0;
                    break;
                }
                const std::string_view text = foldedText(r.comments, r.commentsCapacity);
                // Notes of nothing but white space fold to nothing, and the header's own line
                // end goes with the trailing white space.
                if (c.index == 0) emitText(out, text.empty() ? "BEGINCOMMENTS" : "BEGINCOMMENTS\n");
                if (!emitFolded(out, text, c.index)) return EmitStatus::kMore;
                c.stage = kCell;
                c.index = 0;
                if (emitText(out, "\nENDCOMMENTS\n") < 0) return EmitStatus::kMore;
                break;
            }

            case kCell:
                if (!r.unitCell) {
                    c.stage = kCellDefinitions;
                    c.index = 0;
                    break;
                }
                if (!emitCell(r, c, out)) return EmitStatus::kMore;
                break;

            case kCellDefinitions: {
                if (r.cellDefinitionsCapacity <= 0) {
                    c.stage = kArchive;
                    c.index = 0;
                    break;
                }
                const std::string_view text = foldedText(r.cellDefinitions, r.cellDefinitionsCapacity);
                if (c.index == 0) emitText(out, text.empty() ? "BEGIN_CELL_DEFINITIONS" : "BEGIN_CELL_DEFINITIONS\n\n");
                if (!emitFolded(out, text, c.index)) return EmitStatus::kMore;
                c.stage = kArchive;
                c.index = 0;
                if (emitText(out, "\nEND_CELL_DEFINITIONS\n") < 0) return EmitStatus::kMore;
                break;
            }

            case kArchive: {
                const bool present = r.archiveText && !r.archiveText->empty() && r.archiveText->front() != ':';
                if (!present) {
                    c.stage = kFinished;
                    break;
                }
                if (c.index == 0) emitText(out, "BEGIN_ARCHIVE\n");
                if (!emitArchive(c, out, *r.archiveText)) return EmitStatus::kMore;
                c.stage = kFinished;
                c.index = 0;
                if (emitText(out, "END_ARCHIVE\n") < 0) return EmitStatus::kMore;
                break;
            }

            default:
                c.stage = kFinished;
                return EmitStatus::kDone;
        }
    }
}

}  // namespace qx
