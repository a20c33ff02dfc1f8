#include "formats/checkpoint/archive_writer.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <vector>

#include "formats/checkpoint/basis_loader.hpp"
#include "formats/checkpoint/job_classifier.hpp"
#include "structure/log.hpp"
#include "text/numbers.hpp"

namespace qx {

namespace {

constexpr double kSmallCoefficient = 1e-12;  // MO coefficients and force constants below are 0
constexpr double kSmallDensity = 1e-16;      // zeroed density blocks

// Text for the output, gathered in a few kilobytes of its own and handed on in one piece when
// they fill and at flush(): the reals of a block go out many lines at a time. Whatever is
// appended to the output directly must wait for flush().
class Staging {
public:
    explicit Staging(ArchiveOutput& out) noexcept : out_(out) {}
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    void append(const char* text, std::size_t n) {
        if (n > buffer_.size() - length_) {
            flush();
            if (n > buffer_.size()) {
                out_.append(text, n);
                return;
            }
        }
        std::memcpy(buffer_.data() + length_, text, n);
        length_ += n;
    }
    void flush() {
        out_.append(buffer_.data(), length_);
        length_ = 0;
    }

private:
    ArchiveOutput& out_;
    std::array<char, 8192> buffer_;
    std::size_t length_ = 0;
};

// Writes one value block whose i-th value is value(i), count values in all.
template <class Value>
void writeBlock(ArchiveOutput& out, std::int64_t count, Value value) {
    if (count <= 0) {
        out.append("\n", 1);
        return;
    }
    Staging staged(out);
    for (std::int64_t i = 0; i < count; ++i) {
        putArchiveReal(staged, value(i));
        if ((i + 1) % 4 == 0 || i + 1 == count) staged.append("\n", 1);
    }
    staged.flush();
}

double zeroedDensity(double v) noexcept { return (v > -kSmallDensity && v < kSmallDensity) ? 0.0 : v; }

void writeAtoms(ArchiveOutput& out, const CheckpointData& d, bool fullPrecision) {
    for (int i = 0; i < d.nAtoms; ++i) {
        const auto k = static_cast<std::size_t>(i);
        putInt(out, d.atomNumbers[k], 3);
        for (int j = 0; j < 3; ++j) {
            if (fullPrecision) {
                out.append(" ", 1);
                putFixed(out, d.bohrCoordinates[3 * k + static_cast<std::size_t>(j)], 23, 14);
            } else {
                putFixed(out, d.bohrCoordinates[3 * k + static_cast<std::size_t>(j)], 14, 7);
            }
        }
        out.append("\n", 1);
    }
}

void writeJobLine(ArchiveOutput& out, CheckpointData& d) {
    if (!d.noWavefunction) {
        if (d.nOrbitals < 1 && d.nBasis >= 0) d.nOrbitals = d.nBasis;
        for (const int v : {d.nAtoms, d.nBasis, d.nShells, d.nPrimitives, d.totalCharge, d.spinMultiplicity, d.nOrbitals, 0}) {
            putInt(out, v, 4);
        }
    } else {
        putInt(out, d.nAtoms, 4);
        out.append("   0   0   0");
        putInt(out, d.totalCharge, 4);
        putInt(out, d.spinMultiplicity, 4);
        out.append("   0   0");
    }
    out.append(" ");
    putText(out, d.methodField, 8);
    out.append(" ");
    putText(out, d.basisField, 15, true);
    out.append(" ");
    putText(out, d.optField, 8);
    out.append(" ");
    putText(out, d.freqField, 4);
    out.append(" \n");
}

// Orbital energies and orbitals (n per block of nBasis, columns through the switching map).
void writeOrbitals(ArchiveOutput& out, const CheckpointData& d, const std::vector<double>& energies,
                   const std::vector<double>& coefficients) {
    writeBlock(out, d.nOrbitals, [&](std::int64_t i) { return coefficient(energies, i); });
    const std::int64_t n = d.nBasis;
    for (std::int64_t r = 0; r < d.nOrbitals; ++r) {
        writeBlock(out, n, [&](std::int64_t p) {
            return coefficient(coefficients, r * n + d.switchingMap[static_cast<std::size_t>(p)]);
        });
    }
}

void clearSmall(std::vector<double>& v, std::int64_t count, double limit) {
    const std::size_t n = count < 0 ? 0 : std::min(static_cast<std::size_t>(count), v.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (std::fabs(v[i]) < limit) v[i] = 0.0;
    }
}

// The packed lower triangle x in the output function order: row r, column c take the element
// of the functions switchingMap[r] and switchingMap[c].
template <class Value>
void writeReorderedTriangle(ArchiveOutput& out, const CheckpointData& d, Value value) {
    const std::int64_t n = d.nBasis;
    const std::int64_t count = n * (n + 1) / 2;
    if (count <= 0) {
        out.append("\n", 1);
        return;
    }
    std::int64_t written = 0;
    Staging staged(out);
    for (std::int64_t r = 0; r < n; ++r) {
        const std::int64_t a = d.switchingMap[static_cast<std::size_t>(r)];
        for (std::int64_t c = 0; c <= r; ++c) {
            const std::int64_t b = d.switchingMap[static_cast<std::size_t>(c)];
            const std::int64_t m = a > b ? a : b;
            const std::int64_t l = a > b ? b : a;
            putArchiveReal(staged, value(static_cast<std::size_t>(m * (m + 1) / 2 + l)));
            ++written;
            if (written % 4 == 0 || written == count) staged.append("\n", 1);
        }
    }
    staged.flush();
}

void writeDensities(ArchiveOutput& out, CheckpointData& d) {
    const auto count = static_cast<std::size_t>(d.densityCount < 0 ? 0 : d.densityCount);
    const std::int64_t triangle = static_cast<std::int64_t>(d.nBasis) * (d.nBasis + 1) / 2;
    // Every density used must hold the triangle of the final basis (a checkpoint that changed
    // its basis-function count between sections is not written).
    auto fits = [&](const std::vector<double>& v) {
        return static_cast<std::int64_t>(count) == triangle && v.size() == count;
    };
    if (!fits(d.scfTotalDensity) || !fits(d.postTotalDensity)) return;

    if (d.hasPostSpin && !d.hasBetaDensity) {
        if (!d.hasScfSpin) {
            writeConsole("WARNING: base scf density not stored.\n");
            writeConsole("         so no post HF density created.\n");
            return;
        }
        if (!fits(d.scfSpinDensity) || !fits(d.postSpinDensity)) return;
        for (std::size_t i = 0; i < count; ++i) {
            const double scfAlpha = (d.scfTotalDensity[i] + d.scfSpinDensity[i]) * 0.5;
            const double scfBeta = d.scfTotalDensity[i] - scfAlpha;
            d.scfTotalDensity[i] = scfAlpha;
            d.scfSpinDensity[i] = scfBeta;
            const double postAlpha = (d.postTotalDensity[i] + d.postSpinDensity[i]) * 0.5;
            const double postBeta = d.postTotalDensity[i] - postAlpha;
            d.postTotalDensity[i] = postAlpha;
            d.postSpinDensity[i] = postBeta;
        }
        out.append("MP2DENS\n");
        writeBlock(out, static_cast<std::int64_t>(count),
                   [&](std::int64_t i) { return zeroedDensity(d.postTotalDensity[static_cast<std::size_t>(i)] - d.scfTotalDensity[static_cast<std::size_t>(i)]); });
        out.append("BETA\n");
        writeBlock(out, static_cast<std::int64_t>(count),
                   [&](std::int64_t i) { return zeroedDensity(d.postSpinDensity[static_cast<std::size_t>(i)] - d.scfSpinDensity[static_cast<std::size_t>(i)]); });
        return;
    }
    if (d.hasPostSpin) return;  // and a beta density as well: nothing
    if (d.hasBetaDensity) {
        // Alpha and beta densities of a correlated job; an SCF spin density the checkpoint did
        // not supply counts as zero.
        if (!fits(d.postSpinDensity)) return;
        const bool spin = d.hasScfSpin && fits(d.scfSpinDensity);
        for (std::size_t i = 0; i < count; ++i) {
            const double s = spin ? d.scfSpinDensity[i] : 0.0;
            d.postTotalDensity[i] = d.postTotalDensity[i] - 0.5 * d.scfTotalDensity[i] - s;
            d.postSpinDensity[i] = d.postSpinDensity[i] - 0.5 * d.scfTotalDensity[i] + s;
        }
        out.append("MP2DENS\n");
        writeReorderedTriangle(out, d, [&](std::size_t i) { return zeroedDensity(d.postTotalDensity[i]); });
        out.append("BETA\n");
        writeReorderedTriangle(out, d, [&](std::size_t i) { return zeroedDensity(d.postSpinDensity[i]); });
        return;
    }
    if (d.hasScfSpin) return;
    out.append("MP2DENS\n");
    writeReorderedTriangle(out, d, [&](std::size_t i) { return d.postTotalDensity[i] - d.scfTotalDensity[i]; });
}

}  // namespace

void writeValueBlock(ArchiveOutput& out, std::span<const double> values) {
    writeBlock(out, static_cast<std::int64_t>(values.size()), [&](std::int64_t i) { return values[static_cast<std::size_t>(i)]; });
}

int writeArchive(CheckpointData& d, ArchiveOutput& out) {
    // The writer reads nOrbitals orbitals of nBasis entries: more orbitals than basis functions
    // are not stored, so they are not written either.
    if (d.nOrbitals > d.nBasis) {
        logMessage(cat("Orbital count ", d.nOrbitals, " exceeds the ", d.nBasis, " basis functions; ", d.nBasis,
                       " orbitals converted\n"));
        d.nOrbitals = d.nBasis;
    }

    out.append("External AB INITIO PROGRAM: converted archive file\n");
    out.append(d.titleLine);
    // A title cut by the line reader has no line end of its own; without one the job line
    // would become part of the archive's second line.
    if (d.titleLine.empty() || d.titleLine.back() != '\n') out.append("\n");
    finishMethodField(d.methodField, d.excitedState);
    writeJobLine(out, d);
    out.append("GEOMETRY\n");
    writeAtoms(out, d, false);
    // All the archive reader takes from an archive: the first lines and the atoms of its
    // GEOMETRY block (no later line begins with GEOMETRY but GEOMETRY2, which it passes over).
    out.endHead();

    if (!d.noWavefunction) {
        computeFirstPrimitives(d);
        out.append("BASIS\n");
        for (int i = 0; i < d.nShells; ++i) {
            convertShell(d, i);
            const auto k = static_cast<std::size_t>(i);
            for (const int v : {d.archiveShellType[k], d.primitivesPerShell[k], d.firstPrimitive[k], d.shellAtoms[k], d.pureFlag[k]}) {
                putInt(out, v, 4);
            }
            out.append("\n");
        }
        if (normalizeCoefficients(d)) {
            if (const int rc = buildSwitchingMap(d); rc != 0) return rc;
            for (int k = 0; k < d.nPrimitives; ++k) {
                const auto p = static_cast<std::size_t>(k);
                putArchiveReal(out, d.exponents[p]);
                out.append("\n");
                putArchiveReal(out, d.coefS[p]);
                putArchiveReal(out, d.coefP[p]);
                putArchiveReal(out, d.coefD[p]);
                putArchiveReal(out, d.coefF[p]);
                out.append("\n");
            }
        }
    }

    if (d.energyCount > 0) {
        out.append("ENERGY\n");
        putArchiveReal(out, d.scfEnergy);
        if (d.totalEnergy != d.scfEnergy && d.totalEnergy != 0.0) {
            putArchiveReal(out, d.totalEnergy);
        } else {
            out.append("   0.0000000000D+00");
        }
        out.append("\n");
    }

    bool orbitals = !d.noWavefunction;
    if (orbitals) {
        int zeros = 0;
        for (int i = 0; i < d.nOrbitals; ++i) {
            if (coefficient(d.alphaEnergies, i) == 0.0) ++zeros;
        }
        orbitals = zeros < d.nOrbitals || d.nOrbitals <= 5;
    }
    // Orbitals the file never supplied are zeros; a file that declares far more of them than
    // it could hold would make the archive vastly larger than itself, so they are not written.
    const std::int64_t orbitalEntries = static_cast<std::int64_t>(d.nOrbitals) * d.nBasis;
    if (orbitals && d.inputBytes >= 0 && orbitalEntries > d.inputBytes &&
        orbitalEntries > static_cast<std::int64_t>(d.alphaCoefficients.size())) {
        logMessage(cat("Orbitals declared (", d.nOrbitals, " of ", d.nBasis,
                       " functions) but not supplied.  Wavefunction not converted.\n"));
        orbitals = false;
    }
    if (orbitals) {
        clearSmall(d.alphaCoefficients, orbitalEntries, kSmallCoefficient);
        out.append("WAVEFUNC   ");
        out.append(d.basisName);
        out.append(d.pureSwitching ? "   QCHEM \n" : "\n");
        writeOrbitals(out, d, d.alphaEnergies, d.alphaCoefficients);
        const bool unrestricted = !d.methodField.empty() && d.methodField[0] == 'U';
        if (d.hasBetaOrbitals) {
            if (d.spinMultiplicity != 1 || unrestricted) {
                clearSmall(d.betaCoefficients, orbitalEntries, kSmallCoefficient);
                out.append("BETA\n");
                writeOrbitals(out, d, d.betaEnergies, d.betaCoefficients);
            }
        } else if (d.spinMultiplicity > 1 || unrestricted) {
            out.append("BETA\n");
            writeOrbitals(out, d, d.alphaEnergies, d.alphaCoefficients);
        }
        if (d.hasScfTotal && d.hasPostTotal) writeDensities(out, d);
    }

    const std::int64_t hessianRows = 3LL * d.nAtoms;
    if (d.hasForceConstants && static_cast<std::int64_t>(d.forceConstants.size()) == hessianRows * (hessianRows + 1) / 2) {
        clearSmall(d.forceConstants, static_cast<std::int64_t>(d.forceConstants.size()), kSmallCoefficient);
        out.append("HESSIAN ");
        out.append(d.basisName);
        out.append("\n");
        const int rows = 3 * d.nAtoms;
        putInt(out, rows, 4);
        out.append("\n");
        std::size_t next = 0;
        for (int i = 0; i < rows; ++i) {
            writeBlock(out, i + 1, [&](std::int64_t j) { return d.forceConstants[next + static_cast<std::size_t>(j)]; });
            next += static_cast<std::size_t>(i) + 1;
        }
    }
    if (d.pseudoCode != -1) {
        out.append("PSEUDOPT ");
        putInt(out, d.pseudoCode);
        out.append("\n");
    }
    out.append("GEOMETRY2\n");
    writeAtoms(out, d, true);
    return 0;
}

}  // namespace qx
