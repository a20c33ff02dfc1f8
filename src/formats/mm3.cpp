#include "formats/mm3.hpp"

#include <array>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include "bonds/bond_orders.hpp"
#include "formats/read_context.hpp"
#include "structure/log.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

constexpr LinePolicy kLines = kInputPieces;
// The first line: at most 255 characters, the line feed kept; nothing else ends it.
constexpr LinePolicy kFirstLine = kRawPieces;

// An error from the atom lines when the file ends before the declared atoms are read.
constexpr int kTruncatedAtoms = 7;

// Atomic numbers of the MM types 1..209, by runs: {last type of the run, atomic number}.
// Types 127..142 (the {142, 0} run) count up one element per type from 56.
struct TypeRun {
    int last;
    int element;
};
constexpr auto kTypeRuns = std::to_array<TypeRun>({
    {4, 6},    {5, 1},    {7, 8},    {10, 7},   {11, 9},   {12, 17},  {13, 35},  {14, 53},  {18, 16},
    {19, 14},  {20, 0},   {21, 1},   {22, 6},   {24, 1},   {25, 15},  {27, 5},   {28, 1},   {30, 6},
    {31, 32},  {32, 50},  {33, 82},  {34, 34},  {35, 52},  {36, 1},   {37, 7},   {38, 6},   {40, 7},
    {41, 8},   {42, 16},  {43, 7},   {44, 1},   {46, 7},   {47, 8},   {48, 1},   {49, 8},   {50, 6},
    {51, 2},   {52, 10},  {53, 18},  {54, 36},  {55, 54},  {58, 6},   {59, 12},  {60, 15},  {62, 26},
    {64, 28},  {66, 27},  {68, 6},   {70, 8},   {71, 6},   {72, 7},   {73, 1},   {74, 16},  {103, 8},
    {105, 16}, {106, 6},  {111, 7},  {112, 1},  {114, 6},  {121, 8},  {123, 6},  {124, 1},  {125, 20},
    {126, 38}, {142, 0},  {144, 7},  {145, 8},  {146, 7},  {147, 6},  {149, 8},  {151, 7},  {152, 6},
    {153, 15}, {154, 16}, {155, 7},  {157, 6},  {158, 0},  {159, 8},  {162, 6},  {163, 3},  {164, 7},
    {174, 6},  {176, 1},  {209, 0},
});

// ---- fields ------------------------------------------------------------------------------

// Columns first..first + width - 1, counted from 1; empty past the end of the line.
std::string_view field(std::string_view line, std::size_t first, std::size_t width) {
    return column(line, first - 1, width);
}

bool isBlank(std::string_view text) {
    for (const char c : text) {
        if (!isSpace(c)) return false;
    }
    return true;
}

int intField(std::string_view line, std::size_t first, std::size_t width) {
    const std::string_view f = field(line, first, width);
    return isBlank(f) ? 0 : parseInt(f);
}

double realField(std::string_view line, std::size_t first, std::size_t width) {
    const std::string_view f = field(line, first, width);
    return isBlank(f) ? 0.0 : parseDouble(f);
}

long long linesFor(long long values, long long perLine) { return values > 0 ? (values + perLine - 1) / perLine : 0; }

std::string fixed6(double value) {
    std::string s;
    putFixed(s, value, 0, 6);
    return s;
}

// The line source of one job: counts the lines of the file in the read context, through every
// job, and knows when the input ended.
class JobLines {
public:
    explicit JobLines(ReadContext& context) : context_(context) {}

    bool first(std::string& line) { return readCountedLine(context_, line, kFirstLine); }

    // False at the end of input; line is then empty and counts as blank.
    bool next(std::string& line) {
        if (!readCountedLine(context_, line, kLines)) {
            ended_ = true;
            return false;
        }
        return true;
    }

    void skip(long long count) {
        std::string line;
        for (long long k = 0; k < count && !ended_; ++k) next(line);
    }

    [[nodiscard]] bool ended() const noexcept { return ended_; }
    // The number of the last line read.
    [[nodiscard]] long long number() const noexcept { return context_.lineNumber; }

private:
    ReadContext& context_;
    bool ended_ = false;
};

// The values of the first option line that steer the rest of the job.
struct Options {
    long long tCount = 0;
    int triangleBlocks = 0;  // c64
    int skipAfterAtoms = 0;  // c68
    int skipAtEnd = 0;       // c74
    int sixPerLine = 0;      // c76
    int twoPerLine = 0;      // c77
    int piCharges = 0;       // c78
    int skipBeforeControl = 0;  // c79
};

long long countT(std::string_view line) {
    long long t = 0;
    for (const char c : field(line, 1, 60)) t += c == 'T' ? 1 : 0;
    return t;
}

// Adds one bond (atom numbers counted from 1), or skips it with a log line when an atom is out
// of range. True when the bond count has reached its limit.
bool addMmBond(StructureRecord& r, int first, int second, int atomCount, long long lineNumber, std::size_t limit) {
    if (first < 1 || first > atomCount || second < 1 || second > atomCount) {
        const int bad = (first < 1 || first > atomCount) ? first : second;
        logMessage(cat("line ", lineNumber, ": bond to atom ", bad, " of ", atomCount, " skipped\n"));
        return false;
    }
    r.bonds.push_back({first - 1, second - 1, 1});
    return r.bonds.size() >= limit;
}

// The message of a job whose bonds reach the limit of the record.
std::string tooManyBonds(long long lineNumber, std::size_t limit, int atomCount) {
    return cat(" Too many bonds (line ", lineNumber, ": bond ", static_cast<long long>(limit),
               " reaches the limit of 5n + 15 for ", counted(atomCount, "atom", "atoms"), ")");
}

// One atom from columns [base + 1, base + 35] of an atom line.
void addMmAtom(StructureRecord& r, std::string_view line, std::size_t base) {
    const double x = realField(line, base + 1, 10);
    const double y = realField(line, base + 11, 10);
    const double z = realField(line, base + 21, 10);
    const std::string_view symbolColumns = field(line, base + 31, 2);
    std::string symbol;
    std::size_t k = 0;
    while (k < symbolColumns.size() && isSpace(symbolColumns[k])) ++k;
    while (k < symbolColumns.size() && !isSpace(symbolColumns[k])) symbol.push_back(symbolColumns[k++]);
    if (symbol.empty()) symbol = std::string(elementSymbol(mmTypeElement(intField(line, base + 33, 3))));
    // A charge sign after a one-letter symbol: N+ is nitrogen.
    if (symbol.size() > 1 && (symbol[1] == '+' || symbol[1] == '-')) symbol.erase(1, 1);
    r.atomicNumbers.push_back(elementNumber(symbol));
    r.coordinates.push_back({x, y, z});
    std::string label = symbol;
    putInt(label, static_cast<long long>(r.atomicNumbers.size()));
    r.atomLabels.emplace_back();
    r.atomLabels.back().assign(label);
}

int readJob(ReadContext& handle, NameBuffer& name, std::string& message) {
    StructureRecord& r = handle.record;
    JobLines lines(handle);
    std::string line;
    line.reserve(kLines.limit + 1);

    if (!lines.first(line)) return kNoMoreStructures;
    const long long titleLine = lines.number();
    const int optionFlag = intField(line, 61, 1);
    const int n = intField(line, 62, 4);
    const int countBlockFlag = intField(line, 70, 1);
    if (n <= 0) {
        message = cat("No atoms in MM4 archive (line ", titleLine, ": ",
                      isBlank(field(withoutLineEnd(line), 62, 4)) ? std::string("columns 62-65 hold no atom count")
                                                                  : cat("columns 62-65 give ", n, " atoms"),
                      ")");
        return 3;
    }
    name.set(trim(withoutLineEnd(field(line, 1, 60))));

    // 5n + 16 entries, the last never filled: reaching 5n + 15 ends the job.
    const std::size_t bondLimit = 5 * static_cast<std::size_t>(n) + 15;

    Options opt;
    long long optionLine = 0;
    if (optionFlag == 1 || optionFlag == 2) {
        lines.next(line);
        optionLine = lines.number();
        opt.tCount = countT(line);
        opt.triangleBlocks = intField(line, 64, 1);
        opt.skipAfterAtoms = intField(line, 68, 1);
        opt.skipAtEnd = intField(line, 74, 1);
        opt.sixPerLine = intField(line, 76, 1);
        opt.twoPerLine = intField(line, 77, 1);
        opt.piCharges = intField(line, 78, 1);
        opt.skipBeforeControl = intField(line, 79, 1);
        while (intField(line, 80, 1) > 0 && lines.next(line)) opt.tCount += countT(line);
        lines.skip(linesFor(opt.sixPerLine, 6));
        lines.skip(linesFor(opt.twoPerLine, 2));
        if (opt.skipBeforeControl > 0) lines.skip(1);
    }

    lines.next(line);
    const long long controlLine = lines.number();
    const int connectedLines = intField(line, 2, 4);
    const int attachedPairs = intField(line, 26, 5);
    const int afterAtomSkip = intField(line, 31, 5);
    const int coordinateCalculations = intField(line, 36, 5);
    const int beforeConnectivitySkip = intField(line, 46, 5);
    const int coordinateForm = intField(line, 60, 1);
    const int heatFlag = intField(line, 64, 2);
    lines.skip(beforeConnectivitySkip);

    for (int k = 0; k < connectedLines && !lines.ended(); ++k) {
        lines.next(line);
        int previous = intField(line, 1, 5);
        for (std::size_t f = 1; f < 16; ++f) {
            const std::string_view text = field(line, 5 * f + 1, 5);
            const int atom = isBlank(text) ? 0 : parseInt(text);
            if (atom <= 0) break;
            if (addMmBond(r, previous, atom, n, lines.number(), bondLimit)) {
                message = tooManyBonds(lines.number(), bondLimit, n);
                return 5;
            }
            previous = atom;
        }
    }
    for (long long k = linesFor(attachedPairs, 8); k > 0 && !lines.ended(); --k) {
        lines.next(line);
        for (std::size_t pair = 0; pair < 8; ++pair) {
            const std::string_view a = field(line, 10 * pair + 1, 5);
            const std::string_view b = field(line, 10 * pair + 6, 5);
            const int first = isBlank(a) ? 0 : parseInt(a);
            const int second = isBlank(b) ? 0 : parseInt(b);
            if (first <= 0 || second <= 0) break;
            if (addMmBond(r, first, second, n, lines.number(), bondLimit)) {
                message = tooManyBonds(lines.number(), bondLimit, n);
                return 6;
            }
        }
    }

    r.atomicNumbers.reserve(static_cast<std::size_t>(n));
    r.coordinates.reserve(static_cast<std::size_t>(n));
    r.atomLabels.reserve(static_cast<std::size_t>(n));
    while (r.atomCount() < n) {
        if (!lines.next(line)) {
            message = cat("line ", lines.number(), ": the file ends after ", r.atomCount(), " of the ",
                          counted(n, "atom", "atoms"), " declared on line ", titleLine);
            return kTruncatedAtoms;
        }
        addMmAtom(r, line, 0);
        if (r.atomCount() < n && line.size() >= 75 && isDigit(line[74])) addMmAtom(r, line, 40);
    }

    if (coordinateCalculations > 0) {
        lines.next(line);
        message = cat("coordinate calculation not implemented in MM4 input (line ", controlLine, ": columns 36-40 ask for ",
                      coordinateCalculations, " calculations of coordinates)");
        return 4;
    }
    if (coordinateForm == 1 || coordinateForm == 3) {
        lines.next(line);
        message = cat("crystal coordinatnes not (yet) implemented in MM4 archive (line ", controlLine,
                      ": column 60 gives coordinate form ", coordinateForm, ")");
        return 5;
    }
    if (coordinateForm >= 4) {
        lines.next(line);
        lines.skip(linesFor(intField(line, 41, 5), 8));
    }
    if (opt.piCharges > 0) {
        lines.next(line);
        message = cat("pi-atom charge not implemented (line ", optionLine, ": column 78 asks for pi-atom charges)");
        return 6;
    }
    if (opt.skipAfterAtoms != 0) lines.skip(1);
    if (opt.triangleBlocks > 0) {
        // A triangle of t (t + 1) / 2 values; t grows by at most 60 per option line, and is held
        // where the product cannot overflow (such a triangle outlasts any file anyway).
        const long long t = opt.tCount < 2000000000LL ? opt.tCount : 2000000000LL;
        const long long m = t * (t + 1) / 2;
        for (int k = 0; k < opt.triangleBlocks && !lines.ended(); ++k) lines.skip(1 + linesFor(m, 8));
    }
    if (afterAtomSkip > 0) lines.skip(afterAtomSkip);
    if (countBlockFlag == 1) {
        lines.next(line);
        const long long count = intField(line, 1, 5);
        long long counted = 0;
        while (counted < count && lines.next(line)) {
            counted += (!isBlank(field(line, 6, 1)) || !isBlank(field(line, 7, 1))) ? 16 : 8;
        }
    }
    if (heatFlag != 0 && heatFlag != 1) {
        lines.next(line);
        const double popi = realField(line, 1, 5);
        const double tori = realField(line, 6, 5);
        const double heat = realField(line, 21, 10);
        const double uncertainty = realField(line, 31, 5);
        const std::string_view reference = field(line, 41, 40);
        if (popi != 0) appendCellDefinition(r, "MM4_POPI=" + fixed6(popi));
        if (tori != 0) appendCellDefinition(r, "MM4_TORI=" + fixed6(tori));
        if (heat != 0) {
            appendCellDefinition(r, "EXPT_HOF=" + fixed6(heat));
            appendComment(r, cat(" Experimental HOF ", fixed6(heat), " +- ", fixed6(uncertainty), " , REF: ", reference, "\n"));
        }
    }
    if (opt.skipAtEnd != 0) lines.skip(1);

    if (!r.bonds.empty()) perceiveBondOrders(r);
    return kReadOk;
}

}  // namespace

int mmTypeElement(int mmType) noexcept {
    if (mmType < 1 || mmType > 209) return 0;
    if (mmType >= 127 && mmType <= 142) return 56 + (mmType - 127);
    for (const TypeRun& run : kTypeRuns) {
        if (mmType <= run.last) return run.element;
    }
    return 0;
}

int readMmInput(ReadContext& handle, NameBuffer& name, std::string& message) {
    return readWithStorageGuard(handle, message, [&] { return readJob(handle, name, message); });
}

}  // namespace qx
