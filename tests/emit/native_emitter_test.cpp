#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "emit/native_emitter.hpp"
#include "platform/platform.hpp"

namespace qx {
namespace {

// A record and the emitter's place in its text.
struct Emitting {
    StructureRecord record;
    EmitCursor cursor;
    bool done = false;
};

// Runs the emitter as GenericRead does until the structure is complete; returns the chunks.
std::vector<std::string> emitChunks(Emitting& h, std::string_view title, int outSize) {
    h.cursor.reset();
    h.done = false;
    std::string nameText(title);
    nameText.push_back('\0');
    NameBuffer name{nameText.data(), static_cast<int>(nameText.size())};
    std::vector<std::string> chunks;
    std::vector<char> buf(static_cast<std::size_t>(outSize) + 16, '\x7f');
    for (int guard = 0; !h.done && guard < 1000000; ++guard) {
        buf[0] = '\0';
        OutputBuffer out{buf.data(), outSize, 0};
        h.done = emitNative(h.record, h.cursor, out, name) == EmitStatus::kDone;
        EXPECT_LT(out.length, outSize);
        EXPECT_EQ(buf[static_cast<std::size_t>(outSize)], '\x7f');
        chunks.emplace_back(buf.data(), static_cast<std::size_t>(out.length));
    }
    return chunks;
}

std::string emitAll(Emitting& h, std::string_view title, int outSize = 65536) {
    std::string s;
    for (const auto& c : emitChunks(h, title, outSize)) s += c;
    return s;
}

void water(Emitting& h) {
    addAtom(h.record, 8, 0, 0, 0.117, "O");
    addAtom(h.record, 1, 0, 0.757, -0.467, "H");
    addAtom(h.record, 1, 0, -0.757, -0.467, "H");
    appendComment(h.record, "Imported from cartesian file\n");
}

constexpr std::string_view kWaterText =
    " SOPT MMFF\n"
    "water\n"
    "0 1\n"
    " 8   0.000000000   0.000000000   0.117000000\n"
    " 1   0.000000000   0.757000000  -0.467000000\n"
    " 1   0.000000000  -0.757000000  -0.467000000\n"
    "ENDCART\n"
    "FROZEN\n"
    "ENDFROZEN\n"
    "ATOMLABELS\n"
    "\"O\"\n"
    "\"H\"\n"
    "\"H3\"\n"
    "ENDATOMLABELS\n"
    "BEGINCOMMENTS\n"
    " Imported from cartesian file\n"
    "ENDCOMMENTS\n";

TEST(NativeEmitter, WaterWorkedExample) {
    Emitting h;
    water(h);
    const auto chunks = emitChunks(h, "water", 8192);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0], kWaterText);
    EXPECT_TRUE(h.done);
    EXPECT_EQ(h.cursor.stage, kNativeFinalStage);
}

TEST(NativeEmitter, ConnectivityBlock) {
    Emitting h;
    water(h);
    h.record.bonds = {{0, 1, 1}, {0, 2, 1}};
    const std::string text = emitAll(h, "water");
    EXPECT_NE(text.find("ENDATOMLABELS\nHESSIAN\n   -2   -1   -1\n    1    2    1\n    1    3    1\nENDHESS\nBEGINCOMMENTS\n"),
              std::string::npos)
        << text;
}

TEST(NativeEmitter, CountLinesTwelveToALine) {
    for (const int atoms : {24, 25}) {
        Emitting h;
        for (int i = 0; i < atoms; ++i) h.record.atomicNumbers.push_back(6), h.record.coordinates.push_back({0, 0, 0});
        h.record.bonds = {{0, 1, 2}};
        const std::string text = emitAll(h, "chain");
        const auto b = text.find("HESSIAN\n") + 8;
        const auto e = text.find("    1    2    2\n");
        const std::string counts = text.substr(b, e - b);
        const std::string line = "   -1   -1" + std::string(10 * 5, ' ').replace(0, 50, "    0    0    0    0    0    0    0    0    0    0") + "\n";
        std::string expected = line + std::string("    0    0    0    0    0    0    0    0    0    0    0    0\n");
        if (atoms == 25) expected += "    0\n";
        EXPECT_EQ(counts, expected) << atoms;
    }
}

TEST(NativeEmitter, TitlesKeywordsAndNotesFolding) {
    Emitting h;
    addAtom(h.record, 6, 0, 0, 0, "C");
    h.record.setKeywords(" OPT FREQ");
    appendComment(h.record, "a\n  b\nc\n\n\n");
    const std::string title = std::string(45, 'h') + std::string(10, 'm') + std::string(45, 't') + "   ";
    const std::string text = emitAll(h, title);
    EXPECT_EQ(text.substr(0, 11), "  OPT FREQ\n");
    EXPECT_EQ(text.substr(11, 91), std::string(45, 'h') + "~" + std::string(44, 't') + "\n");
    EXPECT_NE(text.find("BEGINCOMMENTS\n a\n  b\n c\nENDCOMMENTS\n"), std::string::npos) << text;
}

// The lines of the last cell are kept with the cursor: structures written one after another
// with one cursor, repeating a cell, changing it (by a sign of zero too) and coming back to
// it, in chunks of every size from small to large, give the text each gives with a fresh cursor.
TEST(NativeEmitter, KeptCellLinesGiveTheTextOfAFreshCursor) {
    auto cellOf = [](double a, double zero) {
        UnitCell cell;
        cell.axisA = {a, zero, 0};
        cell.axisB = {-1.25, 6.0, 0};
        cell.axisC = {0.5, 0, 7.25};
        cell.origin = {zero, 0.125, -3};
        cell.extentA = cell.extentB = cell.extentC = {0.0, 1.0};
        return cell;
    };
    const UnitCell cells[] = {cellOf(5, 0), cellOf(5, 0), cellOf(5, -0.0), cellOf(5.5, 0), cellOf(5, 0), cellOf(5, 0)};
    for (const int outSize : {300, 301, 333, 400, 512, 65536}) {
        Emitting kept;
        for (const UnitCell& cell : cells) {
            Emitting fresh;
            for (Emitting* h : {&kept, &fresh}) {
                h->record = StructureRecord{};
                addAtom(h->record, 6, 0, 0, 0, "C");
                h->record.unitCell = cell;
                h->record.spaceGroupText = "P 1 2(1)/c 1";
            }
            ASSERT_EQ(emitChunks(kept, "cell", outSize), emitChunks(fresh, "cell", outSize)) << outSize;
        }
    }
}

TEST(NativeEmitter, UnitCellCellDefinitionsAndArchive) {
    Emitting h;
    addAtom(h.record, 6, 0, 0, 0, "C");
    UnitCell cell;
    cell.axisA = {5.0, 0, 0};
    cell.axisB = {0, 6.0, 0};
    cell.axisC = {0, 0, 7.25};
    cell.extentA = cell.extentB = cell.extentC = {0.0, 1.0};
    h.record.unitCell = cell;
    h.record.spaceGroupText = "P2(1)/c";
    h.record.symmetryText = "x,y,z\n-x,y+1/2,-z+1/2";
    appendCellDefinition(h.record, "EXPT_HOF=-57.8");
    h.record.archiveText = "line one\nline two\n";
    const std::string text = emitAll(h, "cell");
    EXPECT_NE(text.find("UNITCELL\n"
                        "      0.00000      0.00000      0.00000\n"
                        "      5.00000      0.00000      0.00000\n"
                        "      0.00000      6.00000      0.00000\n"
                        "      0.00000      0.00000      7.25000\n"
                        "   0   1\n   0   1\n   0   1\n"
                        " P2(1)/c\n"
                        "x,y,z\n-x,y+1/2,-z+1/2\n"
                        "ENDUNITCELL\n"
                        "BEGIN_CELL_DEFINITIONS\n\n  EXPT_HOF=-57.8\nEND_CELL_DEFINITIONS\n"
                        "BEGIN_ARCHIVE\nline one\nline two\nEND_ARCHIVE\n"),
              std::string::npos)
        << text;
    // Symmetry text without a space group is not written; an archive beginning with ":" neither.
    h.record.spaceGroupText.reset();
    h.record.archiveText = ":skip";
    const std::string other = emitAll(h, "cell");
    EXPECT_EQ(other.find("x,y,z"), std::string::npos);
    EXPECT_EQ(other.find("ARCHIVE"), std::string::npos);
}

// Everything the emitter can write, with texts far longer than a piece.
void everything(Emitting& h, int atoms) {
    for (int i = 0; i < atoms; ++i) addAtom(h.record, 1 + i % 90, i * 0.5, -i * 0.25, i * 1e-3, i % 3 ? "" : "Lbl");
    for (int i = 0; i + 1 < atoms; ++i) h.record.bonds.push_back({i, i + 1, 1 + i % 5});
    h.record.setKeywords(std::string(700, 'k'));
    std::string notes;
    for (int i = 0; i < 60; ++i) notes += (i % 2 ? "  indented note " : "note ") + std::to_string(i) + "\n";
    appendComment(h.record, notes);
    UnitCell cell;
    cell.axisA = {1, 2, 3};
    h.record.unitCell = cell;
    h.record.spaceGroupText = std::string(300, 'g');
    std::string ops;
    for (int i = 0; i < 192; ++i) ops += "-x+1/2,y+1/2,-z+1/2\n";
    ops += std::string(600, 'o');
    h.record.symmetryText = ops;
    for (int i = 0; i < 40; ++i) appendCellDefinition(h.record, "NAME" + std::to_string(i) + "=value " + std::to_string(i));
    std::string archive;
    for (int i = 0; i < 300; ++i) archive += (i % 7 ? "archive line " : "\r") + std::to_string(i) + (i % 11 ? "\n" : "\n\r");
    h.record.archiveText = archive;
}

// The notes with a blank put before every line that begins with a non-blank character, whether
// the rest of them fits the chunk at once or they go a character at a time across chunks:
// line ends of every kind, blank lines, tabs and leading blanks.
TEST(NativeEmitter, NotesFoldAlikeWholeAndAcrossChunks) {
    std::string notes;
    for (int i = 0; i < 40; ++i) {
        const char* shapes[] = {"plain ", "  lead ", "\ttab ", "\r", "\n", "cr\r", "crlf\r\n", "lfcr\n\r", "x"};
        notes += std::string(shapes[i % 9]) + std::to_string(i) + (i % 4 ? "\n" : "\r\n");
    }
    notes += "last";
    std::string folded = "BEGINCOMMENTS\n";
    for (std::size_t p = 0; p < notes.size(); ++p) {
        const char c = notes[p];
        const bool lineStart = p == 0 || notes[p - 1] == '\n' || notes[p - 1] == '\r';
        if (lineStart && c != '\n' && c != '\r' && c != ' ' && c != '\t') folded += ' ';
        folded += c;
    }
    folded += "\nENDCOMMENTS\n";
    for (int size = 300; size < 4000; size += (size < 700 ? 1 : 53)) {
        Emitting h;
        addAtom(h.record, 6, 0, 0, 0, "C");
        appendComment(h.record, notes);
        const std::string text = emitAll(h, "notes", size);
        ASSERT_NE(text.find(folded), std::string::npos) << size;
    }
}

TEST(NativeEmitter, ChunksConcatenateToTheOneChunkTextForEveryBufferSize) {
    Emitting h;
    everything(h, 40);
    const std::string whole = emitAll(h, "everything", 1 << 20);
    ASSERT_GT(whole.size(), 10000u);
    EXPECT_NE(whole.find(std::string(700, 'k')), std::string::npos);
    EXPECT_NE(whole.find(" " + std::string(300, 'g') + "\n"), std::string::npos);
    for (int size = 768; size < 4200; size += (size < 1100 ? 1 : 37)) {
        const auto chunks = emitChunks(h, "everything", size);
        std::string joined;
        for (const auto& c : chunks) joined += c;
        ASSERT_TRUE(joined == whole) << "outSize " << size << " lengths " << joined.size() << " " << whole.size()
                                     << " first difference at " << std::mismatch(joined.begin(), joined.end(), whole.begin(), whole.end()).first - joined.begin();
    }
}

// An archive kept in a file comes in the very chunks of the same archive held in memory, at
// every buffer size: the file is read one piece per chunk.
TEST(NativeEmitter, AnArchiveInAFileComesInTheChunksOfTheTextInMemory) {
    Emitting h;
    everything(h, 40);
    const std::string archive(h.record.archiveText->read(0, 1 << 20));
    for (int size = 768; size < 4200; size += (size < 1100 ? 1 : 37)) {
        h.record.archiveText = archive;
        const auto inMemory = emitChunks(h, "everything", size);
        platform::OwnedFile file = platform::openTemporaryFile();
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(archive.data(), 1, archive.size(), file.get()), archive.size());
        h.record.archiveText.emplace(std::move(file), static_cast<std::int64_t>(archive.size()));
        ASSERT_TRUE(emitChunks(h, "everything", size) == inMemory) << "outSize " << size;
    }
}

// The archive goes out as it stands (a NUL as a blank) at every buffer size, and a chunk that
// ends inside it ends after a CR or an LF (with the CR after it): archives with NULs, CRs and
// LF CR pairs at every place, and lines of many lengths.
TEST(NativeEmitter, AnArchiveGoesOutWholeAndChunksEndAfterLineEnds) {
    std::string mixed;
    for (int i = 0; i < 400; ++i) {
        mixed += std::string(static_cast<std::size_t>(i % 83), static_cast<char>('a' + i % 26));
        if (i % 5 == 0) mixed += '\0';
        if (i % 7 == 0) mixed += '\r';
        mixed += i % 3 == 0 ? "\n\r" : "\n";
    }
    std::string numbers;  // the shape of a converted checkpoint: 77-character lines
    for (int i = 0; i < 3000; ++i) numbers += std::string(76, static_cast<char>('0' + i % 10)) + "\n";
    std::string longLines = mixed;
    // Well inside the reserve, as archive lines are.
    for (int i = 0; i < 40; ++i) longLines += std::string(120 + 2 * static_cast<std::size_t>(i), 'L') + "\n";
    for (const std::string* archive : {&mixed, &numbers, &longLines}) {
        std::string expected = *archive;
        std::replace(expected.begin(), expected.end(), '\0', ' ');
        Emitting h;
        water(h);
        h.record.archiveText = *archive;
        for (int size = 768; size < 5000; size += (size < 1100 ? 1 : 53)) {
            const auto chunks = emitChunks(h, "water", size);
            std::string joined;
            for (const auto& c : chunks) joined += c;
            const std::size_t begin = joined.find("BEGIN_ARCHIVE\n");
            ASSERT_NE(begin, std::string::npos);
            const std::string got = joined.substr(begin + 14);
            const std::string want = expected + "END_ARCHIVE\n";
            ASSERT_TRUE(got == want) << "outSize " << size << " first difference at "
                                     << (std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin());
            for (std::size_t i = 0; i + 1 < chunks.size(); ++i) {
                const std::string& c = chunks[i];
                const bool lineEnd = !c.empty() && (c.back() == '\n' || c.back() == '\r');
                ASSERT_TRUE(lineEnd) << "outSize " << size << " chunk " << i;
            }
        }
    }
}

// An archive whose lines outgrow the reserve still goes out whole at every buffer size, the
// chunks joined equal to the one-chunk text: a last line longer than the room the chunk had
// left after the line end before it (END_ARCHIVE follows it in this chunk or the next, never
// cut), and an LF CR pair whose LF lands in the buffer's last slot (the CR begins the next
// chunk). Lines of many lengths around the buffer sizes, with and without a final line end.
TEST(NativeEmitter, AnArchiveWithLongLinesGoesOutWholeAtEveryBufferSize) {
    std::vector<std::string> archives;
    for (std::size_t last = 240; last < 1400; last += 37) {
        archives.push_back("short line\n" + std::string(last, 'x'));
        archives.push_back("short line\n" + std::string(last, 'y') + "\n");
        archives.push_back("short line\n" + std::string(last, 'z') + "\n\r");
    }
    std::string pairs;  // LF CR after lines of many lengths longer than the reserve
    for (std::size_t n = 250; n < 1300; n += 3) pairs += std::string(n, static_cast<char>('a' + n % 26)) + "\n\r";
    archives.push_back(pairs);
    Emitting h;
    water(h);
    for (const std::string& archive : archives) {
        h.record.archiveText = archive;
        const std::string whole = emitAll(h, "water", 1 << 20);
        ASSERT_NE(whole.find("BEGIN_ARCHIVE\n" + archive + "END_ARCHIVE\n"), std::string::npos);
        // In memory, and in a file (as a converted checkpoint's archive is).
        platform::OwnedFile file = platform::openTemporaryFile();
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(archive.data(), 1, archive.size(), file.get()), archive.size());
        const ArchiveSource inFile(std::move(file), static_cast<std::int64_t>(archive.size()));
        for (const bool fromFile : {false, true}) {
            if (fromFile) h.record.archiveText = inFile;
            for (int size = 768; size < 1100; ++size) {
                std::string joined;
                for (const auto& c : emitChunks(h, "water", size)) joined += c;
                ASSERT_TRUE(joined == whole) << "archive of " << archive.size() << " characters" << (fromFile ? " in a file" : "")
                                             << ", outSize " << size << ", first difference at "
                                             << (std::mismatch(joined.begin(), joined.end(), whole.begin(), whole.end()).first - joined.begin());
            }
        }
    }
}

// The place in an archive kept in a file counts bytes past 2 GB: a chunk that crosses 2^31 and
// the ones after it come from where the one before ended (a sparse file, its text at the end).
TEST(NativeEmitter, AnArchiveFileGoesOnPastTwoGigabytes) {
    constexpr std::int64_t kStart = (std::int64_t{1} << 31) - 300;
    std::string lines;
    for (int i = 0; i < 400; ++i) lines += "archive line " + std::to_string(i) + "\n";
    platform::OwnedFile file = platform::openTemporaryFile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(platform::seekFile(file.get(), kStart));
    ASSERT_EQ(std::fwrite(lines.data(), 1, lines.size(), file.get()), lines.size());
    ASSERT_EQ(std::fflush(file.get()), 0);
    Emitting h;
    water(h);
    h.record.archiveText.emplace(std::move(file), kStart + static_cast<std::int64_t>(lines.size()));
    // The archive section, resumed where its text begins.
    h.cursor.stage = kNativeFinalStage - 1;
    h.cursor.index = kStart;
    std::string text;
    std::vector<char> buf(1000);
    NameBuffer name{nullptr, 0};
    for (int guard = 0; guard < 1000 && !h.done; ++guard) {
        OutputBuffer out{buf.data(), static_cast<int>(buf.size()), 0};
        h.done = emitNative(h.record, h.cursor, out, name) == EmitStatus::kDone;
        text.append(buf.data(), static_cast<std::size_t>(out.length));
    }
    EXPECT_TRUE(h.done);
    EXPECT_EQ(text, lines + "END_ARCHIVE\n");
}

TEST(NativeEmitter, StructureEndingAtTheReserveCompletesWithAnEmptyChunk) {
    // Find a buffer size at which the last line fills the chunk: the next call adds nothing.
    Emitting h;
    water(h);
    const std::size_t total = kWaterText.size();
    const int size = static_cast<int>(total) + 255;  // the closing line leaves 255 bytes: less than the reserve
    const auto chunks = emitChunks(h, "water", size);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], kWaterText);
    EXPECT_EQ(chunks[1], "");
}

}  // namespace
}  // namespace qx
