#include "formats/checkpoint/checkpoint_reader.hpp"

#include <array>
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

    template <class Store>
    void readInts(std::int64_t count, Store store);
    template <class Store>
    void readReals(std::int64_t count, Store store);

    int readEnergies(std::vector<double>& energies, int code, bool secondMessage);
    int readCoefficients(std::vector<double>& matrix, int code, bool secondMessage);
    int readTriangleHeader(int firstCode, int& count);
    int readPostDensity(std::vector<double>& density, int firstCode, int sizeCode, bool spinMessages);

    InputStream& in_;
    StreamFieldScanner values_;
    CheckpointData& d_;
    std::string line_;
    bool atomsSet_ = false;
    bool basisSet_ = false;
    bool primitivesSet_ = false;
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

template <class Store>
void SectionScanner::readReals(std::int64_t count, Store store) {
    if (count <= 0) {
        line_.clear();
        return;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        double v = 0.0;
        if (!values_.number(v)) break;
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
    if (!basisSet_) {
        d_.nBasis = d_.nOrbitals;
        if (const int rc = reserveBasisFunctions(d_, d_.nBasis); rc != 0) return rc;
        basisSet_ = true;
    }
    // The entries after the values read are 0: past the end of the vector, or cleared here.
    const std::int64_t n = std::min(d_.nBasis, d_.nOrbitals);
    if (!fileCanHold(n)) return failWith(kCheckpointStorage, "Error allocating basis functions\n");
    try {
        energies.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0);
    } catch (const std::bad_alloc&) {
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
    if (!basisSet_) {
        d_.nBasis = count > 0 ? static_cast<int>(std::sqrt(static_cast<double>(count))) : 0;
        if (const int rc = reserveBasisFunctions(d_, d_.nBasis); rc != 0) return rc;
        basisSet_ = true;
    }
    const std::int64_t full = static_cast<std::int64_t>(d_.nBasis) * d_.nBasis;
    const std::int64_t n = std::min<std::int64_t>(count, full);
    if (!fileCanHold(n)) return failWith(kCheckpointStorage, "Error allocating basis functions\n");
    try {
        if (n > 0 && matrix.size() < static_cast<std::size_t>(n)) matrix.resize(static_cast<std::size_t>(n), 0.0);
    } catch (const std::bad_alloc&) {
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
    const char* storageMessage = spinMessages ? "Error allocating mp2_spin\n" : "Error allocating mp2_rho\n";
    if (!fileCanHold(count)) return failWith(kCheckpointStorage, storageMessage);
    try {
        density.resize(static_cast<std::size_t>(count), 0.0);
    } catch (const std::bad_alloc&) {
        return failWith(kCheckpointStorage, storageMessage);
    }
    readReals(count, [&](std::int64_t i, double v) { density[static_cast<std::size_t>(i)] = v; });
    return 0;
}

bool contains(std::string_view line, std::string_view label) noexcept { return line.find(label) != std::string_view::npos; }

// One header line against the section table, in table order. A line that starts an array
// becomes the rest of the array's last value line, which the later labels then see.
int SectionScanner::scanLine() {
    int rc = 0;
    int ignored = 0;
    double real = 0.0;

    if (contains(line_, "Number of atoms")) {
        if ((rc = headerInt(5, 301, d_.nAtoms)) != 0) return fail(rc);
        if ((rc = reserveAtoms(d_, d_.nAtoms)) != 0) return rc;
        atomsSet_ = true;
    }
    if (line_.starts_with("Charge")) {
        if ((rc = headerInt(3, 302, d_.totalCharge)) != 0) return fail(rc);
    }
    if (contains(line_, "Multiplicity")) {
        if ((rc = headerInt(3, 303, d_.spinMultiplicity)) != 0) return fail(rc);
    }
    if (contains(line_, "Excited State ")) {
        if ((rc = headerInt(4, 303, d_.excitedState)) != 0) return fail(rc);
    }
    if (contains(line_, "Number of electrons") && (rc = headerInt(5, 304, ignored)) != 0) return fail(rc);
    if (contains(line_, "Number of alpha electrons") && (rc = headerInt(6, 305, ignored)) != 0) return fail(rc);
    if (contains(line_, "Number of beta electrons") && (rc = headerInt(6, 306, ignored)) != 0) return fail(rc);
    if (contains(line_, "Number of basis functions")) {
        if ((rc = headerInt(6, 307, d_.nBasis)) != 0) return fail(rc);
        if ((rc = reserveBasisFunctions(d_, d_.nBasis)) != 0) return rc;
        basisSet_ = true;
    }
    if (contains(line_, "Number of contracted shells")) {
        if ((rc = headerInt(6, 308, d_.nShells)) != 0) return fail(rc);
        if ((rc = reserveShellsInFile(d_.nShells)) != 0) return rc;
    }
    if (contains(line_, "Highest angular momentum") && (rc = headerInt(5, 309, ignored)) != 0) return fail(rc);
    if (contains(line_, "Largest degree of contraction") && (rc = headerInt(6, 310, ignored)) != 0) return fail(rc);
    if (contains(line_, "Number of primitive shells")) {
        if ((rc = headerInt(6, 311, d_.nPrimitives)) != 0) return fail(rc);
        if ((rc = reservePrimitivesInFile(d_.nPrimitives)) != 0) return rc;
        primitivesSet_ = true;
    }
    if (contains(line_, "SCF Energy")) {
        ++d_.energyCount;
        if ((rc = headerReal(4, 312, real)) != 0) return fail(rc);
        d_.scfEnergy = real;
    }
    if (contains(line_, "Total Energy")) {
        ++d_.energyCount;
        if ((rc = headerReal(4, 313, real)) != 0) return fail(rc);
        d_.totalEnergy = real;
    }
    if (contains(line_, "Method Name 2")) {
        const auto w = splitWords<5>(line_);
        if (w.count < 5) return failWith(314, cat("Error reading G92 archive\n>> ", line_));
        d_.methodField.assign(w[4].substr(0, 8));
    }
    if (contains(line_, "Atomic numbers")) {
        if (!atomsSet_) {
            if ((rc = headerInt(5, 315, d_.nAtoms)) != 0) return fail(rc);
            if ((rc = reserveAtoms(d_, d_.nAtoms)) != 0) return rc;
            atomsSet_ = true;
        }
        readInts(d_.nAtoms, [&](std::int64_t i, int v) { d_.atomNumbers[static_cast<std::size_t>(i)] = v; });
    }
    if (contains(line_, "Nuclear charges")) {
        if (!atomsSet_) {
            if ((rc = headerInt(5, 316, d_.nAtoms)) != 0) return fail(rc);
            if ((rc = reserveAtoms(d_, d_.nAtoms)) != 0) return rc;
            atomsSet_ = true;
        }
        readReals(d_.nAtoms, [&](std::int64_t i, double v) { d_.nuclearCharges[static_cast<std::size_t>(i)] = v; });
    }
    if (contains(line_, "Coordinates of each shell")) {
        int count = 0;
        if (headerInt(7, 317, count) != 0) {
            logMessage(cat("Error reading 'fchk' archive [", d_.lineCounter, "] \n"));
            logMessage(cat(" ---> ", line_, "\n"));
            return 317;
        }
        readReals(count, [](std::int64_t, double) {});
    }
    if (contains(line_, "Current cartesian coordinates")) {
        if (!atomsSet_) {
            int count = 0;
            if ((rc = headerInt(6, 317, count)) != 0) return fail(rc);
            d_.nAtoms = count / 3;
            if ((rc = reserveAtoms(d_, d_.nAtoms)) != 0) return rc;
            atomsSet_ = true;
        }
        readReals(3LL * d_.nAtoms, [&](std::int64_t i, double v) {
            d_.bohrCoordinates[static_cast<std::size_t>(i)] = v;
            if (std::isnan(v)) d_.hasNaN = true;
        });
    }
    if (contains(line_, "Shell types")) {
        if ((rc = headerInt(5, 318, d_.nShells)) != 0) return fail(rc);
        if ((rc = reserveShellsInFile(d_.nShells)) != 0) return rc;
        readInts(d_.nShells, [&](std::int64_t i, int v) { d_.shellTypes[static_cast<std::size_t>(i)] = v; });
    }
    if (contains(line_, "Number of primitives per shell")) {
        if ((rc = headerInt(8, 319, d_.nShells)) != 0) return fail(rc);
        if ((rc = reserveShellsInFile(d_.nShells)) != 0) return rc;
        readInts(d_.nShells, [&](std::int64_t i, int v) { d_.primitivesPerShell[static_cast<std::size_t>(i)] = v; });
    }
    if (contains(line_, "Shell to atom map")) {
        if ((rc = headerInt(7, 320, d_.nShells)) != 0) return fail(rc);
        if ((rc = reserveShellsInFile(d_.nShells)) != 0) return rc;
        readInts(d_.nShells, [&](std::int64_t i, int v) { d_.shellAtoms[static_cast<std::size_t>(i)] = v; });
    }
    if (contains(line_, "Primitive exponents")) {
        if ((rc = headerInt(5, 321, d_.nPrimitives)) != 0) return fail(rc);
        if ((rc = reservePrimitivesInFile(d_.nPrimitives)) != 0) return rc;
        primitivesSet_ = true;
        readReals(d_.nPrimitives, [&](std::int64_t i, double v) { d_.exponents[static_cast<std::size_t>(i)] = v; });
    }
    if (contains(line_, "P(S=P) Contraction coefficients")) {
        if (!primitivesSet_) {
            if ((rc = headerInt(6, 322, d_.nPrimitives)) != 0) return fail(rc);
            if ((rc = reservePrimitivesInFile(d_.nPrimitives)) != 0) return rc;
            primitivesSet_ = true;
        }
        readReals(d_.nPrimitives, [&](std::int64_t i, double v) { d_.coefP[static_cast<std::size_t>(i)] = v; });
    }
    if (contains(line_, "Normalized Coefficients")) d_.normalizedCoefficients = true;
    if (contains(line_, "Contraction coefficients")) {
        if (!primitivesSet_) {
            if ((rc = headerInt(5, 323, d_.nPrimitives)) != 0) return fail(rc);
            if ((rc = reservePrimitivesInFile(d_.nPrimitives)) != 0) return rc;
            primitivesSet_ = true;
        }
        readReals(d_.nPrimitives, [&](std::int64_t i, double v) { d_.coefS[static_cast<std::size_t>(i)] = v; });
    }
    if (contains(line_, "Alpha Orbital Energies") && (rc = readEnergies(d_.alphaEnergies, 324, false)) != 0) return rc;
    if (contains(line_, "Alpha MO coefficients") && (rc = readCoefficients(d_.alphaCoefficients, 325, true)) != 0) return rc;
    if (contains(line_, "Beta Orbital Energies")) {
        if ((rc = readEnergies(d_.betaEnergies, 326, true)) != 0) return rc;
        d_.hasBetaOrbitals = true;
    }
    if (contains(line_, "Beta MO coefficients")) {
        if ((rc = readCoefficients(d_.betaCoefficients, 327, false)) != 0) return rc;
        d_.hasBetaOrbitals = true;
    }
    if (contains(line_, "Total SCF Density")) {
        int count = 0;
        if ((rc = headerInt(6, 328, count)) != 0) return fail(rc);
        d_.densityCount = count;
        const std::int64_t expected = static_cast<std::int64_t>(d_.nBasis) * (d_.nBasis + 1) / 2;
        if (count == expected) {
            if (!fileCanHold(count)) return failWith(kCheckpointStorage, "Error allocating scf_rho\n");
            try {
                d_.scfTotalDensity.resize(static_cast<std::size_t>(count), 0.0);
            } catch (const std::bad_alloc&) {
                return failWith(kCheckpointStorage, "Error allocating scf_rho\n");
            }
            readReals(count, [&](std::int64_t i, double v) { d_.scfTotalDensity[static_cast<std::size_t>(i)] = v; });
            d_.hasScfTotal = true;
        } else {
            logMessage(cat("Error reading scf density (fchk) archive [", d_.lineCounter, "] n_rho=", count,
                           " nbasis=", d_.nBasis, " norb=", d_.nOrbitals, "\n"));
            d_.hasScfTotal = false;
        }
    }
    if (contains(line_, "Spin SCF Density")) {
        int count = 0;
        if ((rc = headerInt(6, 330, count)) != 0) return fail(rc);
        d_.densityCount = count;
        if (count != static_cast<std::int64_t>(d_.nBasis) * (d_.nBasis + 1) / 2) return fail(331);
        if (!fileCanHold(count)) return failWith(kCheckpointStorage, "Error allocating scf_rho\n");
        try {
            d_.scfSpinDensity.resize(static_cast<std::size_t>(count), 0.0);
        } catch (const std::bad_alloc&) {
            return failWith(kCheckpointStorage, "Error allocating scf_rho\n");
        }
        readReals(count, [&](std::int64_t i, double v) { d_.scfSpinDensity[static_cast<std::size_t>(i)] = v; });
        d_.hasScfSpin = true;
    }
    if (contains(line_, "Total MP2 Density") || contains(line_, "MP2 Density Matrix (Total)") ||
        contains(line_, "Total CI Density") || contains(line_, "Total CC Density") ||
        contains(line_, "Density Matrix (Alpha)") || contains(line_, "Density Matrix (Total)")) {
        if ((rc = readPostDensity(d_.postTotalDensity, 332, 333, false)) != 0) return rc;
        d_.hasPostTotal = true;
    }
    if (contains(line_, "Spin MP2 Density") || contains(line_, "Spin CI Density") || contains(line_, "Spin CC Density")) {
        if ((rc = readPostDensity(d_.postSpinDensity, 334, 335, true)) != 0) return rc;
        d_.hasPostSpin = true;
    }
    if (contains(line_, "Density Matrix (Beta)")) {
        if ((rc = readPostDensity(d_.postSpinDensity, 336, 337, true)) != 0) return rc;
        d_.hasBetaDensity = true;
    }
    if (contains(line_, "Cartesian Force Constants")) {
        int count = 0;
        if (headerInt(6, 338, count) != 0) return failWith(338, "Error reading G92 archive (forces 1)\n");
        d_.forceConstantCount = count;
        if (count != static_cast<std::int64_t>(d_.nAtoms) * (9LL * d_.nAtoms + 3) / 2) {
            return failWith(339, "Error reading G92 archive (forces 2)\n");
        }
        if (!fileCanHold(count)) return failWith(kCheckpointStorage, "Error allocating CFC\n");
        try {
            d_.forceConstants.assign(static_cast<std::size_t>(count), 0.0);
        } catch (const std::bad_alloc&) {
            return failWith(kCheckpointStorage, "Error allocating CFC\n");
        }
        readReals(count, [&](std::int64_t i, double v) { d_.forceConstants[static_cast<std::size_t>(i)] = v; });
        d_.hasForceConstants = true;
    }
    if (contains(line_, "Pure Switching")) d_.pureSwitching = true;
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

int readCheckpoint(ReadContext& handle, NameBuffer& /*name*/, std::string& message) {
    message.clear();
    // A checkpoint is one job: its sections run to the end of the file. A file the conversion
    // refuses (a relaxed scan, a section it cannot read) stops where it was refused, and what
    // is left of it is no checkpoint of its own.
    if (handle.structureCount > 1 || handle.stream.atEnd()) return kNoMoreStructures;

    std::FILE* temporary = platform::anonymousTempFile();
    if (temporary == nullptr) {
        const int error = errno;
        message = cat(" Problem creating temporary file '", std::strerror(error), "'");
        return 2;
    }
    // The input's size bounds what its declared counts may ask for. A pipe has none: what it
    // delivers is copied into a temporary file first, and converted from there.
    std::int64_t inputBytes = platform::fileSize(handle.file);
    InputStream spooled;
    std::FILE* spool = nullptr;
    if (inputBytes < 0 && handle.file != nullptr) {
        spool = platform::anonymousTempFile();
        bool written = spool != nullptr;
        for (std::string_view chunk = handle.stream.buffered(); written && !chunk.empty(); chunk = handle.stream.buffered()) {
            written = std::fwrite(chunk.data(), 1, chunk.size(), spool) == chunk.size();
            handle.stream.advance(chunk.size());
        }
        if (!written || std::fflush(spool) != 0) {
            const int error = errno;
            if (spool != nullptr) std::fclose(spool);
            std::fclose(temporary);
            message = cat(" Problem creating temporary file '", std::strerror(error), "'");
            return 2;
        }
        inputBytes = platform::tellFile(spool);
        std::rewind(spool);
        spooled = InputStream(spool);
    }
    int rc = 0;
    {
        ArchiveOutput output(temporary);
        rc = convertCheckpoint(spool != nullptr ? spooled : handle.stream, output, inputBytes);
        if (spool != nullptr) std::fclose(spool);
        if (rc == 0 && !output.flush()) {
            logMessage("Error writing the converted archive\n");
            rc = kCheckpointStorage;
        }
    }
    if (rc != 0) {
        message = cat(" Problem converting Checkpoint file, #", rc, "\n");
        std::fclose(temporary);
        return 3;
    }

    const std::int64_t size = platform::tellFile(temporary);
    std::rewind(temporary);
    StructureRecord& record = handle.record;
    record.archiveText.emplace();
    record.archiveText->reserve(static_cast<std::size_t>(size > 0 ? size : 0) + 1024);
    InputStream archive(temporary);
    message.clear();
    rc = readArchive(archive, record, &*record.archiveText);
    std::fclose(temporary);
    return rc;
}

}  // namespace qx
