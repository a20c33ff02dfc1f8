#include "emit/native_emitter.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "emit/native_rows.hpp"
#include "text/byte_scan.hpp"
#include "text/numbers.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

// What a section says after its part of a chunk.
enum class SectionResult {
    kChunkFull,          // the chunk is full inside the section: the next call resumes it at the cursor's index
    kComplete,           // the section is written and the chunk has room: the next section follows
    kCompleteChunkFull,  // the section is written and ends the chunk: the next call begins the next section
};

// One section of the text, from the cursor's index on.
using Section = SectionResult (*)(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer& name);

// A section's last piece: the section is complete, and the chunk ends when the piece filled it.
SectionResult endSection(OutputBuffer& out, std::string_view piece) {
    return emitText(out, piece) < 0 ? SectionResult::kCompleteChunkFull : SectionResult::kComplete;
}

// Whether a section's next total characters leave the reserve in the chunk: emitText would then
// write them piece by piece with no chunk end among them, so they may go at once by putText.
bool fitsWhole(const OutputBuffer& out, std::size_t total) noexcept {
    return out.size > out.length && total + kChunkReserve <= static_cast<std::size_t>(out.size - out.length);
}

// Appends text as emitText would, in a chunk with the room for it (fitsWhole); the chunk's NUL
// is written by closeText.
void putText(OutputBuffer& out, std::string_view text) noexcept {
    copyText(out.data + out.length, text.data(), text.size());
    out.length += static_cast<int>(text.size());
}
void closeText(OutputBuffer& out) noexcept { out.data[out.length] = '\0'; }

// The sections whose rows are kept (EmitCursor::rowMemos).
constexpr std::size_t kAtomRows = 0;
constexpr std::size_t kLabelRows = 1;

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

// Where the first line feed or carriage return from text[from] on is, or the end of the text.
std::size_t lineEnd(std::string_view text, std::size_t from) noexcept {
    return byte_scan::first(
        text.data(), from, text.size(), [](std::uint64_t w) { return byte_scan::equalTo(w, '\n') | byte_scan::equalTo(w, '\r'); },
        [](char c) { return c == '\n' || c == '\r'; });
}

// Copies text from emitIndex on with a blank put before every line that begins with a non-blank
// character, until the chunk reaches outSize - 256 characters. True when the text is complete.
bool emitFolded(OutputBuffer& out, std::string_view text, std::int64_t& index) {
    auto p = static_cast<std::size_t>(index);
    // With room for all the rest even were every character to get a blank, nothing below stops
    // early or is cut: the text goes a line at a time, the blank before each line that wants one.
    if (p <= text.size() && text.size() - p < static_cast<std::size_t>(out.size) / 2 &&
        static_cast<std::int64_t>(out.length) + 2 * static_cast<std::int64_t>(text.size() - p) <
            static_cast<std::int64_t>(out.size) - kChunkReserve) {
        char* to = out.data + out.length;
        while (p < text.size()) {
            const char c = text[p];
            const bool lineStart = p == 0 || text[p - 1] == '\n' || text[p - 1] == '\r';
            if (lineStart && c != '\n' && c != '\r' && !isSpace(c)) *to++ = ' ';
            std::size_t end = lineEnd(text, p);
            if (end < text.size()) ++end;  // the line end goes with its line
            const std::size_t n = end - p;
            copyText(to, text.data() + p, n);
            to += n;
            p = end;
        }
        out.length = static_cast<int>(to - out.data);
        out.data[out.length] = '\0';
        index = static_cast<std::int64_t>(p);
        return true;
    }
    while (p < text.size()) {
        const char c = text[p];
        const bool lineStart = p == 0 || text[p - 1] == '\n' || text[p - 1] == '\r';
        if (lineStart && c != '\n' && c != '\r' && !isSpace(c)) out.put(' ');
        out.put(c);
        ++p;
        if (out.length >= out.size - kChunkReserve && p < text.size()) {
            index = static_cast<std::int64_t>(p);
            return false;
        }
    }
    index = static_cast<std::int64_t>(p);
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

// The four vector lines and three extent lines of a cell, by the general road.
void writeCellLines(const UnitCell& cell, std::array<std::string, 7>& lines) {
    Piece p;
    const Vec3* vectors[] = {&cell.origin, &cell.axisA, &cell.axisB, &cell.axisC};
    for (std::size_t i = 0; i < 4; ++i) {
        putVectorLine(p, *vectors[i]);
        lines[i].assign(p.view());
    }
    const std::array<double, 2>* extents[] = {&cell.extentA, &cell.extentB, &cell.extentC};
    for (std::size_t i = 0; i < 3; ++i) {
        putExtentLine(p, *extents[i]);
        lines[4 + i].assign(p.view());
    }
}

// The cell's lines, written again only when its numbers differ from the last cell's.
const std::array<std::string, 7>& cellLines(const UnitCell& cell, EmitCursor::CellLines& memo) {
    std::array<std::uint64_t, 18> key;
    const double numbers[18] = {cell.origin[0], cell.origin[1], cell.origin[2], cell.axisA[0], cell.axisA[1],
                                cell.axisA[2], cell.axisB[0],  cell.axisB[1],  cell.axisB[2], cell.axisC[0],
                                cell.axisC[1], cell.axisC[2],  cell.extentA[0], cell.extentA[1], cell.extentB[0],
                                cell.extentB[1], cell.extentC[0], cell.extentC[1]};
    std::memcpy(key.data(), numbers, sizeof numbers);
    if (!memo.valid || memo.key != key) {
        writeCellLines(cell, memo.lines);
        memo.key = key;
        memo.valid = true;
    }
    return memo.lines;
}

// The notes and the cell definitions: the opening line (without its own line end, which goes
// with the trailing white space, when the text folds to nothing), the folded text and the
// closing line; nothing at all without a capacity.
SectionResult foldedSection(EmitCursor& c, OutputBuffer& out, const std::string& source, int capacity,
                            std::string_view emptyOpening, std::string_view opening, std::string_view closing) {
    if (capacity <= 0) return SectionResult::kComplete;
    if (c.index == 0) c.textLength = static_cast<std::int64_t>(foldedText(source, capacity).size());
    const std::string_view text = std::string_view(source).substr(0, static_cast<std::size_t>(c.textLength));
    if (c.index == 0) emitText(out, text.empty() ? emptyOpening : opening);
    if (!emitFolded(out, text, c.index)) return SectionResult::kChunkFull;
    return endSection(out, closing);
}

// Appends the characters of text from k on up to its next line end, at most fits of them, each
// NUL as a blank (as put does); callers have checked the room. Returns how many.
std::size_t putRun(OutputBuffer& out, std::string_view text, std::size_t k, std::size_t fits) noexcept {
    const std::size_t limit = text.size() - k < fits ? text.size() - k : fits;
    const char* from = text.data() + k;
    std::size_t n = limit;
    if (const void* lf = std::memchr(from, '\n', n); lf != nullptr) n = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
    if (const void* cr = std::memchr(from, '\r', n); cr != nullptr) n = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
    char* to = out.data + out.length;
    std::memcpy(to, from, n);
    for (char* nul = to; (nul = static_cast<char*>(std::memchr(nul, '\0', n - static_cast<std::size_t>(nul - to)))) != nullptr;) {
        *nul++ = ' ';
    }
    out.length += static_cast<int>(n);
    out.data[out.length] = '\0';
    return n;
}

// Appends text as it stands, each NUL as a blank (as put does); callers have checked the room.
void putBlock(OutputBuffer& out, std::string_view text) noexcept {
    const std::size_t n = text.size();
    char* to = out.data + out.length;
    if (n > 0) {  // (an empty view may hold no buffer at all)
        std::memcpy(to, text.data(), n);
        for (char* nul = to; (nul = static_cast<char*>(std::memchr(nul, '\0', n - static_cast<std::size_t>(nul - to)))) != nullptr;) {
            *nul++ = ' ';
        }
    }
    out.length += static_cast<int>(n);
    out.data[out.length] = '\0';
}

// The archive from the cursor's index on: the room is looked at after each line end only, and a
// chunk ends after a line end when at least two more characters follow. A line longer than the
// reserve (archives have none) would end the chunk where the buffer is full. One piece of the
// source is read per chunk: what the chunk has room for, and the character after it; the text
// between line ends is copied a run at a time.
bool emitArchive(EmitCursor& cursor, OutputBuffer& out, const ArchiveSource& source) {
    const std::int64_t total = source.size();
    const std::int64_t start = cursor.index;
    const std::size_t room = out.size > out.length ? static_cast<std::size_t>(out.size - out.length) : 0;
    const std::string_view text = source.read(start, room + 1);
    std::size_t k = 0;  // in text; a file that cannot be read ends early
    auto stop = [&](bool complete) {
        cursor.index = start + static_cast<std::int64_t>(k);
        return complete;
    };
    // The characters that leave the room above the reserve even after a line end and the CR
    // after it: no line end among them ends the chunk, so they go at once. The last of them is
    // no line end, whose CR would belong to it.
    if (const int free = out.size - kChunkReserve - out.length; free > 2) {
        std::size_t bulk = std::min(text.size(), static_cast<std::size_t>(free - 2));
        if (bulk > 0 && text[bulk - 1] == '\n') --bulk;
        putBlock(out, text.substr(0, bulk));
        k = bulk;
    }
    while (k < text.size()) {
        if (out.length + 1 >= out.size) return stop(false);  // the buffer is full inside a line
        // The characters up to the next line end, as many as the buffer has room for.
        if (const std::size_t run = putRun(out, text, k, static_cast<std::size_t>(out.size - 1 - out.length)); run != 0) {
            k += run;
            continue;
        }
        const char c = text[k++];
        out.put(c);
        // The CR after an LF goes with it when the buffer has its slot; else it begins the next chunk.
        if (c == '\n' && k < text.size() && text[k] == '\r' && out.length + 1 < out.size) out.put(text[k++]);
        if (out.roomLow() && total - (start + static_cast<std::int64_t>(k)) >= 2) return stop(false);
    }
    return stop(true);
}

// The sections of the text, in order. Each writes from the cursor's index on (0 when it begins)
// and says whether it is complete.

// The keyword line, by offset (it may be longer than a piece), then the title and the charge
// line, which go together: they fit in the reserve.
SectionResult header(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer& name) {
    const std::string_view keywords = r.keywords.empty() ? std::string_view("SOPT MMFF") : r.keywords;
    if (c.index == 0 && keywords.size() + 2 <= kPieceLimit) {
        // The three lines at once when they leave the reserve: the title as fitText makes it
        // (without a copy when it fits), the charge line in place.
        std::string_view title = name.view();
        std::size_t last = title.empty() ? 0 : title.size() - 1;
        while (last > 1 && isSpace(title[last])) --last;
        if (!title.empty() && last + 1 <= 90) {
            title = title.substr(0, last + 1);
            Piece charges;
            putInt(charges, r.charge);
            charges.append(" ", 1);
            putInt(charges, r.multiplicity);
            charges.append("\n", 1);
            if (fitsWhole(out, keywords.size() + title.size() + charges.view().size() + 3)) {
                putText(out, " ");
                putText(out, keywords);
                putText(out, "\n");
                putText(out, title);
                putText(out, "\n");
                putText(out, charges.view());
                closeText(out);
                return SectionResult::kComplete;
            }
        }
    }
    auto offset = static_cast<std::size_t>(c.index);
    bool full = false;
    const bool done = emitLine(out, " ", keywords, "\n", offset, full);
    c.index = static_cast<std::int64_t>(offset);
    if (full || !done) return SectionResult::kChunkFull;
    Piece p;
    p.append(fitText(name.view(), 90));
    p.append("\n", 1);
    emitText(out, p);
    p.clear();
    putInt(p, r.charge);
    p.append(" ", 1);
    putInt(p, r.multiplicity);
    p.append("\n", 1);
    return endSection(out, p.view());
}

SectionResult atoms(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer&) {
    RowMemo& memo = c.rowMemos[kAtomRows];
    if (c.index == 0) memo.begin(r, kRowAtoms, kNativeAtomRows);
    const auto row = [&r](char* to, std::size_t i) { return native_rows::writeAtomRow(to, r.atomicNumbers[i], r.coordinates[i]); };
    const bool done = memo.replaying() ? memo.replay(c.index, out) : emitRows(c, out, r.atomCount(), row, [&r](Piece& p, std::size_t i) {
        putInt(p, r.atomicNumbers[i], 2);
        for (const double x : r.coordinates[i]) {
            p.append(" ", 1);
            putFixed(p, x, 13, 9);
        }
        p.append("\n", 1);
    }, &memo);
    if (!done) return SectionResult::kChunkFull;
    memo.finish();
    return endSection(out, "ENDCART\n");
}

// No atom is ever listed as frozen.
SectionResult frozen(const StructureRecord&, EmitCursor&, OutputBuffer& out, const NameBuffer&) {
    return endSection(out, "FROZEN\nENDFROZEN\n");
}

SectionResult labels(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer&) {
    if (!r.hasLabels()) return SectionResult::kComplete;
    RowMemo& memo = c.rowMemos[kLabelRows];
    if (c.index == 0) {
        emitText(out, "ATOMLABELS\n");
        memo.begin(r, kRowAtoms, kNativeLabelRows);
    }
    const auto row = [&r](char* to, std::size_t i) {
        return native_rows::writeLabelRow(to, i < r.atomLabels.size() ? r.atomLabels[i].view() : std::string_view{});
    };
    const bool done = memo.replaying() ? memo.replay(c.index, out) : emitRows(c, out, r.atomCount(), row, [&r](Piece& p, std::size_t i) {
        p.append("\"", 1);
        if (i < r.atomLabels.size()) p.append(r.atomLabels[i].view());
        p.append("\"\n", 2);
    }, &memo);
    if (!done) return SectionResult::kChunkFull;
    memo.finish();
    return endSection(out, "ENDATOMLABELS\n");
}

// The connectivity section, without bonds none: first minus the number of bonds of each atom,
// 12 to a line; the room is looked at after each line end.
SectionResult connectivityCounts(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer&) {
    if (r.bondCount() <= 0) return SectionResult::kComplete;
    if (c.index == 0) emitText(out, "HESSIAN\n");
    const std::vector<int>& counts = bondCounts(r, c);
    const int n = r.atomCount();
    Piece p;
    while (c.index < n) {
        const int value = -counts[static_cast<std::size_t>(c.index)];
        // The common field written in place; wider ones by putInt.
        std::array<char, 5> field;
        if (native_rows::putBlankAndSignedField4(field.data(), value)) {
            p.append(field.data(), field.size());
        } else {
            putField4(p, value);
        }
        ++c.index;
        if (c.index % 12 == 0 || c.index == n) {
            p.append("\n", 1);
            const int room = emitText(out, p);
            p.clear();
            if (room < 0) return c.index < n ? SectionResult::kChunkFull : SectionResult::kCompleteChunkFull;
        }
    }
    return SectionResult::kComplete;
}

// Then one line per bond and the closing line.
SectionResult bondLines(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer&) {
    if (r.bondCount() <= 0) return SectionResult::kComplete;
    const auto row = [&r](char* to, std::size_t j) {
        const Bond& b = r.bonds[j];
        return native_rows::writeBondRow(to, static_cast<long long>(b.first) + 1, static_cast<long long>(b.second) + 1, b.order);
    };
    const bool done = emitRows(c, out, r.bondCount(), row, [&r](Piece& p, std::size_t j) {
        const Bond& b = r.bonds[j];
        putField4(p, static_cast<long long>(b.first) + 1);
        putField4(p, static_cast<long long>(b.second) + 1);
        putField4(p, b.order);
        p.append("\n", 1);
    });
    return done ? endSection(out, "ENDHESS\n") : SectionResult::kChunkFull;
}

SectionResult notes(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer&) {
    return foldedSection(c, out, r.comments, r.commentsCapacity, "BEGINCOMMENTS", "BEGINCOMMENTS\n", "\nENDCOMMENTS\n");
}

// The unit cell by line (see kCellExtents and kCellTexts).
SectionResult unitCell(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer&) {
    if (!r.unitCell) return SectionResult::kComplete;
    const std::array<std::string, 7>& lines = cellLines(*r.unitCell, c.cellLines);
    if (c.index == 0) {
        // The whole section at once when it leaves the reserve (the lines below, each at most
        // a piece long, the space group and the operators as emitLine writes them).
        const bool hasGroup = r.spaceGroupText.has_value();
        const bool hasSymmetry = hasGroup && r.symmetryText.has_value();
        constexpr std::string_view kOpening = "UNITCELL\n";
        constexpr std::string_view kClosing = "ENDUNITCELL\n";
        std::size_t total = kOpening.size() + kClosing.size();
        for (const std::string& line : lines) total += line.size();
        if (hasGroup) total += r.spaceGroupText->size() + 2;
        if (hasSymmetry) total += r.symmetryText->size() + 1;
        if (fitsWhole(out, total)) {
            putText(out, kOpening);
            for (const std::string& line : lines) putText(out, line);
            if (hasGroup) {
                putText(out, " ");
                putText(out, *r.spaceGroupText);
                putText(out, "\n");
            }
            if (hasSymmetry) {
                putText(out, *r.symmetryText);
                putText(out, "\n");
            }
            putText(out, kClosing);
            closeText(out);
            return SectionResult::kComplete;
        }
    }
    for (;;) {
        const auto i = static_cast<int>(c.index);
        if (i == 0) {
            c.index = 1;
            if (emitText(out, "UNITCELL\n") < 0) return SectionResult::kChunkFull;
        } else if (i >= 1 && i < kCellTexts) {
            c.index = i + 1;
            if (emitText(out, lines[static_cast<std::size_t>(i - 1)]) < 0) return SectionResult::kChunkFull;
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
                c.index = kCellTexts + static_cast<std::int64_t>(offset);
                if (full) return SectionResult::kChunkFull;
                continue;
            }
            if (offset < groupLength + symmetryLength) {
                std::size_t inner = offset - groupLength;
                emitLine(out, "", symmetry, "\n", inner, full);
                c.index = kCellTexts + static_cast<std::int64_t>(groupLength + inner);
                if (full) return SectionResult::kChunkFull;
                continue;
            }
            return endSection(out, "ENDUNITCELL\n");
        }
    }
}

SectionResult cellDefinitions(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer&) {
    return foldedSection(c, out, r.cellDefinitions, r.cellDefinitionsCapacity, "BEGIN_CELL_DEFINITIONS",
                         "BEGIN_CELL_DEFINITIONS\n\n", "\nEND_CELL_DEFINITIONS\n");
}

SectionResult archive(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer&) {
    // Once begun (the index past 0), the archive was there at its start; its first character is
    // looked at only then.
    const bool present = c.index > 0 || (r.archiveText && !r.archiveText->empty() && r.archiveText->read(0, 1) != ":");
    if (!present) return SectionResult::kComplete;
    if (c.index == 0) emitText(out, "BEGIN_ARCHIVE\n");
    if (!emitArchive(c, out, *r.archiveText)) return SectionResult::kChunkFull;
    // A last line longer than the reserve may leave too little room for the closing line: it
    // then begins the next chunk (the index stays at the end of the text, past 0).
    constexpr std::string_view kClosing = "END_ARCHIVE\n";
    if (out.size - out.length <= static_cast<int>(kClosing.size())) return SectionResult::kChunkFull;
    return endSection(out, kClosing);
}

// The cursor's stage is the number of the section being written.
constexpr std::array<Section, 10> kSections = {header, atoms, frozen, labels, connectivityCounts,
                                               bondLines, notes, unitCell, cellDefinitions, archive};
static_assert(kSections.size() == kNativeFinalStage);

}  // namespace

EmitStatus emitNative(const StructureRecord& r, EmitCursor& c, OutputBuffer& out, const NameBuffer& name) {
    // A stage past the list (or before it) is the end of the text.
    while (static_cast<std::size_t>(c.stage) < kSections.size()) {
        const SectionResult result = kSections[static_cast<std::size_t>(c.stage)](r, c, out, name);
        if (result == SectionResult::kChunkFull) return EmitStatus::kMore;
        ++c.stage;
        c.index = 0;
        if (result == SectionResult::kCompleteChunkFull) return EmitStatus::kMore;
    }
    c.stage = kNativeFinalStage;
    return EmitStatus::kDone;
}

}  // namespace qx
