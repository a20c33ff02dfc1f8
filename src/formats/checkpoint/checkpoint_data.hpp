#pragma once
// Everything one checkpoint conversion keeps: the job fields, the counts, the per-atom,
// per-shell, per-primitive and per-basis-function arrays, the densities and force constants,
// and the flags the section scanner sets. It lives for one call of convertCheckpoint.

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {

// Results of the conversion; 301..339 name the malformed section headers.
enum CheckpointCode : int {
    kCheckpointOk = 0,
    kCheckpointBadLine = 1,       // no title line, no job type or method, corrupted geometry, switching map
    kCheckpointAtoms = 2,         // no job line; atom count outside 1..999
    kCheckpointStorage = 4,       // storage could not be had (or the file cannot hold what it declares)
    kCheckpointBasisCount = 5,    // shell or basis-function count out of range
    kCheckpointPrimitives = 7,    // primitive count out of range
    kCheckpointNaN = 8,           // a coordinate is not a number
    kCheckpointScan = 11,         // SCAN jobs are not converted
    kCheckpointNoAtomicNumbers = 13,
};

// Limits of the archive's arrays.
constexpr int kMaxCheckpointAtoms = 999;
constexpr int kMaxCheckpointShells = 7992;
constexpr int kMaxBasisFunctions = 239760;
constexpr int kMaxPrimitives = 239760;
// The mark reserveAtoms leaves in the first atomic number until values arrive.
constexpr int kNoAtomicNumbers = -1234;

struct CheckpointData {
    // Job fields.
    std::string titleLine;    // the first line as read, line end included
    std::string jobLine;      // the second line as read
    std::string methodField;  // 8 characters, upper case, blank-filled (or as "Method Name 2" gave it)
    std::string basisField;   // basisName cut to 15
    std::string basisName;    // at most 23 characters, as written
    std::string optField = "NOOPT";
    std::string freqField = "    ";
    int pseudoCode = -1;

    // Counts and scalars.
    int nAtoms = 0;
    int totalCharge = 0;
    int spinMultiplicity = 1;
    int excitedState = 0;
    int nBasis = 0;
    int nOrbitals = 0;
    int nShells = 0;
    int nPrimitives = 0;
    double scfEnergy = 0.0;
    double totalEnergy = 0.0;
    int energyCount = 0;

    // Per atom (room for one more atom).
    std::vector<int> atomNumbers;
    std::vector<double> nuclearCharges;
    std::vector<double> bohrCoordinates;  // x, y, z per atom

    // Per shell.
    std::vector<int> shellTypes;
    std::vector<int> primitivesPerShell;
    std::vector<int> shellAtoms;  // 1-based, as read
    std::vector<int> firstPrimitive;  // 1-based
    std::vector<int> archiveShellType;
    std::vector<int> pureFlag;

    // Per primitive.
    std::vector<double> exponents;
    std::vector<double> coefS;
    std::vector<double> coefP;
    std::vector<double> coefD;
    std::vector<double> coefF;

    // Per basis function: nBasis energies, and nBasis x nBasis coefficients, one orbital after
    // another. Only the entries the file supplied are stored, every entry past the end of a
    // vector is 0 (see coefficient()), so a declared size never allocates more than the file
    // holds.
    std::vector<double> alphaEnergies;
    std::vector<double> betaEnergies;
    std::vector<double> alphaCoefficients;
    std::vector<double> betaCoefficients;

    // Packed lower triangles, densityCount entries each when present.
    std::vector<double> scfTotalDensity;
    std::vector<double> scfSpinDensity;
    std::vector<double> postTotalDensity;
    std::vector<double> postSpinDensity;
    int densityCount = 0;

    std::vector<double> forceConstants;
    int forceConstantCount = 0;

    // Output position p takes input basis function switchingMap[p]; empty when absent.
    std::vector<int> switchingMap;

    bool hasScfTotal = false;
    bool hasScfSpin = false;
    bool hasPostTotal = false;
    bool hasPostSpin = false;
    bool hasBetaDensity = false;
    bool hasBetaOrbitals = false;
    bool hasForceConstants = false;
    bool pureSwitching = false;
    bool normalizedCoefficients = false;
    bool hasNaN = false;
    bool noWavefunction = false;

    int lineCounter = 0;
    // Size of the whole checkpoint in bytes, -1 when unknown; bounds what a declared count may
    // ask for.
    std::int64_t inputBytes = -1;
};

// Runs grow, which sizes the conversion's arrays: false when the storage cannot be had, because
// the system has none left or because the size is more than a vector may hold (on 32 bits, more
// than 268,435,455 doubles): either way the file asks for storage the conversion cannot have.
template <class Grow>
bool allocates(Grow&& grow) {
    try {
        grow();
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// Entry i of an energy or coefficient array: 0 for entries the file did not supply.
inline double coefficient(const std::vector<double>& matrix, std::int64_t i) noexcept {
    return (i >= 0 && static_cast<std::uint64_t>(i) < matrix.size()) ? matrix[static_cast<std::size_t>(i)] : 0.0;
}

}  // namespace qx
