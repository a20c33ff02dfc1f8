#include "formats/checkpoint/checkpoint_reader.hpp"

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "formats/archive.hpp"
#include "formats/checkpoint/archive_writer.hpp"
#include "formats/checkpoint/basis_loader.hpp"
#include "formats/checkpoint/job_classifier.hpp"
#include "platform/platform.hpp"
#include "formats/read_context.hpp"
#include "structure/log.hpp"
#include "text/field_scanner.hpp"
#include "text/line_reader.hpp"
#include "text/numbers.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

constexpr LinePolicy kHeadLines = kInputPieces.withLimit(78);     // the first two lines
constexpr LinePolicy kHeaderLines = kInputPieces.withLimit(253);  // section headers
constexpr LinePolicy kRestLines = kInputPieces.withLimit(78);     // what follows an array's last value

// The counts that section headers declare and arrays are as long as.
enum class Count { kAtoms, kBasis, kShells, kPrimitives };

// What a labelled section holds, and so which handler reads it.
enum class SectionKind {
    kInt,                  // a header integer, into intField (or only checked)
    kCount,                // a header count: the count set and its arrays reserved
    kEnergy,               // a header real, into realField; every one counts as an energy
    kMethodName,           // the header's fifth word: the method
    kInts,                 // an integer array, ints, as long as count
    kReals,                // a real array, reals, as long as count
    kShellCoordinates,     // a real array that is read past
    kCoordinates,          // the Cartesian coordinates, three per atom
    kMarker,               // the label alone tells (present)
    kOrbitalEnergies,      // reals: energies of the orbitals
    kOrbitalCoefficients,  // reals: coefficients of the orbitals
    kScfTotalDensity,
    kScfSpinDensity,
    kPostDensity,          // reals: a correlated density
    kForceConstants,
};

// One row of the section table: a header line holding one of the labels (or, with startsWith,
// beginning with the first) is read as kind says. Which of the other fields count depends on
// the kind.
struct SectionLabel {
    std::array<std::string_view, 6> labels;  // alternatives; the unused ones empty
    SectionKind kind = SectionKind::kMarker;
    bool startsWith = false;
    std::size_t word = 0;       // the header's blank-separated field with the value or count, from 1
    int code = 0;               // the code of a malformed header
    int sizeCode = 0;           // the code of a count that does not fit the basis or the atoms
    Count count = Count::kAtoms;
    bool recount = true;        // the header sets the count always, not only while it is unknown
    bool quoteLine = false;     // the energies' and coefficients' message quotes the header
    bool spinMessages = false;  // a correlated density's messages are the spin density's
    int CheckpointData::*intField = nullptr;
    double CheckpointData::*realField = nullptr;
    std::vector<int> CheckpointData::*ints = nullptr;
    std::vector<double> CheckpointData::*reals = nullptr;
    bool CheckpointData::*present = nullptr;  // set once the section is read
};

using enum SectionKind;
using D = CheckpointData;  // in the table's field names

// The sections in the order a header line is tried against them: a line that starts an array
// becomes the rest of the array's last value line, which the later rows then see.
constexpr SectionLabel kSectionLabels[] = {
    {.labels = {"Number of atoms"}, .kind = kCount, .word = 5, .code = 301, .count = Count::kAtoms},
    {.labels = {"Charge"}, .kind = kInt, .startsWith = true, .word = 3, .code = 302, .intField = &D::totalCharge},
    {.labels = {"Multiplicity"}, .kind = kInt, .word = 3, .code = 303, .intField = &D::spinMultiplicity},
    {.labels = {"Excited State "}, .kind = kInt, .word = 4, .code = 303, .intField = &D::excitedState},
    {.labels = {"Number of electrons"}, .kind = kInt, .word = 5, .code = 304},
    {.labels = {"Number of alpha electrons"}, .kind = kInt, .word = 6, .code = 305},
    {.labels = {"Number of beta electrons"}, .kind = kInt, .word = 6, .code = 306},
    {.labels = {"Number of basis functions"}, .kind = kCount, .word = 6, .code = 307, .count = Count::kBasis},
    {.labels = {"Number of contracted shells"}, .kind = kCount, .word = 6, .code = 308, .count = Count::kShells},
    {.labels = {"Highest angular momentum"}, .kind = kInt, .word = 5, .code = 309},
    {.labels = {"Largest degree of contraction"}, .kind = kInt, .word = 6, .code = 310},
    {.labels = {"Number of primitive shells"}, .kind = kCount, .word = 6, .code = 311, .count = Count::kPrimitives},
    {.labels = {"SCF Energy"}, .kind = kEnergy, .word = 4, .code = 312, .realField = &D::scfEnergy},
    {.labels = {"Total Energy"}, .kind = kEnergy, .word = 4, .code = 313, .realField = &D::totalEnergy},
    {.labels = {"Method Name 2"}, .kind = kMethodName, .code = 314},
    {.labels = {"Atomic numbers"}, .kind = kInts, .word = 5, .code = 315, .count = Count::kAtoms,
     .recount = false, .ints = &D::atomNumbers},
    {.labels = {"Nuclear charges"}, .kind = kReals, .word = 5, .code = 316, .count = Count::kAtoms,
     .recount = false, .reals = &D::nuclearCharges},
    {.labels = {"Coordinates of each shell"}, .kind = kShellCoordinates, .word = 7, .code = 317},
    {.labels = {"Current cartesian coordinates"}, .kind = kCoordinates, .word = 6, .code = 317},
    {.labels = {"Shell types"}, .kind = kInts, .word = 5, .code = 318, .count = Count::kShells, .ints = &D::shellTypes},
    {.labels = {"Number of primitives per shell"}, .kind = kInts, .word = 8, .code = 319, .count = Count::kShells,
     .ints = &D::primitivesPerShell},
    {.labels = {"Shell to atom map"}, .kind = kInts, .word = 7, .code = 320, .count = Count::kShells, .ints = &D::shellAtoms},
    {.labels = {"Primitive exponents"}, .kind = kReals, .word = 5, .code = 321, .count = Count::kPrimitives,
     .reals = &D::exponents},
    {.labels = {"P(S=P) Contraction coefficients"}, .kind = kReals, .word = 6, .code = 322, .count = Count::kPrimitives,
     .recount = false, .reals = &D::coefP},
    {.labels = {"Normalized Coefficients"}, .kind = kMarker, .present = &D::normalizedCoefficients},
    {.labels = {"Contraction coefficients"}, .kind = kReals, .word = 5, .code = 323, .count = Count::kPrimitives,
     .recount = false, .reals = &D::coefS},
    {.labels = {"Alpha Orbital Energies"}, .kind = kOrbitalEnergies, .code = 324, .reals = &D::alphaEnergies},
    {.labels = {"Alpha MO coefficients"}, .kind = kOrbitalCoefficients, .code = 325, .quoteLine = true,
     .reals = &D::alphaCoefficients},
    {.labels = {"Beta Orbital Energies"}, .kind = kOrbitalEnergies, .code = 326, .quoteLine = true,
     .reals = &D::betaEnergies, .present = &D::hasBetaOrbitals},
    {.labels = {"Beta MO coefficients"}, .kind = kOrbitalCoefficients, .code = 327, .reals = &D::betaCoefficients,
     .present = &D::hasBetaOrbitals},
    {.labels = {"Total SCF Density"}, .kind = kScfTotalDensity, .word = 6, .code = 328},
    {.labels = {"Spin SCF Density"}, .kind = kScfSpinDensity, .word = 6, .code = 330, .sizeCode = 331},
    {.labels = {"Total MP2 Density", "MP2 Density Matrix (Total)", "Total CI Density", "Total CC Density",
                 "Density Matrix (Alpha)", "Density Matrix (Total)"},
     .kind = kPostDensity, .code = 332, .sizeCode = 333, .reals = &D::postTotalDensity, .present = &D::hasPostTotal},
    {.labels = {"Spin MP2 Density", "Spin CI Density", "Spin CC Density"}, .kind = kPostDensity, .code = 334,
     .sizeCode = 335, .spinMessages = true, .reals = &D::postSpinDensity, .present = &D::hasPostSpin},
    {.labels = {"Density Matrix (Beta)"}, .kind = kPostDensity, .code = 336, .sizeCode = 337, .spinMessages = true,
     .reals = &D::postSpinDensity, .present = &D::hasBetaDensity},
    {.labels = {"Cartesian Force Constants"}, .kind = kForceConstants, .word = 6, .code = 338, .sizeCode = 339},
    {.labels = {"Pure Switching"}, .kind = kMarker, .present = &D::pureSwitching},
};

bool contains(std::string_view line, std::string_view label) noexcept { return line.find(label) != std::string_view::npos; }

// Whether a header line is the row's: it holds one of the labels, or begins with the first.
bool isSection(std::string_view line, const SectionLabel& section) noexcept {
    if (section.startsWith) return line.starts_with(section.labels[0]);
    for (const std::string_view label : section.labels) {
        if (label.empty()) break;
        if (contains(line, label)) return true;
    }
    return false;
}

class SectionScanner {
public:
    SectionScanner(InputStream& in, CheckpointData& data)
        : in_(in), values_(in), d_(data), storageLeft_(data.inputBytes < 0 ? -1 : kFreeStorage + 4 * data.inputBytes) {}

    int run();

private:
    int scanLine();
    int fail(int code);
    int failWith(int code, std::string_view message);
    int headerInt(std::size_t fields, int code, int& value);
    int headerReal(std::size_t fields, int code, double& value);
    std::int64_t remainingBytes() const noexcept;
    bool fileCanHold(std::int64_t values) noexcept;
    void dropRestOfLine();
    int reserveShellsInFile(int n);
    int reservePrimitivesInFile(int n);

    bool nextReal(double& value);
    template <class Store>
    void readInts(std::int64_t count, Store store);
    template <class Store>
    void readReals(std::int64_t count, Store store);

    int readEnergies(std::vector<double>& energies, int code, bool secondMessage);
    int readCoefficients(std::vector<double>& matrix, int code, bool secondMessage);
    int readTriangleHeader(int firstCode, int& count);
    int readPostDensity(std::vector<double>& density, int firstCode, int sizeCode, bool spinMessages);
    int readDensity(std::vector<double>& density, int count, const char* storageMessage);

    int& countOf(Count which) noexcept;
    bool& counted(Count which) noexcept;
    int reserve(Count which);
    int readSection(const SectionLabel& s);
    int headerValue(const SectionLabel& s);
    int headerCount(const SectionLabel& s);
    int headerEnergy(const SectionLabel& s);
    int methodName(const SectionLabel& s);
    int arrayCount(const SectionLabel& s);
    int intArray(const SectionLabel& s);
    int realArray(const SectionLabel& s);
    int shellCoordinates(const SectionLabel& s);
    int coordinates(const SectionLabel& s);
    int scfTotalDensity(const SectionLabel& s);
    int scfSpinDensity(const SectionLabel& s);
    int forceConstants(const SectionLabel& s);

    InputStream& in_;
    StreamFieldScanner values_;
    CheckpointData& d_;
    std::string line_;
    // Whether each count is known: set by its header or by the first array that declares it.
    std::array<bool, 4> counted_{};
    // Values that reservations may still ask for (-1: no bound, the input's size is unknown).
    std::int64_t storageLeft_ = -1;
    static constexpr std::int64_t kFreeStorage = std::int64_t{1} << 20;
};

int SectionScanner::fail(int code) {
    logMessage(cat("Error reading 'fchk' archive [", d_.lineCounter, "]\n"));
    return code;
}

int SectionScanner::failWith(int code, std::string_view message) {
    logMessage(message);
    return code;
}

// The header's fields-th blank-separated field as an integer: 0 with value set, or the code.
int SectionScanner::headerInt(std::size_t fields, int code, int& value) {
    const auto w = splitWords<8>(line_);
    if (w.count < fields) return code;
    const Parsed<long long> p = parseIntegerPrefix(w[fields - 1]);
    if (!p.ok()) return code;
    value = parseInt(w[fields - 1]);
    return 0;
}

int SectionScanner::headerReal(std::size_t fields, int code, double& value) {
    const auto w = splitWords<8>(line_);
    if (w.count < fields) return code;
    const Parsed<double> p = parseDoublePrefix(w[fields - 1]);
    if (!p.ok()) return code;
    value = p.value;
    return 0;
}

std::int64_t SectionScanner::remainingBytes() const noexcept {
    if (d_.inputBytes < 0) return -1;
    const std::int64_t left = d_.inputBytes - in_.tell();
    return left > 0 ? left : 0;
}

// Every value of an array takes at least two characters (a digit and a separator; the last
// may end the file), so a declared count beyond that is not allocated for. All reservations
// together draw on a budget of a million values and four per byte of the file, more than twice
// what the arrays of any checkpoint hold: a header repeated throughout a file re-declares (and
// zero-fills) its arrays at every repetition, which would otherwise take time that grows with
// the square of the file's size.
bool SectionScanner::fileCanHold(std::int64_t values) noexcept {
    const std::int64_t left = remainingBytes();
    if (left < 0 || values <= 0) return true;
    if (values > (left + 1) / 2 || values > storageLeft_) return false;
    storageLeft_ -= values;
    return true;
}

// Shells and primitives are listed value by value in the sections that follow their counts: a
// count the rest of the file cannot hold is refused as storage that cannot be had, before the
// arrays are made (an out-of-range count keeps its own code).
int SectionScanner::reserveShellsInFile(int n) {
    if (n >= 1 && n <= kMaxCheckpointShells && !fileCanHold(n)) return failWith(kCheckpointStorage, "Error allocating space for shells\n");
    return reserveShells(d_, n);
}

int SectionScanner::reservePrimitivesInFile(int n) {
    if (n >= 1 && n <= kMaxPrimitives && !fileCanHold(n)) return failWith(kCheckpointStorage, "Error gaussians in G-Loader\n");
    return reservePrimitives(d_, n);
}

void SectionScanner::dropRestOfLine() {
    if (!readLine(in_, line_, kRestLines)) line_.clear();
}

template <class Store>
void SectionScanner::readInts(std::int64_t count, Store store) {
    if (count <= 0) {
        line_.clear();  // nothing follows the header: the next line is a line of its own
        return;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        int v = 0;
        if (!values_.integer(v)) break;
        store(i, v);
    }
    dropRestOfLine();
}

// Powers of ten a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Whether the eight characters at p are all digits, and their value. On a little-endian
// machine they are looked at as one 64-bit word.
bool eightDigits(const char* p, std::uint32_t& value) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t v = 0;
        std::memcpy(&v, p, sizeof v);
        constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL;
        if (((v & kHigh) | (((v + 0x0606060606060606ULL) & kHigh) >> 4)) != 0x3333333333333333ULL) return false;
        v = (v & 0x0F0F0F0F0F0F0F0FULL) * 2561 >> 8;             // pairs
        v = (v & 0x00FF00FF00FF00FFULL) * 6553601 >> 16;         // fours
        value = static_cast<std::uint32_t>((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL >> 32);
        return true;
    } else {
        std::uint32_t x = 0;
        for (int k = 0; k < 8; ++k) {
            if (!isDigit(p[k])) return false;
            x = x * 10 + static_cast<std::uint32_t>(p[k] - '0');
        }
        value = x;
        return true;
    }
}

// The next real of an array, as StreamFieldScanner::number reads it: white space, a sign,
// digits with a point, an exponent. A value that lies wholly in the stream's buffer (nearly
// every one) is read where it stands in one pass: with at most 15 significant digits and a
// decimal exponent within 22 it is the one exact product or quotient that parseDoublePrefix
// computes for it too (Clinger's fast path), else parseDoublePrefix parses the field. nan,
// inf, no number at all and a value that runs to the end of the buffer go through the field
// scanner.
bool SectionScanner::nextReal(double& value) {
    const std::string_view b = in_.buffered();
    const std::size_t size = b.size();
    std::size_t i = 0;
    while (i < size && isSpace(b[i])) ++i;
    std::size_t j = i;
    const bool negative = j < size && b[j] == '-';
    if (j < size && (b[j] == '+' || b[j] == '-')) ++j;
    // The layout checkpoints write, d.ddddddddE+dd, read at once: nine significant digits
    // (leading zeros add nothing to the mantissa) and a two-digit exponent, then no more digits.
    if (j + 14 < size && b[j + 1] == '.' && (b[j + 10] == 'E' || b[j + 10] == 'e') &&
        (b[j + 11] == '+' || b[j + 11] == '-') && !isDigit(b[j + 14])) {
        std::uint32_t eight = 0;
        const bool plain = isDigit(b[j]) && isDigit(b[j + 12]) && isDigit(b[j + 13]) && eightDigits(b.data() + j + 2, eight);
        if (plain) {
            const std::uint32_t m = static_cast<std::uint32_t>(b[j] - '0') * 100000000U + eight;
            const int e = (b[j + 12] - '0') * 10 + (b[j + 13] - '0');
            const int exponent = (b[j + 11] == '-' ? -e : e) - 8;
            if (exponent >= -22 && exponent <= 22) {
                in_.advance(j + 14);
                const auto d = static_cast<double>(m);
                const double v = exponent >= 0 ? d * kExactPowersOfTen[static_cast<std::size_t>(exponent)]
                                               : d / kExactPowersOfTen[static_cast<std::size_t>(-exponent)];
                value = negative ? -v : v;
                return true;
            }
        }
    }
    std::uint64_t mantissa = 0;
    int significant = 0;
    int exponent = 0;
    bool digits = false;
    auto digit = [&](char c) {
        digits = true;
        if (mantissa != 0 || c != '0') {
            ++significant;
            if (significant <= 15) mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        }
    };
    for (; j < size && isDigit(b[j]); ++j) digit(b[j]);
    if (j < size && b[j] == '.') {
        for (++j; j < size && isDigit(b[j]); ++j) {
            digit(b[j]);
            --exponent;
        }
    }
    bool simple = true;
    if (digits && j < size && (b[j] == 'e' || b[j] == 'E')) {
        ++j;
        const bool negativeExponent = j < size && b[j] == '-';
        if (j < size && (b[j] == '+' || b[j] == '-')) ++j;
        int e = 0;
        for (; j < size && isDigit(b[j]); ++j) {
            if (e > 1000) simple = false;
            if (simple) e = e * 10 + (b[j] - '0');
        }
        exponent += negativeExponent ? -e : e;
    }
    if (!digits || j >= size) return values_.number(value);
    in_.advance(j);
    if (significant > 15 || !simple || ((exponent < -22 || exponent > 22) && mantissa != 0)) {
        const Parsed<double> p = parseDoublePrefix(b.substr(i, j - i));
        if (!p.ok()) return false;
        value = p.value;
        return true;
    }
    if (exponent < -22 || exponent > 22) exponent = 0;
    const auto m = static_cast<double>(mantissa);
    const double v = exponent >= 0 ? m * kExactPowersOfTen[static_cast<std::size_t>(exponent)]
                                   : m / kExactPowersOfTen[static_cast<std::size_t>(-exponent)];
    value = negative ? -v : v;
    return true;
}

template <class Store>
void SectionScanner::readReals(std::int64_t count, Store store) {
    if (count <= 0) {
        line_.clear();
        return;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        double v = 0.0;
        if (!nextReal(v)) break;
        store(i, v);
    }
    dropRestOfLine();
}

// Rows "Alpha/Beta Orbital Energies": the count is the orbital count; at most nBasis values.
int SectionScanner::readEnergies(std::vector<double>& energies, int code, bool secondMessage) {
    int count = 0;
    if (headerInt(6, code, count) != 0) {
        fail(code);
        if (secondMessage) logMessage(cat(" > ", line_, "\n"));
        return code;
    }
    d_.nOrbitals = count;
    if (!counted(Count::kBasis)) {
        d_.nBasis = d_.nOrbitals;
        if (const int rc = reserve(Count::kBasis); rc != 0) return rc;
    }
    // The entries after the values read are 0: past the end of the vector, or cleared here.
    const std::int64_t n = std::min(d_.nBasis, d_.nOrbitals);
    if (!fileCanHold(n)) return failWith(kCheckpointStorage, "Error allocating basis functions\n");
    if (!allocates([&] { energies.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0); })) {
        return failWith(kCheckpointStorage, "Error allocating basis functions\n");
    }
    readReals(n, [&](std::int64_t i, double v) { energies[static_cast<std::size_t>(i)] = v; });
    return 0;
}

// Rows "Alpha/Beta MO coefficients": nBasis x nBasis entries, as many as the count supplies.
int SectionScanner::readCoefficients(std::vector<double>& matrix, int code, bool secondMessage) {
    int count = 0;
    if (headerInt(6, code, count) != 0) {
        fail(code);
        if (secondMessage) logMessage(cat(" > ", line_, "\n"));
        return code;
    }
    if (!counted(Count::kBasis)) {
        d_.nBasis = count > 0 ? static_cast<int>(std::sqrt(static_cast<double>(count))) : 0;
        if (const int rc = reserve(Count::kBasis); rc != 0) return rc;
    }
    const std::int64_t full = static_cast<std::int64_t>(d_.nBasis) * d_.nBasis;
    const std::int64_t n = std::min<std::int64_t>(count, full);
    if (!fileCanHold(n)) return failWith(kCheckpointStorage, "Error allocating basis functions\n");
    if (!allocates([&] {
            if (n > 0 && matrix.size() < static_cast<std::size_t>(n)) {
                platform::reserveLarge(matrix, static_cast<std::size_t>(n));
                matrix.resize(static_cast<std::size_t>(n), 0.0);
            }
        })) {
        return failWith(kCheckpointStorage, "Error allocating basis functions\n");
    }
    // Entries past the values read are 0: they are absent from the vector (coefficient()), or
    // were cleared when the basis functions were reserved.
    readReals(n, [&](std::int64_t i, double v) { matrix[static_cast<std::size_t>(i)] = v; });
    return 0;
}

// The count of a correlated-density header: the integer after "N=" and one more character.
int SectionScanner::readTriangleHeader(int firstCode, int& count) {
    const std::size_t at = line_.find("N=");
    const Parsed<long long> p =
        at == std::string::npos ? Parsed<long long>{} : parseIntegerPrefix(column(line_, at + 3, std::string::npos));
    if (!p.ok()) {
        logMessage(cat("Error reading G92 archive\n > ", line_, "\n"));
        return firstCode;
    }
    count = parseInt(column(line_, at + 3, std::string::npos));
    return 0;
}

int SectionScanner::readPostDensity(std::vector<double>& density, int firstCode, int sizeCode, bool spinMessages) {
    int count = 0;
    if (const int rc = readTriangleHeader(firstCode, count); rc != 0) return rc;
    d_.densityCount = count;
    const std::int64_t expected = static_cast<std::int64_t>(d_.nBasis) * (d_.nBasis + 1) / 2;
    if (count != expected) {
        if (spinMessages) {
            logMessage(cat("Inconsistent count ", static_cast<long long>(expected), " ", count, "\n"));
            logMessage(cat("Error reading G92 archive\n > ", line_, "\n"));
        } else {
            fail(sizeCode);
        }
        return sizeCode;
    }
    return readDensity(density, count, spinMessages ? "Error allocating mp2_spin\n" : "Error allocating mp2_rho\n");
}

// count values of a packed triangle into density (entries past the values read keep what they
// held), or the storage code with the message.
int SectionScanner::readDensity(std::vector<double>& density, int count, const char* storageMessage) {
    if (!fileCanHold(count)) return failWith(kCheckpointStorage, storageMessage);
    if (!allocates([&] {
            platform::reserveLarge(density, static_cast<std::size_t>(count));
            density.resize(static_cast<std::size_t>(count), 0.0);
        })) {
        return failWith(kCheckpointStorage, storageMessage);
    }
    readReals(count, [&](std::int64_t i, double v) { density[static_cast<std::size_t>(i)] = v; });
    return 0;
}

int& SectionScanner::countOf(Count which) noexcept {
    constexpr std::array<int CheckpointData::*, 4> kCounts = {&D::nAtoms, &D::nBasis, &D::nShells, &D::nPrimitives};
    return d_.*kCounts[static_cast<std::size_t>(which)];
}

bool& SectionScanner::counted(Count which) noexcept { return counted_[static_cast<std::size_t>(which)]; }

// The arrays of a count just set; the count is known once they are had.
int SectionScanner::reserve(Count which) {
    const int n = countOf(which);
    int rc = 0;
    switch (which) {
        case Count::kAtoms: rc = reserveAtoms(d_, n); break;
        case Count::kBasis: rc = reserveBasisFunctions(d_, n); break;
        case Count::kShells: rc = reserveShellsInFile(n); break;
        case Count::kPrimitives: rc = reservePrimitivesInFile(n); break;
    }
    if (rc == 0) counted(which) = true;
    return rc;
}

int SectionScanner::headerValue(const SectionLabel& s) {
    int ignored = 0;
    if (const int rc = headerInt(s.word, s.code, s.intField != nullptr ? d_.*s.intField : ignored); rc != 0) return fail(rc);
    return 0;
}

int SectionScanner::headerCount(const SectionLabel& s) {
    if (const int rc = headerInt(s.word, s.code, countOf(s.count)); rc != 0) return fail(rc);
    return reserve(s.count);
}

int SectionScanner::headerEnergy(const SectionLabel& s) {
    ++d_.energyCount;
    if (const int rc = headerReal(s.word, s.code, d_.*s.realField); rc != 0) return fail(rc);
    return 0;
}

int SectionScanner::methodName(const SectionLabel& s) {
    const auto w = splitWords<5>(line_);
    if (w.count < 5) return failWith(s.code, cat("Error reading G92 archive\n>> ", line_));
    d_.methodField.assign(w[4].substr(0, 8));
    return 0;
}

// An array's header declares its count: taken always, or only while the count is unknown.
int SectionScanner::arrayCount(const SectionLabel& s) {
    return s.recount || !counted(s.count) ? headerCount(s) : 0;
}

int SectionScanner::intArray(const SectionLabel& s) {
    if (const int rc = arrayCount(s); rc != 0) return rc;
    std::vector<int>& values = d_.*s.ints;
    readInts(countOf(s.count), [&](std::int64_t i, int v) { values[static_cast<std::size_t>(i)] = v; });
    return 0;
}

int SectionScanner::realArray(const SectionLabel& s) {
    if (const int rc = arrayCount(s); rc != 0) return rc;
    std::vector<double>& values = d_.*s.reals;
    readReals(countOf(s.count), [&](std::int64_t i, double v) { values[static_cast<std::size_t>(i)] = v; });
    return 0;
}

int SectionScanner::shellCoordinates(const SectionLabel& s) {
    int n = 0;
    if (headerInt(s.word, s.code, n) != 0) {
        logMessage(cat("Error reading 'fchk' archive [", d_.lineCounter, "] \n"));
        logMessage(cat(" ---> ", line_, "\n"));
        return s.code;
    }
    readReals(n, [](std::int64_t, double) {});
    return 0;
}

// The header counts the values: three per atom.
int SectionScanner::coordinates(const SectionLabel& s) {
    if (!counted(Count::kAtoms)) {
        int n = 0;
        if (const int rc = headerInt(s.word, s.code, n); rc != 0) return fail(rc);
        d_.nAtoms = n / 3;
        if (const int rc = reserve(Count::kAtoms); rc != 0) return rc;
    }
    readReals(3LL * d_.nAtoms, [&](std::int64_t i, double v) {
        d_.bohrCoordinates[static_cast<std::size_t>(i)] = v;
        if (std::isnan(v)) d_.hasNaN = true;
    });
    return 0;
}

// A count that does not fit the basis is reported and the section passed over.
int SectionScanner::scfTotalDensity(const SectionLabel& s) {
    int n = 0;
    if (const int rc = headerInt(s.word, s.code, n); rc != 0) return fail(rc);
    d_.densityCount = n;
    const std::int64_t expected = static_cast<std::int64_t>(d_.nBasis) * (d_.nBasis + 1) / 2;
    if (n == expected) {
        if (const int rc = readDensity(d_.scfTotalDensity, n, "Error allocating scf_rho\n"); rc != 0) return rc;
        d_.hasScfTotal = true;
    } else {
        logMessage(cat("Error reading scf density (fchk) archive [", d_.lineCounter, "] n_rho=", n, " nbasis=", d_.nBasis,
                       " norb=", d_.nOrbitals, "\n"));
        d_.hasScfTotal = false;
    }
    return 0;
}

int SectionScanner::scfSpinDensity(const SectionLabel& s) {
    int n = 0;
    if (const int rc = headerInt(s.word, s.code, n); rc != 0) return fail(rc);
    d_.densityCount = n;
    if (n != static_cast<std::int64_t>(d_.nBasis) * (d_.nBasis + 1) / 2) return fail(s.sizeCode);
    if (const int rc = readDensity(d_.scfSpinDensity, n, "Error allocating scf_rho\n"); rc != 0) return rc;
    d_.hasScfSpin = true;
    return 0;
}

int SectionScanner::forceConstants(const SectionLabel& s) {
    int n = 0;
    if (headerInt(s.word, s.code, n) != 0) return failWith(s.code, "Error reading G92 archive (forces 1)\n");
    d_.forceConstantCount = n;
    if (n != static_cast<std::int64_t>(d_.nAtoms) * (9LL * d_.nAtoms + 3) / 2) {
        return failWith(s.sizeCode, "Error reading G92 archive (forces 2)\n");
    }
    if (!fileCanHold(n)) return failWith(kCheckpointStorage, "Error allocating CFC\n");
    if (!allocates([&] { d_.forceConstants.assign(static_cast<std::size_t>(n), 0.0); })) {
        return failWith(kCheckpointStorage, "Error allocating CFC\n");
    }
    readReals(n, [&](std::int64_t i, double v) { d_.forceConstants[static_cast<std::size_t>(i)] = v; });
    d_.hasForceConstants = true;
    return 0;
}

int SectionScanner::readSection(const SectionLabel& s) {
    switch (s.kind) {
        case kInt: return headerValue(s);
        case kCount: return headerCount(s);
        case kEnergy: return headerEnergy(s);
        case kMethodName: return methodName(s);
        case kInts: return intArray(s);
        case kReals: return realArray(s);
        case kShellCoordinates: return shellCoordinates(s);
        case kCoordinates: return coordinates(s);
        case kMarker: return 0;
        case kOrbitalEnergies: return readEnergies(d_.*s.reals, s.code, s.quoteLine);
        case kOrbitalCoefficients: return readCoefficients(d_.*s.reals, s.code, s.quoteLine);
        case kScfTotalDensity: return scfTotalDensity(s);
        case kScfSpinDensity: return scfSpinDensity(s);
        case kPostDensity: return readPostDensity(d_.*s.reals, s.code, s.sizeCode, s.spinMessages);
        case kForceConstants: return forceConstants(s);
    }
    return 0;
}

// One header line against the section table, row by row: each row that the line (as the rows
// before have left it) is labelled for is read, and sets its present flag.
int SectionScanner::scanLine() {
    for (const SectionLabel& s : kSectionLabels) {
        if (!isSection(line_, s)) continue;
        if (const int rc = readSection(s); rc != 0) return rc;
        if (s.present != nullptr) d_.*s.present = true;
    }
    return 0;
}

int SectionScanner::run() {
    if (!readLine(in_, d_.titleLine, kHeadLines)) return kCheckpointBadLine;
    if (!readLine(in_, d_.jobLine, kHeadLines)) return kCheckpointAtoms;
    if (const int rc = classifyJobLine(d_, d_.jobLine); rc != 0) return rc;
    d_.pseudoCode = pseudopotentialCode(d_.basisField);

    while (readLine(in_, line_, kHeaderLines)) {
        ++d_.lineCounter;
        if (const int rc = scanLine(); rc != 0) return rc;
    }

    if (d_.atomNumbers.empty() || d_.atomNumbers[0] < 0) {
        logMessage(" no atomic numbers in archive\n");
        return kCheckpointNoAtomicNumbers;
    }
    if (d_.hasNaN) {
        logMessage(" NaNs in archive.  Archive not saved\n");
        return kCheckpointNaN;
    }
    for (int i = 0; i < d_.nShells && static_cast<std::size_t>(i) < d_.shellTypes.size(); ++i) {
        const int t = d_.shellTypes[static_cast<std::size_t>(i)];
        if (t < -3 || t > 3) {
            logMessage("\n 'g' functions are not supported.  Wavefunction not converted.\n");
            d_.noWavefunction = true;
            break;
        }
    }
    if (d_.nShells < 1 || d_.nPrimitives < 1) d_.noWavefunction = true;
    int atOrigin = 0;
    for (int i = 0; i < d_.nAtoms; ++i) {
        const auto k = static_cast<std::size_t>(i) * 3;
        if (d_.bohrCoordinates[k] == 0.0 && d_.bohrCoordinates[k + 1] == 0.0 && d_.bohrCoordinates[k + 2] == 0.0) ++atOrigin;
    }
    if (atOrigin > 1) {
        logMessage(cat("\n  Corrupted geometry (", atOrigin, ").  Archive reset.\n"));
        return kCheckpointBadLine;
    }
    return kCheckpointOk;
}

}  // namespace

int scanCheckpoint(InputStream& input, CheckpointData& data) {
    SectionScanner scanner(input, data);
    return scanner.run();
}

int convertCheckpoint(InputStream& input, ArchiveOutput& output, std::int64_t inputBytes) {
    CheckpointData data;
    data.inputBytes = inputBytes;
    if (const int rc = scanCheckpoint(input, data); rc != 0) return rc;
    return writeArchive(data, output);
}

namespace {

// The host's text of a temporary file that cannot be made or written: with the C library's
// reason when errno tells one, else a plain one (never the text of "no error").
std::string temporaryFileProblem(int error) {
    return cat(" Problem creating temporary file '", error != 0 ? std::strerror(error) : "no temporary file could be made", "'");
}

// What a pipe delivers, copied into a temporary file: it has a size, which bounds what the
// checkpoint's declared counts may ask for. Empty, with the reason in message, when the copy
// cannot be made.
platform::OwnedFile spoolInput(InputStream& input, std::string& message) {
    platform::OwnedFile spool = platform::openTemporaryFile();
    bool written = spool != nullptr;
    if (written) errno = 0;
    for (std::string_view chunk = input.buffered(); written && !chunk.empty(); chunk = input.buffered()) {
        written = std::fwrite(chunk.data(), 1, chunk.size(), spool.get()) == chunk.size();
        input.advance(chunk.size());
    }
    if (!written || std::fflush(spool.get()) != 0) {
        message = temporaryFileProblem(errno);
        return {};
    }
    std::rewind(spool.get());
    return spool;
}

}  // namespace

int readCheckpoint(ReadContext& handle, NameBuffer& /*name*/, std::string& message) {
    message.clear();
    // A checkpoint is one job: its sections run to the end of the file. A file the conversion
    // refuses (a relaxed scan, a section it cannot read) stops where it was refused, and what
    // is left of it is no checkpoint of its own.
    if (handle.structureCount > 1 || handle.stream.atEnd()) return kNoMoreStructures;

    // Both temporary files are owned here and closed on every way out, an exception included.
    platform::OwnedFile temporary = platform::openTemporaryFile();
    if (temporary == nullptr) {
        message = temporaryFileProblem(errno);
        return 2;
    }
    // The input's size bounds what its declared counts may ask for. A pipe has none: what it
    // delivers is copied into a temporary file first, and converted from there.
    std::int64_t inputBytes = platform::fileSize(handle.file);
    platform::OwnedFile spool;
    InputStream spooled;
    if (inputBytes < 0 && handle.file != nullptr) {
        spool = spoolInput(handle.stream, message);
        if (spool == nullptr) return 2;
        inputBytes = platform::fileSize(spool.get());
        spooled = InputStream(spool.get());
    }
    int rc = 0;
    std::string head;
    {
        ArchiveOutput output(temporary.get());
        rc = convertCheckpoint(spool != nullptr ? spooled : handle.stream, output, inputBytes);
        if (rc == 0 && !output.flush()) {
            logMessage("Error writing the converted archive\n");
            rc = kCheckpointStorage;
        }
        head = output.takeHead();
    }
    spooled = InputStream();
    spool.reset();
    if (rc != 0) {
        message = cat(" Problem converting Checkpoint file, #", rc, "\n");
        return 3;
    }

    // The archive stays in its file, and the structure's text is read from it piece by piece as
    // the chunks go out. The archive reader parses the atoms from the archive's head, which the
    // writer kept in memory: what it would make of the whole file.
    const std::int64_t size = platform::tellFile(temporary.get());
    StructureRecord& record = handle.record;
    message.clear();
    {
        InputStream archive = InputStream::fromText(head);
        head = std::string();
        rc = readArchive(archive, record, nullptr);
    }
    record.archiveText.emplace(std::move(temporary), size);
    return rc;
}

}  // namespace qx
