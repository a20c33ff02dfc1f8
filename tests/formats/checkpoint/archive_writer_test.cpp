/*
 * Builds checkpoint texts with Fchk, converts them with convertCheckpoint and compares the archive
 * text that comes out. One test compares the whole archive; the others mostly cut a single record
 * out of it by its name line. Expected numbers are printed with the writer's own putArchiveReal,
 * so these tests settle which values are written, in what order and with what line breaks, while
 * the digits themselves are tested with the basis loader. Warnings are checked where they appear,
 * in the log or on standard output.
 */
#include "formats/checkpoint/archive_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/checkpoint/checkpoint_reader.hpp"
#include "formats/checkpoint/fchk_builder.hpp"

namespace {

using qxtest::Fchk;
using qxtest::LogCapture;

// EXPECT is used because ASSERT needs a function that returns void; after a failed conversion the
// text written so far is still returned and compared.
std::string convert(const Fchk& f) {
    qx::InputStream in = qx::InputStream::fromText(f.text());
    qx::ArchiveOutput out;
    EXPECT_EQ(qx::convertCheckpoint(in, out, static_cast<std::int64_t>(f.text().size())), 0);
    return out.text();
}

// The lines after the line that is exactly `record`, up to the next line that begins with a
// capital letter (the next record).
std::string record(const std::string& archive, std::string_view name) {
    // The name must fill its line, so WAVEFUNC has to be given with its basis name. The first
    // match is returned, and an absent record gives a marker that differs from an empty one.
    const std::string head = "\n" + std::string(name) + "\n";
    std::size_t at = archive.find(head);
    if (at == std::string::npos) return "<absent>";
    at += head.size();
    std::size_t end = at;
    // Looks at the first character of a line and then jumps to the next line, so the D inside a
    // number does not end the record.
    while (end < archive.size() && !(archive[end] >= 'A' && archive[end] <= 'Z')) {
        end = archive.find('\n', end);
        if (end == std::string::npos) return archive.substr(at);
        ++end;
    }
    return archive.substr(at, end - at);
}

std::string reals(std::initializer_list<double> values) {
    std::string s;
    int k = 0;
    for (const double v : values) {
        qx::putArchiveReal(s, v);
        // Four numbers fill a line and the last number closes it: five values give lines of four
        // and one, and four values give no blank line after them.
        if (++k % 4 == 0 || k == static_cast<int>(values.size())) s += "\n";
    }
    return values.size() == 0 ? "\n" : s;
}

std::string fixed(int width, double v) {
    std::array<char, 64> buf{};
    if (width == 14) {
        std::snprintf(buf.data(), buf.size(), "%14.7f", v);
    } else {
        std::snprintf(buf.data(), buf.size(), "%23.14f", v);
    }
    return buf.data();
}

// The job line opens with eight fields of four columns. The fifth and sixth, 0 and 1, therefore
// stand in columns 17-24, where the archive reader takes charge and multiplicity, and the method
// follows from column 33. Without shells the basis counts are 0. The whole text is compared, so an
// extra record fails the test.
TEST(ArchiveWriter, GeometryOnlyLayout) {
    const std::string archive = convert(Fchk().hydrogenMolecule());
    const std::string expected =
        "External AB INITIO PROGRAM: converted archive file\n"
        "test checkpoint\n"
        "   2   0   0   0   0   1   0   0" + std::string(" RHF     ") + " STO-3G         " + " NOOPT   " + " " + "    " +
        " \n"
        "GEOMETRY\n"
        "  1" + fixed(14, 0) + fixed(14, 0) + fixed(14, 0) + "\n" +
        "  1" + fixed(14, 0) + fixed(14, 0) + fixed(14, 1.4) + "\n" +
        "GEOMETRY2\n"
        "  1 " + fixed(23, 0) + " " + fixed(23, 0) + " " + fixed(23, 0) + "\n" +
        "  1 " + fixed(23, 0) + " " + fixed(23, 0) + " " + fixed(23, 1.4) + "\n";
    EXPECT_EQ(archive, expected);
}

TEST(ArchiveWriter, LongTitleKeepsTheHeadLines) {
    // 78 characters of the title are kept; its tail, read as the job line, names a job.
    const std::string text = std::string(78, 't') + "SP        RHF                           STO-3G\n" +
                             Fchk().hydrogenMolecule().text().substr(63);
    qx::InputStream in = qx::InputStream::fromText(text);
    qx::ArchiveOutput out;
    ASSERT_EQ(qx::convertCheckpoint(in, out), 0);
    // The fixed first line takes 51 characters with its line end. The 82 after it are the 78 of
    // the title, its line end and three blanks that open the job line's first count.
    EXPECT_EQ(out.text().substr(51, 82), std::string(78, 't') + "\n   ");
}

TEST(ArchiveWriter, BasisEnergiesAndOrbitals) {
    const std::string archive = convert(Fchk("FOpt", "RB3LYP", "LANL2DZ")
                                            .hydrogenMolecule()
                                            .sBasis()
                                            .real("SCF Energy", -1.5)
                                            .real("Total Energy", -1.5)
                                            .reals("Alpha Orbital Energies", {-0.5, 0.25})
                                            .reals("Alpha MO coefficients", {1, 5e-13, 2e-12, -1}));
    const std::string job = std::string("\n   2   2   2   2   0   1   2   0") + " RB3LYP  " + " LANL2DZ        " +
                            " OPT     " + " " + "    " + " \n";
    EXPECT_NE(archive.find(job), std::string::npos) << archive;
    const double s = 0.712705470355;  // the S norm at exponent 1
    // After the two shell lines comes, shell by shell, a block with the exponent and a block of
    // four coefficients, where just the S one is not zero.
    EXPECT_EQ(record(archive, "BASIS"), "   0   1   1   1   0\n   0   1   2   2   0\n" + reals({1}) + reals({s, 0, 0, 0}) +
                                            reals({1}) + reals({s, 0, 0, 0}));
    // The total energy equals the SCF energy here, so a zero is written in its place. The cut to
    // 19 characters, the width of one number, removes the line end from the first.
    EXPECT_EQ(record(archive, "ENERGY"), reals({-1.5}).substr(0, 19) + "   0.0000000000D+00\n");
    // 5e-13 is written as 0 while 2e-12 is kept, so the cut-off for small coefficients lies
    // between them. The two orbitals start on lines of their own.
    EXPECT_EQ(record(archive, "WAVEFUNC   LANL2DZ"), reals({-0.5, 0.25}) + reals({1, 0}) + reals({2e-12, -1}));
    EXPECT_EQ(record(archive, "BETA"), "<absent>");
    EXPECT_NE(archive.find("\nPSEUDOPT 10\nGEOMETRY2\n"), std::string::npos);

    // Different energies are both written; no energy line means no record.
    const std::string two = convert(Fchk().hydrogenMolecule().real("SCF Energy", -1.5).real("Total Energy", -1.75));
    EXPECT_EQ(record(two, "ENERGY"), reals({-1.5, -1.75}));
    EXPECT_EQ(record(convert(Fchk().hydrogenMolecule()), "ENERGY"), "<absent>");
}

TEST(ArchiveWriter, NegativeExponentKeepsOnlyTheShellLines) {
    LogCapture log;
    // The second exponent is refused, so exponents, coefficients and orbitals are left out, though
    // the shell lines and the job line's counts stay. The log counts primitives from 1, hence #2.
    const std::string archive = convert(Fchk().hydrogenMolecule().sBasis().reals("Primitive exponents", {1.0, -0.5})
                                            .reals("Alpha Orbital Energies", {-0.5, 0.5}));
    EXPECT_EQ(record(archive, "BASIS"), "   0   1   1   1   0\n   0   1   2   2   0\n");
    EXPECT_EQ(archive.find("WAVEFUNC"), std::string::npos);
    EXPECT_NE(archive.find("\n   2   2   2   2   0   1   2   0 "), std::string::npos);
    EXPECT_EQ(log.all(), "!!!Warning bad archive\nNegative exponent in Archive, #2 -0.500000\n");
}

TEST(ArchiveWriter, BetaRecords) {
    struct Case {
        const char* method;
        int multiplicity;
        bool betaOrbitals;
        const char* beta;  // "alpha", "beta" or "<absent>"
    } cases[] = {
        {"RHF", 1, true, "<absent>"}, {"UHF", 1, true, "beta"},      {"RHF", 2, false, "alpha"},
        {"RHF", 0, true, "beta"},     {"RHF", 0, false, "<absent>"}, {"UHF", 1, false, "alpha"},
    };
    // UHF, or multiplicity 2, calls for a BETA record, filled with the alpha orbitals when the
    // checkpoint has no beta ones. Multiplicity 0 leaves the choice to the data: beta orbitals are
    // written if present. An RHF singlet gets no record even when beta orbitals are there.
    for (const Case& c : cases) {
        Fchk f("SP", c.method, "STO-3G");
        f.hydrogenMolecule().sBasis().integer("Multiplicity", c.multiplicity);
        f.reals("Alpha Orbital Energies", {-0.5, 0.5}).reals("Alpha MO coefficients", {1, 2, 3, 4});
        if (c.betaOrbitals) f.reals("Beta Orbital Energies", {-0.25, 0.75}).reals("Beta MO coefficients", {5, 6, 7, 8});
        const std::string beta = record(convert(f), "BETA");
        const std::string expected = std::string(c.beta) == "alpha" ? reals({-0.5, 0.5}) + reals({1, 2}) + reals({3, 4})
                                     : std::string(c.beta) == "beta" ? reals({-0.25, 0.75}) + reals({5, 6}) + reals({7, 8})
                                                                      : "<absent>";
        EXPECT_EQ(beta, expected) << c.method << " " << c.multiplicity << " " << c.betaOrbitals;
    }
}

TEST(ArchiveWriter, AllZeroOrbitalEnergies) {
    for (const int n : {5, 6}) {
        // Five zero energies still give a WAVEFUNC record and six do not, which pins both sides of
        // the limit.
        Fchk f;
        f.hydrogenMolecule().sBasis().integer("Number of basis functions", n);
        f.reals("Alpha Orbital Energies", std::vector<double>(static_cast<std::size_t>(n), 0.0));
        const std::string archive = convert(f);
        EXPECT_EQ(archive.find("WAVEFUNC") != std::string::npos, n == 5) << n;
    }
}

TEST(ArchiveWriter, OrbitalCounts) {
    // Fewer orbitals than basis functions (linear dependencies removed): one orbital row.
    const std::string fewer = convert(Fchk().hydrogenMolecule().sBasis().integer("Number of independent functions", 1)
                                          .reals("Alpha Orbital Energies", {-0.5}).reals("Alpha MO coefficients", {0.5, 0.5}));
    EXPECT_EQ(record(fewer, "WAVEFUNC   STO-3G"), reals({-0.5}) + reals({0.5, 0.5}));
    // The seventh count follows the orbitals, 1 here, and not the two basis functions.
    EXPECT_NE(fewer.find("\n   2   2   2   2   0   1   1   0 "), std::string::npos);

    // More orbital energies than basis functions: cut to the basis, and said so.
    LogCapture log;
    const std::string more = convert(Fchk().hydrogenMolecule().sBasis().reals("Alpha Orbital Energies", {-0.5, 0.5, 1.5}));
    // No coefficients were given, so the two orbitals kept have rows of zeros.
    EXPECT_EQ(record(more, "WAVEFUNC   STO-3G"), reals({-0.5, 0.5}) + reals({0, 0}) + reals({0, 0}));
    EXPECT_EQ(log.all(), "Orbital count 3 exceeds the 2 basis functions; 2 orbitals converted\n");
}

TEST(ArchiveWriter, FunctionOrders) {
    struct Case {
        int shellType;
        std::vector<double> pureSwitched;  // first orbital row with "Pure Switching"
    } cases[] = {
        {2, {10, 12, 15, 11, 13, 14}},
        {-2, {12, 14, 10, 13, 11}},
        {3, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {-3, {13, 14, 12, 15, 11, 16, 10}},
        {-1, {10, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.pureSwitched.size());
        std::vector<double> row(static_cast<std::size_t>(n));
        // Function i gets the value 10 + i, so the output shows where it went: for the Cartesian D
        // shell the second value written is 12, which is function 2.
        for (int i = 0; i < n; ++i) row[static_cast<std::size_t>(i)] = 10 + i;
        for (const bool switching : {false, true}) {
            Fchk f;
            f.integer("Number of atoms", 1).integers("Atomic numbers", {8}).integer("Number of basis functions", n);
            f.integers("Shell types", {c.shellType}).integers("Number of primitives per shell", {1}).integers("Shell to atom map", {1});
            f.reals("Primitive exponents", {1.0}).reals("Contraction coefficients", {1.0});
            if (c.shellType == -1) f.reals("P(S=P) Contraction coefficients", {1.0});
            f.reals("Alpha Orbital Energies", {-1.0}).reals("Alpha MO coefficients", row);
            if (switching) f.line("Pure Switching                             I                1");
            const std::string archive = convert(f);
            const std::vector<double>& expected = switching ? c.pureSwitched : row;
            // The rows are vectors known at run time, which the reals helper, taking an
            // initializer list, cannot accept.
            qx::ArchiveOutput out;
            qx::writeValueBlock(out, expected);
            const std::string wavefunc = switching ? "WAVEFUNC   STO-3G   QCHEM " : "WAVEFUNC   STO-3G";
            EXPECT_EQ(record(archive, wavefunc), reals({-1.0}) + out.text()) << c.shellType << " " << switching;
        }
    }
}

TEST(ArchiveWriter, ForceConstants) {
    std::vector<double> fc(21);
    for (std::size_t i = 0; i < fc.size(); ++i) fc[i] = static_cast<double>(i + 1);
    fc[3] = 1e-13;
    const std::string archive = convert(Fchk().hydrogenMolecule().reals("Cartesian Force Constants", fc));
    // Two atoms have 6 coordinates, hence a lower triangle of 6 * 7 / 2 = 21 values. Rows start on
    // new lines, so row five breaks after four values, and 1e-13 in the third row is written as 0.
    EXPECT_EQ(record(archive, "HESSIAN STO-3G"),
              "   6\n" + reals({1}) + reals({2, 3}) + reals({0, 5, 6}) + reals({7, 8, 9, 10}) + reals({11, 12, 13, 14, 15}) +
                  reals({16, 17, 18, 19, 20, 21}));
}

TEST(ArchiveWriter, DensityTable) {
    // Two basis functions: triangles of three values. With both spin densities: SCF alpha 1.5 and
    // beta 0.5, correlated alpha 2 and beta 1.
    const std::string split = reals({0.5, 0.5, 0.5});
    const std::string totalMinusScf = reals({2, 2, 2});
    // !postSpin, betaDensity: post = 5 - 0.5*2 - 1 = 3 (with SCF spin) and beta = 2 - 1 + 1 = 2.
    const std::string alphaBeta = reals({3, 3, 3});
    const std::string betaBeta = reals({2, 2, 2});
    // With no SCF spin density the spin term is 0: alpha is 5 - 0.5*2 = 4 and beta is 2 - 1 = 1.
    const std::string alphaNoSpin = reals({4, 4, 4});
    const std::string betaNoSpin = reals({1, 1, 1});
    // A beta density is used just when the correlated spin density is missing; with both present
    // nothing is written. With neither spin density nor a beta density, the plain difference of
    // totals, 5 - 2 = 3, goes out without a BETA record.
    struct Row {
        bool scfSpin, postSpin, betaDensity;
        std::string mp2, beta;
    } rows[] = {
        {true, true, false, split, split},
        {false, true, false, "<absent>", "<absent>"},
        {true, true, true, "<absent>", "<absent>"},
        {true, false, false, "<absent>", "<absent>"},
        {true, false, true, alphaBeta, betaBeta},
        {false, false, true, alphaNoSpin, betaNoSpin},
        {false, false, false, reals({3, 3, 3}), "<absent>"},
    };
    for (const Row& r : rows) {
        Fchk f;
        f.hydrogenMolecule().sBasis().reals("Alpha Orbital Energies", {-0.5, 0.5}).reals("Alpha MO coefficients", {1, 0, 0, 1});
        f.reals("Total SCF Density", {2, 2, 2});
        if (r.scfSpin) f.reals("Spin SCF Density", {1, 1, 1});
        // With spin the total is 3, so alpha is (3 + 1) / 2 = 2 against (2 + 1) / 2 = 1.5 for SCF,
        // and the difference is the 0.5 of split.
        f.reals("Total MP2 Density", {r.postSpin ? 3.0 : 5.0, r.postSpin ? 3.0 : 5.0, r.postSpin ? 3.0 : 5.0});
        if (r.postSpin) f.reals("Spin MP2 Density", {1, 1, 1});
        if (r.betaDensity) f.reals("Density Matrix (Beta)", {2, 2, 2});
        // This warning goes to standard output and not to the log, so LogCapture would not see it.
        testing::internal::CaptureStdout();
        const std::string archive = convert(f);
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::string what = std::to_string(r.scfSpin) + std::to_string(r.postSpin) + std::to_string(r.betaDensity);
        EXPECT_EQ(record(archive, "MP2DENS"), r.mp2) << what;
        // An orbital BETA record would come before MP2DENS and be found first, so the search for
        // the density's BETA starts here.
        const std::size_t mp2 = archive.find("\nMP2DENS\n");
        EXPECT_EQ(mp2 == std::string::npos ? "<absent>" : record(archive.substr(mp2), "BETA"), r.beta) << what;
        const bool warned = r.postSpin && !r.scfSpin && !r.betaDensity;
        EXPECT_EQ(printed, warned ? "WARNING: base scf density not stored.\n         so no post HF density created.\n" : "")
            << what;
    }
}

TEST(ArchiveWriter, ReorderedDensityTriangle) {
    // A pure D shell with "Pure Switching": the correlated difference is written in the archive's
    // function order, element (r, c) taken from functions map[r], map[c] = 2, 4, 0, 3, 1.
    std::vector<double> post(15);
    for (std::size_t i = 0; i < post.size(); ++i) post[i] = static_cast<double>(i);
    Fchk f;
    f.integer("Number of atoms", 1).integers("Atomic numbers", {8}).integer("Number of basis functions", 5);
    f.integers("Shell types", {-2}).integers("Number of primitives per shell", {1}).integers("Shell to atom map", {1});
    f.reals("Primitive exponents", {1.0}).reals("Contraction coefficients", {1.0});
    f.reals("Alpha Orbital Energies", {-1.0}).reals("Total SCF Density", std::vector<double>(15, 0.0));
    f.reals("Total CC Density", post).line("Pure Switching");
    // With the SCF density zero, a value written is its own place in the checkpoint's triangle.
    // Element (1, 0) uses functions 4 and 2, so its place is 4 * 5 / 2 + 2 = 12, the second
    // number; (2, 0) uses 0 and 2, and the larger goes first: 2 * 3 / 2 + 0 = 3.
    EXPECT_EQ(record(convert(f), "MP2DENS"), reals({5, 12, 14, 3, 10, 0, 8, 13, 6, 9, 4, 11, 1, 7, 2}));
}

}  // namespace
