/*
 * Gets a checkpoint's basis set from the form the section scanner reads into the form the archive
 * needs, working in place on CheckpointData. The reservations size and reset the arrays before
 * values are stored. Afterwards the steps depend on one another: computeFirstPrimitives gives
 * convertShell its primitive ranges, convertShell moves the coefficients into the column of their
 * angular momentum, and normalizeCoefficients then scales each column with that column's norm, so
 * it has to come after the move. buildSwitchingMap reads the archive types and pure flags that
 * convertShell stores. Vectors grow but do not shrink on reservation, so loops are bounded by the
 * declared count as well as by the storage.
 */
#include "formats/checkpoint/basis_loader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>
#include <span>

#include "structure/log.hpp"
#include "text/numbers.hpp"
#include "geometry/portable_math.hpp"

namespace qx {

namespace {

// Grows v to n entries (new entries zero); a vector that is already large enough keeps its
// storage and contents, as the reservations promise.
template <class T>
bool ensureSize(std::vector<T>& v, std::size_t n) {
    return allocates([&] {
        if (v.size() < n) v.resize(n);
    });
}

void zeroFirst(std::vector<double>& v, std::size_t n) {
    std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())), 0.0);
}

// Output offsets of one shell's functions, relative to the shell's first function.
constexpr std::array<int, 1> kMapS = {0};
constexpr std::array<int, 4> kMapSP = {0, 1, 2, 3};
constexpr std::array<int, 3> kMapP = {0, 1, 2};
// Position p holds the offset that buildSwitchingMap appends at p. For a shell starting at
// function 10 this row gives 10, 12, 15, 11, 13, 14. Each row must stay a permutation of
// 0..size-1, or a function would be lost or taken twice.
constexpr std::array<int, 6> kMapCartesianD = {0, 2, 5, 1, 3, 4};
constexpr std::array<int, 5> kMapPureD = {2, 4, 0, 3, 1};
constexpr std::array<int, 10> kMapCartesianF = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr std::array<int, 7> kMapPureF = {3, 4, 2, 5, 1, 6, 0};

// For type 1 the flag tells a plain P shell (three functions) from a combined S and P shell
// (four), not pure from Cartesian. An unknown type gives an empty span and so adds no functions.
// The spans view namespace-level constants and stay valid.
std::span<const int> shellMap(int archiveType, int pure) noexcept {
    switch (archiveType) {
        case 0: return kMapS;
        case 1: return pure != 0 ? std::span<const int>(kMapP) : std::span<const int>(kMapSP);
        case 2: return pure != 0 ? std::span<const int>(kMapPureD) : std::span<const int>(kMapCartesianD);
        case 3: return pure != 0 ? std::span<const int>(kMapPureF) : std::span<const int>(kMapCartesianF);
        default: return {};
    }
}

}  // namespace

int reserveAtoms(CheckpointData& data, int n) {
    if (n < 1 || n > kMaxCheckpointAtoms) {
        logMessage("Invalid number of atoms\n");
        return kCheckpointAtoms;
    }
    const auto count = static_cast<std::size_t>(n) + 1;  // one spare atom
    if (!ensureSize(data.atomNumbers, count) || !ensureSize(data.nuclearCharges, count) ||
        !ensureSize(data.bohrCoordinates, 3 * count)) {
        logMessage("Error allocating catm\n");
        return kCheckpointStorage;
    }
    // The scanner refuses a checkpoint whose first atomic number is still negative at the end,
    // which is how a file that declares atoms but lists no atomic numbers is noticed.
    data.atomNumbers[0] = kNoAtomicNumbers;
    // Atoms without supplied coordinates stay at the origin, and the scanner rejects a geometry
    // with more than one atom there.
    zeroFirst(data.bohrCoordinates, 3 * static_cast<std::size_t>(n));
    return kCheckpointOk;
}

int reserveShells(CheckpointData& data, int n) {
    if (n < 1 || n > kMaxCheckpointShells) {
        logMessage("Invalid number of basis functions\n");
        return kCheckpointBasisCount;
    }
    const auto count = static_cast<std::size_t>(n);
    if (!ensureSize(data.shellTypes, count) || !ensureSize(data.primitivesPerShell, count) ||
        !ensureSize(data.shellAtoms, count) || !ensureSize(data.firstPrimitive, count) ||
        !ensureSize(data.archiveShellType, count) || !ensureSize(data.pureFlag, count)) {
        logMessage("Error allocating space for shells\n");
        return kCheckpointStorage;
    }
    // The other shell arrays keep their contents on purpose: the sections for shell types,
    // primitives per shell and shell atoms declare the count again and come back here, so clearing
    // them would wipe what an earlier section stored.
    std::fill(data.firstPrimitive.begin(), data.firstPrimitive.begin() + n, 0);
    return kCheckpointOk;
}

// No storage is taken here, so the range check is the one way to fail.
int reserveBasisFunctions(CheckpointData& data, int n) {
    if (n < 1 || n > kMaxBasisFunctions) {
        logMessage("Invalid number of basis functions\n");
        return kCheckpointBasisCount;
    }
    // The energies and coefficient matrices get their storage when their sections arrive, sized
    // by what the file supplies; until then every entry is 0.
    data.alphaEnergies.clear();
    data.betaEnergies.clear();
    data.alphaCoefficients.clear();
    data.betaCoefficients.clear();
    return kCheckpointOk;
}

int reservePrimitives(CheckpointData& data, int n) {
    if (n < 1 || n > kMaxPrimitives) {
        logMessage("Invalid number of primitives\n");
        return kCheckpointPrimitives;
    }
    const auto count = static_cast<std::size_t>(n);
    if (!ensureSize(data.exponents, count) || !ensureSize(data.coefS, count) || !ensureSize(data.coefP, count) ||
        !ensureSize(data.coefD, count) || !ensureSize(data.coefF, count)) {
        logMessage("Error gaussians in G-Loader\n");
        return kCheckpointStorage;
    }
    // The scanner reserves again when the exponent section arrives, so coefficients read before
    // that section are lost. Zeroing also makes P coefficients 0 when the file has no section for
    // them.
    zeroFirst(data.coefS, count);
    zeroFirst(data.coefP, count);
    zeroFirst(data.coefD, count);
    zeroFirst(data.coefF, count);
    return kCheckpointOk;
}

// Shells with 6, 3 and 1 primitives get 1, 7 and 10. The sum runs in 64 bits because the counts
// come from the file and may add up to more than an int holds.
void computeFirstPrimitives(CheckpointData& data) {
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(data.nShells, 0)), data.firstPrimitive.size());
    long long next = 1;
    for (std::size_t i = 0; i < n; ++i) {
        data.firstPrimitive[i] = saturateToSymmetricInt(next);
        next += data.primitivesPerShell[i];
    }
}

// Needs firstPrimitive filled in. A second run on a P, D or F shell would copy the already cleared
// S column over the moved coefficients and lose them.
void convertShell(CheckpointData& data, int shell) {
    if (shell < 0 || static_cast<std::size_t>(shell) >= data.shellTypes.size()) return;
    const auto i = static_cast<std::size_t>(shell);
    const int type = data.shellTypes[i];
    int archiveType = 0;
    int pure = 0;
    // For D and F a negative type means pure functions; for type 1 the sign separates P from
    // combined S and P. Thus -2 becomes type 2 with flag 1, five functions, and 2 becomes type 2
    // with flag 0, six functions. Types outside -3..3 fall to S here, but the scanner has then
    // already set noWavefunction.
    switch (type) {
        case 1: archiveType = 1; pure = 1; break;
        case -1: archiveType = 1; pure = 0; break;
        case 2: archiveType = 2; pure = 0; break;
        case -2: archiveType = 2; pure = 1; break;
        case 3: archiveType = 3; pure = 0; break;
        case -3: archiveType = 3; pure = 1; break;
        default: archiveType = 0; pure = 0; break;
    }
    data.archiveShellType[i] = archiveType;
    data.pureFlag[i] = pure;

    // Primitives of the shell, 1-based; only those the primitive arrays hold are touched.
    const long long first = data.firstPrimitive[i];
    // Inclusive end: first 7 with 3 primitives gives 7..9, which are indices 6..8. A count of 0
    // puts last before first and the loop does not run.
    const long long last = first + data.primitivesPerShell[i] - 1;
    const long long limit = std::min<long long>(data.nPrimitives, static_cast<long long>(data.coefS.size()));
    for (long long k1 = std::max(first, 1LL); k1 <= last && k1 <= limit; ++k1) {
        const auto k = static_cast<std::size_t>(k1 - 1);
        switch (type) {
            case 1:
                data.coefP[k] = data.coefS[k];
                data.coefS[k] = 0.0;
                break;
            case 2:
            case -2:
                data.coefD[k] = data.coefS[k];
                data.coefS[k] = 0.0;
                break;
            case 3:
            case -3:
                data.coefF[k] = data.coefS[k];
                data.coefS[k] = 0.0;
                data.coefP[k] = 0.0;
                data.coefD[k] = 0.0;
                break;
            // Types 0 and -1 stay as read: their S values are already in coefS, and the P values
            // of a combined shell have their own section that fills coefP.
            default: break;
        }
    }
}

namespace {

// The four norm factors of one exponent. Atoms of one element repeat its exponents, and the
// powers take thousands of instructions each: the factors of recent exponents are kept in a
// small table (the slot chosen by the exponent's bits, the exponent kept to compare), so that
// a repeated exponent takes the very factors computed for it before.
class NormFactors {
public:
    // The reference points into the table, and a later call may overwrite its slot, so use the
    // factors before asking for another exponent.
    const std::array<double, 4>& of(double a) {
        const auto bits = std::bit_cast<std::uint64_t>(a);
        // The top 8 bits of the wrapping product give an index of 0..255, which always fits the
        // 256 slots.
        Slot& slot = slots_[static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits))];
        // The used flag is needed because exponent 0.0 has all bits zero and would otherwise match
        // an empty slot. Two exponents sharing a slot replace each other, which costs time but not
        // correctness.
        if (!slot.used || slot.bits != bits) {
            slot.used = true;
            slot.bits = bits;
            // The power for angular momentum l is (2l + 3) / 4.
            slot.factors = {portable::pow(a, 0.75), portable::pow(a, 1.25), portable::pow(a, 1.75), portable::pow(a, 2.25)};
        }
        return slot.factors;
    }

private:
    static constexpr int kSlotBits = 8;
    struct Slot {
        bool used = false;
        std::uint64_t bits = 0;
        std::array<double, 4> factors{};
    };
    std::array<Slot, std::size_t{1} << kSlotBits> slots_{};
};

}  // namespace

// Works in place and leaves no mark that it has run, so a second call would scale the columns
// twice. On failure the primitives before the bad one are already scaled.
bool normalizeCoefficients(CheckpointData& data) {
    if (data.normalizedCoefficients) return true;
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(data.nPrimitives, 0)), data.coefS.size());
    NormFactors norms;
    for (std::size_t k = 0; k < n; ++k) {
        const double a = data.exponents[k];
        // Written as a negated comparison so that NaN, which compares false with everything, is
        // caught too. An exponent of 0 passes, and its factors make the coefficients 0.
        if (!(a >= 0.0)) {
            logMessage("!!!Warning bad archive\n");
            std::string text = "Negative exponent in Archive, #";
            putInt(text, static_cast<long long>(k + 1));
            text.push_back(' ');
            putFixed(text, a, 0, 6);
            text.push_back('\n');
            logMessage(text);
            data.noWavefunction = true;
            data.switchingMap.clear();
            return false;
        }
        // Norms of x^l exp(-a r^2) for l = 0..3; these decimal constants are the ones the
        // archive's readers use (the F one differs from the formula in the eleventh decimal).
        const std::array<double, 4>& f = norms.of(a);
        // The constants follow (2/pi)^(3/4) * 2^l / sqrt((2l-1)!!): for l = 2 that is 0.712705 * 4
        // / sqrt(3) = 1.645923.
        data.coefS[k] = f[0] * 0.712705470355 * data.coefS[k];
        data.coefP[k] = f[1] * 1.42541094071 * data.coefP[k];
        data.coefD[k] = f[2] * 1.64592278065 * data.coefD[k];
        data.coefF[k] = f[3] * 1.4721580892888 * data.coefF[k];
    }
    return true;
}

int buildSwitchingMap(CheckpointData& data) {
    const auto nBasis = static_cast<std::size_t>(std::max(data.nBasis, 0));
    data.switchingMap.clear();
    if (!data.pureSwitching) {
        if (!allocates([&] { data.switchingMap.resize(nBasis); })) {
            logMessage("Out of memory allocating switching array\n");
            return kCheckpointStorage;
        }
        for (std::size_t p = 0; p < nBasis; ++p) data.switchingMap[p] = static_cast<int>(p);
        return kCheckpointOk;
    }
    const auto shells = std::min<std::size_t>(static_cast<std::size_t>(std::max(data.nShells, 0)), data.archiveShellType.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < shells; ++i) total += shellMap(data.archiveShellType[i], data.pureFlag[i]).size();
    // Reserving the counted total keeps the push_back calls below from allocating, so a lack of
    // storage shows up here, where it is turned into a code.
    if (!allocates([&] { data.switchingMap.reserve(total); })) {
        logMessage("Out of memory allocating switching array\n");
        return kCheckpointStorage;
    }
    for (std::size_t i = 0; i < shells; ++i) {
        // The entries so far equal the functions of the shells before, so this is the shell's
        // first function. An S shell followed by a pure D shell gives 0, then 3, 5, 1, 4, 2.
        const int f = static_cast<int>(data.switchingMap.size());
        for (const int offset : shellMap(data.archiveShellType[i], data.pureFlag[i])) data.switchingMap.push_back(f + offset);
    }
    // Catches shells whose flags disagree with the file's basis, for example a D shell counted as
    // six functions where nBasis allows for five. The map is emptied so that no partial reordering
    // remains.
    if (data.switchingMap.size() != nBasis) {
        logMessage(cat("Shell count's do not match.  (", data.switchingMap.size(), "!=", data.nBasis,
                       ") \nAre pure/cartesian flags set correctly?\n\n"));
        data.switchingMap.clear();
        return kCheckpointBadLine;
    }
    return kCheckpointOk;
}

}  // namespace qx
