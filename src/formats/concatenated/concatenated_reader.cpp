#include "formats/concatenated/concatenated_reader.hpp"

#include <cstdint>
#include <new>

#include "formats/archive.hpp"
#include "formats/read_context.hpp"
#include "structure/log.hpp"
#include "text/field_scanner.hpp"
#include "text/line_reader.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

ConcatenatedState& state() noexcept {
    static ConcatenatedState s;
    return s;
}

// The first line of a call as the file holds it; every other line as input pieces.
constexpr LinePolicy kFirstLine = kRawPieces;
constexpr LinePolicy kLines = kInputPieces;
constexpr std::size_t kSavedKeywordsLimit = 255;
constexpr int kCountsPerLine = 20;
constexpr const char* kReallocationMessage = "Couldn't reallocate space for atom lists\n";
// The input could not be read again after a look-ahead (its temporary copy failed).
constexpr int kRereadFailed = 1;
constexpr const char* kRereadMessage = "Couldn't read the input again after reading ahead in it\n";

// The atoms kept from the input section, with empty labels and no coordinates yet; the bonds
// as the input section gave them.
void rebuildAtoms(StructureRecord& r, const ConcatenatedState& s) {
    r.atomicNumbers = s.savedAtomicNumbers;
    r.coordinates.assign(s.savedAtomicNumbers.size(), Vec3{0.0, 0.0, 0.0});
    r.atomLabels.assign(s.savedAtomicNumbers.size(), AtomLabel{});
    r.bonds = s.savedBonds;
}

void readConnectivity(StructureRecord& r, LineReader& lines, std::string& line) {
    const int n = r.atomCount();
    // First the per-atom counts, read past (at least one line); then the bond lines.
    std::int64_t counts = 0;
    do {
        if (!lines.next(line)) return;
        counts += FieldScanner(line).integers(kCountsPerLine);
    } while (counts < n);
    // Room for 8 bonds per atom and 8 more: further bonds are dropped.
    const std::size_t room = 8 * (static_cast<std::size_t>(n) + 1);
    r.bonds.clear();
    while (lines.next(line) && !startsWith(line, "END")) {
        int v[3] = {0, 0, 0};
        int got = 0;
        FieldScanner(line).integers(3, [&](int x) { v[got++] = x; });
        if (got < 3 || v[0] < 1 || v[1] < 1) continue;
        if (v[0] > n || v[1] > n) {
            logMessage(cat("cvipa input line ", lines.number(), ": bond to atom ", v[0] > n ? v[0] : v[1], " of ", n, " skipped\n"));
            continue;
        }
        if (r.bonds.size() < room) r.bonds.push_back(Bond{v[0] - 1, v[1] - 1, v[2]});
    }
}

void readLabels(StructureRecord& r, LineReader& lines, std::string& line) {
    std::size_t k = 0;
    while (lines.next(line) && !startsWith(line, "END")) {
        std::string_view label = trimField(line);
        if (label.size() >= 2 && label.front() == '"' && label.back() == '"') label = label.substr(1, label.size() - 2);
        if (k < r.atomLabels.size()) r.atomLabels[k].assign(label);
        ++k;
    }
}

void readCellDefinitions(StructureRecord& r, LineReader& lines, std::string& line) {
    r.cellDefinitions.clear();
    r.cellDefinitionsCapacity = 0;
    while (lines.next(line) && !startsWith(line, "END_CELL_D")) {
        const std::string_view text = trimField(line);
        if (!text.empty()) appendCellDefinition(r, text);
    }
}

// The input section, from its first keyword line. Returns 0, or 2 with the storage message.
int readInputSection(ReadContext& h, NameBuffer& name, std::string& line, std::string& message) {
    ConcatenatedState& s = state();
    StructureRecord& r = h.record;
    LineReader lines(h.stream, kLines, 1);  // the first line is read already

    // Keyword lines: "C" and white space continues the keywords on the next line.
    std::string keywords;
    for (;;) {
        const bool continued = line.size() >= 2 && line[0] == 'C' && isSpace(line[1]);
        if (continued && !isSpace(line.back())) line.push_back(' ');
        if (keywords.size() < StructureRecord::kKeywordsLimit) {
            keywords.append(line, 0, StructureRecord::kKeywordsLimit - keywords.size());
        }
        if (!lines.next(line)) line.clear();
        if (!continued) break;
    }
    for (char& c : keywords) {
        if (isSpace(c)) c = ' ';
    }
    r.setKeywords(keywords);
    s.savedKeywords.assign(keywords, 0, kSavedKeywordsLimit);

    const std::string_view title = trimField(line);
    name.set(title);
    appendComment(r, cat(title, "\n"));
    s.savedTitle.assign(title);

    if (lines.next(line)) {
        int* fields[2] = {&r.charge, &r.multiplicity};
        int got = 0;
        FieldScanner(line).integers(2, [&](int v) { *fields[got++] = v; });
    }

    try {
        r.atomicNumbers.reserve(100);
        r.coordinates.reserve(100);
        r.atomLabels.reserve(100);
    } catch (const std::bad_alloc&) {
        message = kAllocationMessage;
        return 2;
    }
    try {
        // "%d %lf %lf %lf" per atom up to a line beginning "END"; values a line lacks are 0. A
        // file that ends inside the list hands out the atoms read so far.
        while (lines.next(line) && !startsWith(line, "END")) {
            int z = 0;
            Vec3 xyz{0.0, 0.0, 0.0};
            FieldScanner fields(line);
            if (fields.integers(1, [&](int v) { z = v; }) == 1) {
                int c = 0;
                fields.numbers(3, [&](double v) { xyz[static_cast<std::size_t>(c++)] = v; });
            }
            r.atomicNumbers.push_back(z);
            r.coordinates.push_back(xyz);
            r.atomLabels.emplace_back();
        }
    } catch (const std::bad_alloc&) {
        message = kReallocationMessage;
        return 2;
    }

    while (lines.next(line)) {
        if (startsWith(line, "HESSIAN")) {
            readConnectivity(r, lines, line);
        } else if (startsWith(line, "ATOMLABE")) {
            readLabels(r, lines, line);
        } else if (startsWith(line, "ENDINPUT")) {
            break;
        } else if (startsWith(line, "BEGIN_CELL_D")) {
            readCellDefinitions(r, lines, line);
        }
    }

    s.savedAtomCount = r.atomCount();
    s.savedAtomicNumbers = r.atomicNumbers;
    s.savedBonds = r.bonds;
    s.section = ConcatenatedState::kExpectingProperties;
    return 0;
}

// The property section. True when it gave the ORIG structure (open option 1 only).
bool readPropertySection(ReadContext& h, NameBuffer& name) {
    ConcatenatedState& s = state();
    freePropertyList(s.propertyList);
    int counter = 0;
    parsePropertyArchive(h.stream, s.propertyList, counter, "ENDPROPARC");
    s.section = ConcatenatedState::kExpectingArchive;
    if (h.openOption != 1 || counter <= 0 || !s.propertyList) return false;

    // A lookup that gives a text counts as not found.
    const auto isNumber = [](const PropertyValue& v) { return v.found && !v.isText; };
    const PropertyEntry* coords = findPropertyEntry("ORIGINAL_COORDS", s.propertyList.get());
    if (coords == nullptr || !isNumber(propertyValue(*coords, 1, 1, 1))) return false;
    const PropertyValue atoms = findProperty("ORIGINAL_ATOM_COUNT", 1, 1, 1, s.propertyList.get());
    if (!isNumber(atoms) || !(atoms.number > 0) || atoms.number != static_cast<double>(s.savedAtomCount)) return false;

    StructureRecord& r = h.record;
    const std::string title = cat(s.savedTitle, " [ORIG]");
    name.set(title);
    appendComment(r, title);
    appendComment(r, "\n From 'Original_coords' in proparc\n");
    r.setKeywords(s.savedKeywords);
    rebuildAtoms(r, s);
    for (int a = 0; a < s.savedAtomCount; ++a) {
        for (int c = 0; c < 3; ++c) {
            const PropertyValue v = propertyValue(*coords, a + 1, c + 1, 1);
            if (isNumber(v)) r.coordinates[static_cast<std::size_t>(a)][static_cast<std::size_t>(c)] = v.number;
        }
    }
    return true;
}

// The archive section: three header lines (the third begins with the atom count N), then records
// up to ENDARCH; a GEOMETRY block gives N lines of "number x y z" in bohr.
void readArchiveSection(ReadContext& h, NameBuffer& name) {
    ConcatenatedState& s = state();
    StructureRecord& r = h.record;
    InputStream& in = h.stream;
    std::string line;
    int n = -1;
    bool header = readLine(in, line, kLines) && readLine(in, line, kLines) && readLine(in, line, kLines);
    if (header) FieldScanner(line).integers(1, [&](int v) { n = v; });
    // An archive that says it has no atoms, or gives no count at all (a header that is not
    // there, or whose third line does not begin with a number), has no geometry to offer: the
    // input atoms keep theirs rather than being rebuilt at the origin.
    const bool skipped = n <= 0 && s.savedAtomCount != 0;

    name.set(s.savedTitle);
    if (!skipped) {
        const std::string title = h.openOption == 1 ? cat(s.savedTitle, " [Archive]") : s.savedTitle;
        name.set(title);
        appendComment(r, title);
        appendComment(r, "\n From 'Archive'\n");
        r.setKeywords(s.savedKeywords);
        rebuildAtoms(r, s);
    }

    bool ended = false;
    while (!ended && readLine(in, line, kLines) && !startsWith(line, "ENDARCH")) {
        if (!startsWith(line, "GEOMETRY") || skipped || n <= 0) continue;
        // Each block starts again at atom 0, so a later GEOMETRY2 block wins. Only the atoms
        // that exist receive coordinates; a block that lists more is read past, and ENDARCH
        // ends it wherever it stands.
        Vec3 last{0.0, 0.0, 0.0};
        for (int i = 0; i < n; ++i) {
            if (!readLine(in, line, kLines)) break;
            if (startsWith(line, "ENDARCH")) {
                ended = true;
                break;
            }
            FieldScanner fields(line);
            if (fields.integers(1) == 1) {
                int c = 0;
                fields.numbers(3, [&](double v) { last[static_cast<std::size_t>(c++)] = v; });
            }
            if (i < r.atomCount()) {
                for (std::size_t c = 0; c < 3; ++c) r.coordinates[static_cast<std::size_t>(i)][c] = last[c] * kAngstromPerBohr;
            }
        }
    }
    s.section = ConcatenatedState::kExpectingInput;
}

}  // namespace

const ConcatenatedState& concatenatedState() noexcept { return state(); }

void resetConcatenatedState() noexcept {
    ConcatenatedState& s = state();
    s.section = ConcatenatedState::kExpectingInput;
    s.savedKeywords.clear();
    s.savedTitle.clear();
    s.savedAtomCount = 0;
    s.savedAtomicNumbers.clear();
    s.savedBonds.clear();
    freePropertyList(s.propertyList);
}

int readConcatenated(ReadContext& h, NameBuffer& name, std::string& message) {
    message.clear();
    ConcatenatedState& s = state();
    InputStream& in = h.stream;
    std::string line;
    {
        StreamMark start(in);
        if (!readLine(in, line, kFirstLine)) return kNoMoreStructures;
        // The line read to tell the end of the file is the section's own first line: the
        // property section's first header, or the archive's first header line. Both sections
        // are read from the same place whether or not they start a call.
        if (s.section != ConcatenatedState::kExpectingInput && !start.rewind()) {
            message = kRereadMessage;
            return kRereadFailed;
        }
    }
    if (s.section == ConcatenatedState::kExpectingInput) {
        const int result = readInputSection(h, name, line, message);
        if (result != 0 || h.openOption == 1) return result;
    }
    if (s.section == ConcatenatedState::kExpectingProperties) {
        const bool original = readPropertySection(h, name);
        if (in.failed()) {
            message = kRereadMessage;
            return kRereadFailed;
        }
        if (original) return 0;
    }
    readArchiveSection(h, name);
    return 0;
}

}  // namespace qx
