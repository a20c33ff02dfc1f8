#include "formats/qchem.hpp"

#include <cstdint>
#include <string_view>
#include <utility>

#include "formats/archive.hpp"
#include "formats/read_context.hpp"
#include "formats/xyz_zmatrix.hpp"
#include "text/line_reader.hpp"
#include "text/keyword_matcher.hpp"
#include "geometry/zmatrix.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

constexpr LinePolicy kLines = kCutLines.withLimit(2022);
constexpr int kFailed = -1;

// Storage of the tokens the blocks take apart; longer tokens are cut to these lengths.
constexpr std::size_t kRemKeyLimit = 63;
constexpr std::size_t kRemValueLimit = 159;
constexpr std::size_t kXcFirstLimit = 67;
constexpr std::size_t kXcSecondLimit = 255;
constexpr std::size_t kXcThirdLimit = 127;
constexpr std::size_t kXcTextLimit = 131;

// What the kept geometry may be used for.
enum GeometryState : int {
    kReReadAfterOptimisation = -2,  // READ after an optimisation; the job type is still open
    kOptimised = -1,                // the last job optimised the geometry (JOBTYPE OPT or TS)
    kNoGeometry = 0,
    kGeometryKept = 1,
};

// The reader's memory across jobs and files: the last $molecule block read. It lives as long
// as the module and is shared by every handle; the host reads one file of a type at a time.
struct QchemMemory {
    ZMatrix previousGeometry;
    int previousCharge = 0;
    int previousMultiplicity = 1;
    int previousGeometryState = kNoGeometry;
    bool previousGeometryInBohr = false;  // the job that gave the kept geometry had INPUT_BOHR
    // The atoms the kept geometry builds (in its own units), made by the first READ block that
    // adds nothing to it: the later ones copy them instead of building them again. Their stamps
    // (StructureRecord::atomsStamp) as built and as converted from bohr.
    struct BuiltAtoms {
        bool valid = false;
        std::uint64_t stamp = 0;
        std::uint64_t bohrStamp = 0;
        std::vector<int> atomicNumbers;
        std::vector<Vec3> coordinates;
        std::vector<AtomLabel> atomLabels;
    } built;
};

// What a job learns of its coordinates' units on the way: its $rem may stand before or after
// its $molecule block, so the conversion waits for the end of the job.
struct JobUnits {
    bool inputBohr = false;    // INPUT_BOHR true in the job's $rem
    bool ownGeometry = false;  // the job's $molecule block kept a geometry of its own (no READ)
};

QchemMemory& memory() {
    static QchemMemory m;
    return m;
}

bool begins(std::string_view line, std::string_view name, std::size_t n) noexcept {
    return compareNoCaseN(line, name, n) == 0;
}
bool isEnd(std::string_view line) noexcept { return begins(line, "$end", 4); }

bool nextLine(ReadContext& h, std::string& line, bool* metEnd = nullptr) {
    return readLine(h.stream, line, kLines, metEnd);
}

// Keeps the line that begins the next job, unless reading it met the end of the input: the
// next call would find the end-of-file indicator set and drop it anyway.
void keepForNextJob(ReadContext& h, std::string& line, bool metEnd) {
    if (!line.empty() && !metEnd) h.pendingLine = std::move(line);
}

std::string_view cut(std::string_view text, std::size_t limit) noexcept { return text.substr(0, limit); }

// Appends to a bounded text: what does not fit is left out.
void appendBounded(std::string& text, std::string_view piece, std::size_t limit) {
    if (text.size() < limit) text.append(piece.substr(0, limit - text.size()));
}

// %d %d: two integers, each after optional white space; how many were read.
int scanTwoIntegers(std::string_view text, int& first, int& second) noexcept {
    const Parsed<long long> a = parseIntegerPrefix(text);
    if (!a.ok()) return 0;
    first = parseInt(text);
    text.remove_prefix(a.used);
    const Parsed<long long> b = parseIntegerPrefix(text);
    if (!b.ok()) return 1;
    second = parseInt(text);
    return 2;
}

// A line "--" of a $molecule block: the next fragment, whose charge/multiplicity line follows.
bool isFragmentSeparator(std::string_view line) noexcept { return trim(withoutLineEnd(line)) == "--"; }

// INPUT_BOHR's value: a true logical.
bool isTrueLogical(std::string_view value) noexcept { return matchKeyword("TRUE|1", value); }

// Ends a job's units: a geometry of the job's own is in bohr when its $rem said so; a READ
// keeps the units of the job that gave the geometry, whatever its own $rem says, since what it
// reads is that job's geometry. Returns whether the job's atoms are in bohr.
bool settleUnits(const JobUnits& units) {
    QchemMemory& mem = memory();
    if (units.ownGeometry) mem.previousGeometryInBohr = units.inputBohr;
    return mem.previousGeometryInBohr;
}

// Atoms stamped as the kept geometry's take the stamp of its atoms converted.
void convertBohrToAngstrom(StructureRecord& r) {
    for (Vec3& p : r.coordinates) {
        for (double& c : p) c *= kAngstromPerBohr;
    }
    const QchemMemory& mem = memory();
    r.atomsStamp = mem.built.valid && r.atomsStamp != 0 && r.atomsStamp == mem.built.stamp ? mem.built.bohrStamp : 0;
}

void readComment(ReadContext& h, std::string& line) {
    while (nextLine(h, line) && !isEnd(line)) {
        if (!isSpace(line[0])) appendComment(h.record, " ");
        appendComment(h.record, line);
    }
}

int readMolecule(ReadContext& h, std::string& line, std::string& message, JobUnits& units) {
    QchemMemory& mem = memory();
    StructureRecord& r = h.record;

    bool haveLine = nextLine(h, line);
    const bool reread = haveLine && equalsNoCase(splitWords<1>(line)[0], "READ");
    if (reread) {
        switch (mem.previousGeometryState) {
            case kNoGeometry:
                message = host_text::kReadWithoutCoordinates;
                return kFailed;
            case kOptimised:
                // Kept in message, shown only when this job fails later.
                message = " READ not implemented after an OPT";
                mem.previousGeometryState = kReReadAfterOptimisation;
                break;
            case kReReadAfterOptimisation:
                message = " READ not implemented";
                return kFailed;
            default:
                break;
        }
        r.charge = mem.previousCharge;
        r.multiplicity = mem.previousMultiplicity;
    } else {
        // The charge line: the first line with something on it, commas counting as blanks.
        for (;;) {
            if (!haveLine) {
                // The input ended before any charge line: the block holds no molecule, and
                // failing says so (the kept geometry stays as it was).
                message = " Problem reading charge/multiplicity  ''";
                return kFailed;
            }
            for (char& c : line) {
                if (c == ',') c = ' ';
            }
            if (!trim(line).empty()) break;
            haveLine = nextLine(h, line);
        }
        if (scanTwoIntegers(line, r.charge, r.multiplicity) != 2) {
            message = cat(" Problem reading charge/multiplicity  '", withoutLineEnd(line), "'");
            return kFailed;
        }
    }

    bool more = nextLine(h, line);
    if (reread && more && isEnd(line) && r.atomicNumbers.empty() && r.coordinates.empty() && r.atomLabels.empty()) {
        // A READ block that adds nothing: the kept geometry's atoms, as building its rows gives
        // them to a structure without atoms, the geometry itself unchanged.
        QchemMemory::BuiltAtoms& built = mem.built;
        if (!built.valid) {
            buildCartesian(mem.previousGeometry, r);
            built.atomicNumbers = r.atomicNumbers;
            built.coordinates = r.coordinates;
            built.atomLabels = r.atomLabels;
            built.stamp = newAtomsStamp();
            built.bohrStamp = newAtomsStamp();
            built.valid = true;
        } else {
            r.atomicNumbers = built.atomicNumbers;
            r.coordinates = built.coordinates;
            r.atomLabels = built.atomLabels;
        }
        r.atomsStamp = built.stamp;
        if (mem.previousGeometryState != kReReadAfterOptimisation) mem.previousGeometryState = kGeometryKept;
        return kReadOk;
    }
    ZMatrix zm;
    if (reread) zm = mem.previousGeometry;

    // Coordinate rows, then (after the first line that is no row, a blank line) variables.
    // A "--" right after the charge line divides the rows into fragments (EDA and SAPT jobs),
    // each with a charge/multiplicity line of its own; the first line's total stays the
    // molecule's.
    bool variables = false;
    bool ended = false;
    bool firstRowLine = !reread;
    bool fragments = false;
    std::string original;
    for (; more; more = nextLine(h, line)) {
        if (isEnd(line)) {
            ended = true;
            break;
        }
        if (!variables && (fragments || firstRowLine) && isFragmentSeparator(line)) {
            fragments = true;
            if (!nextLine(h, line)) line.clear();
            for (char& c : line) {
                if (c == ',') c = ' ';
            }
            int charge = 0;
            int multiplicity = 0;
            if (scanTwoIntegers(line, charge, multiplicity) != 2) {
                message = cat(" Problem reading charge/multiplicity  '", withoutLineEnd(line), "'");
                return kFailed;
            }
            continue;
        }
        firstRowLine = false;
        if (!variables) {
            original.assign(withoutLineEnd(line));
            const int result = classifyCoordinateLine(zm, line);
            if (result == kRowStored) continue;
            if (result == kSkippedLine) {
                variables = true;
                continue;
            }
            message = cat(" Problem reading atom line \"", original, "\"\n");
            return kFailed;
        }
        if (const std::size_t eq = line.find('='); eq != std::string::npos) line[eq] = ' ';
        const auto w = splitWords<2>(line);
        if (w.count == 2) {
            // Names and values over 31 characters have no room in the variable list.
            addVariable(zm, w[0], w[1]);
        } else if (w.count == 1) {
            message = cat(" Problem reading symbol line \"", withoutLineEnd(line), "\" [", 1, "]");
            return kFailed;
        }
    }
    // Without "$end" the block is incomplete: no atoms, but its rows are kept for a READ.
    if (ended) buildCartesian(zm, r);

    // Kept by moving: a copy would hold every row of a large block twice.
    mem.previousGeometry = std::move(zm);
    mem.built.valid = false;
    if (!reread) units.ownGeometry = true;
    mem.previousCharge = r.charge;
    mem.previousMultiplicity = r.multiplicity;
    // A READ after an optimisation leaves the job type open; a geometry of the block's own
    // closes it: no re-read geometry is in use any more, so a later job type is no concern.
    if (!reread || mem.previousGeometryState != kReReadAfterOptimisation) mem.previousGeometryState = kGeometryKept;
    return kReadOk;
}

int readRem(ReadContext& h, std::string& line, std::string& message, JobUnits& units) {
    QchemMemory& mem = memory();
    StructureRecord& r = h.record;
    std::string keywords;
    const auto append = [&keywords](std::string_view piece) {
        appendBounded(keywords, piece, StructureRecord::kKeywordsLimit);
    };
    // Each $rem block rebuilds the keyword line.
    r.keywords.clear();
    while (nextLine(h, line) && !isEnd(line)) {
        const auto w = splitWords<3>(line);
        // A line beginning with "!" is a comment.
        if (w.count == 0 || w[0].front() == '!') continue;
        const std::string_view key = cut(w[0], kRemKeyLimit);
        const std::string_view value = cut(w[1] == "=" ? w[2] : w[1], kRemValueLimit);
        if (value.empty()) continue;
        if (matchKeyword("INPUT_BOHR", key)) units.inputBohr = isTrueLogical(value);

        if (matchKeyword("JOBTY*", key)) {
            if (mem.previousGeometryState == kReReadAfterOptimisation) {
                if (!matchKeyword("FREQ", value)) {
                    r.setKeywords(keywords);
                    message = " READ not implemented after an OPT";
                    return kFailed;
                }
                append(" OPT FREQ");
                mem.previousGeometryState = kOptimised;
                appendComment(r, "!!!Hoping previous READ coords was from an OPT at same level\n");
                appendComment(r, "!!!This is likely not what is wanted\n");
            } else if (matchKeyword("SP", value)) {
                append(" SOPT");
            } else if (matchKeyword("OPT", value)) {
                append(" OPT");
                mem.previousGeometryState = kOptimised;
            } else if (matchKeyword("TS", value)) {
                append(" TSOPT");
                mem.previousGeometryState = kOptimised;
            } else if (matchKeyword("FREQ", value)) {
                append(" SOPT FREQ");
            } else if (matchKeyword("FORCE", value)) {
                append(" SOPT JOBTYPE=FORCE");
            } else {
                append(" SOPT JOBTYPE=");
                append(value);
            }
            continue;
        }

        if (keywords.empty()) append(" SOPT");
        if (matchKeyword("BASIS", key)) {
            if (startsWithNoCase(value, "GEN")) {
                append(" 6-31G* GBASIS=USER-FILE.BAS");
            } else {
                append(" ");
                append(value);
            }
        } else if (matchKeyword("EXCHANGE", key) && matchKeyword("HF", value)) {
            append(" HF");
        } else {
            append(" ");
            append(key);
            append("=");
            append(value);
        }
    }
    r.setKeywords(keywords);
    return kReadOk;
}

void readXcFunctional(ReadContext& h, std::string& line) {
    std::string text = " XCFUNC=";
    const auto append = [&text](std::string_view piece) { appendBounded(text, piece, kXcTextLimit); };
    bool correlation = false;
    while (nextLine(h, line) && !isEnd(line)) {
        const auto w = splitWords<3>(line);
        if (w.count < 2) continue;
        const std::string_view first = cut(w[0], kXcFirstLimit);
        const std::string_view second = cut(w[1], kXcSecondLimit);
        if (first == "K") {
            append("HF:");
            append(second);
            append(",");
        } else if (w.count == 3) {
            if (!correlation && first == "C") {
                append("C,");
                correlation = true;
            }
            append(second);
            append(":");
            append(cut(w[2], kXcThirdLimit));
            append(",");
        }
    }
    std::string keywords = h.record.keywords;
    appendBounded(keywords, text, StructureRecord::kKeywordsLimit);
    h.record.setKeywords(keywords);
}

// After a failure: the rest of the failed job is no job of its own, so reading goes on at the
// next "@@@" (from line, the last line the job read), as if the job had ended normally.
void skipRestOfJob(ReadContext& h, std::string& line) {
    for (;;) {
        if (begins(line, "@@@", 3)) {
            bool metEnd = false;
            if (nextLine(h, line, &metEnd)) keepForNextJob(h, line, metEnd);
            return;
        }
        if (!nextLine(h, line)) return;
    }
}

}  // namespace

int readQchemInput(ReadContext& h, NameBuffer& /*name*/, std::string& message) {
    std::string line;
    bool metEnd = false;
    if (!h.pendingLine.empty()) {
        // A pending line was read without meeting the end of the input (keepForNextJob).
        line.swap(h.pendingLine);
        h.pendingLine.clear();
    } else if (!nextLine(h, line, &metEnd)) {
        line.clear();
    }
    // The end of the input met by this first read: no job is left (a one-line job without its
    // line end is dropped with it).
    if (metEnd) return kNoMoreStructures;

    appendComment(h.record, host_text::kQchemNote);
    JobUnits units;
    for (;;) {
        if (begins(line, "@@@", 3)) {
            if (!nextLine(h, line, &metEnd)) line.clear();
            break;
        }
        int result = kReadOk;
        if (begins(line, "$comment", 8)) {
            readComment(h, line);
        } else if (begins(line, "$molecule", 9)) {
            result = readMolecule(h, line, message, units);
        } else if (begins(line, "$rem", 4)) {
            result = readRem(h, line, message, units);
        } else if (begins(line, "$xc_functional", 10)) {
            readXcFunctional(h, line);
        }
        if (result != kReadOk) {
            settleUnits(units);
            skipRestOfJob(h, line);
            return result;
        }
        if (!nextLine(h, line)) {
            line.clear();
            break;
        }
    }
    if (settleUnits(units)) convertBohrToAngstrom(h.record);
    // The line after "@@@" begins the next job; it is carried whole, however long.
    keepForNextJob(h, line, metEnd);
    return kReadOk;
}

void resetQchemMemory() {
    QchemMemory& m = memory();
    m = QchemMemory{};
}

}  // namespace qx
