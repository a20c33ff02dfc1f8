// Checkpoints written by Psi4 (and one in the Gaussian layout), converted end to end through the
// read protocol and checked against readings that are not ours: Open Babel's geometry
// (obabel_geometry.txt) and the counts Psi4 knows of its own files (psi4_counts.txt). Both are
// made by the scripts next to the fixtures.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "text/numbers.hpp"
#include "text/strings.hpp"
#include "support/test_support.hpp"

namespace {

struct Atom {
    int z = 0;
    double x = 0, y = 0, z3 = 0;
};

std::map<std::string, std::vector<Atom>> openBabelGeometry() {
    std::map<std::string, std::vector<Atom>> out;
    std::ifstream in(qxtest::dataPath("fchk/obabel_geometry.txt"));
    std::string name;
    int n = 0;
    while (in >> name >> n) {
        auto& atoms = out[name];
        for (int i = 0; i < n; ++i) {
            Atom a;
            in >> a.z >> a.x >> a.y >> a.z3;
            atoms.push_back(a);
        }
    }
    return out;
}

struct Counts {
    int atoms, basis, orbitals, shells, primitives;
};

std::map<std::string, Counts> psi4Counts() {
    std::map<std::string, Counts> out;
    std::ifstream in(qxtest::dataPath("fchk/psi4_counts.txt"));
    std::string name;
    Counts c{};
    while (in >> name >> c.atoms >> c.basis >> c.orbitals >> c.shells >> c.primitives) out[name] = c;
    // The Gaussian-layout copy of the STO-3G water merges the oxygen's 2s and 2p into one S=P shell.
    out["water_gaussian_layout.fchk"] = {3, 7, 7, 4, 12};
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

int columnInt(const std::string& line, std::size_t first, std::size_t width) {
    return qx::parseInt(qx::column(line, first, width));
}

const char* const kFixtures[] = {"water_rhf_sto3g.fchk", "ch2_uhf_631gs_cart.fchk", "water_mp2_ccpvdz.fchk",
                                 "water_freq_sto3g.fchk", "water_gaussian_layout.fchk"};

TEST(CheckpointFixtures, GeometryAndCountsAgreeWithIndependentReaders) {
    const auto babel = openBabelGeometry();
    const auto counts = psi4Counts();
    for (const char* name : kFixtures) {
        const auto r = qxtest::readAll(qxtest::dataPath(std::string("fchk/") + name), 13);
        ASSERT_EQ(r.texts.size(), 1U) << name;  // the second call ends the file
        EXPECT_TRUE(r.errors.empty()) << name;
        const auto text = lines(r.texts[0]);

        // Atoms: native lines after the charge line, up to ENDCART.
        const auto& expected = babel.at(name);
        ASSERT_GT(text.size(), 3 + expected.size()) << name;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto w = qx::splitWords<4>(text[3 + i]);
            ASSERT_EQ(w.count, 4U) << name << ": " << text[3 + i];
            EXPECT_EQ(qx::parseInt(w[0]), expected[i].z) << name;
            EXPECT_NEAR(qx::parseDouble(w[1]), expected[i].x, 1e-5) << name;
            EXPECT_NEAR(qx::parseDouble(w[2]), expected[i].y, 1e-5) << name;
            EXPECT_NEAR(qx::parseDouble(w[3]), expected[i].z3, 1e-5) << name;
        }
        EXPECT_EQ(text[3 + expected.size()], "ENDCART") << name;

        // The archive's job line: atoms, basis functions, shells, primitives, orbitals.
        std::size_t begin = 0;
        while (begin < text.size() && text[begin] != "BEGIN_ARCHIVE") ++begin;
        ASSERT_LT(begin + 3, text.size()) << name;
        EXPECT_EQ(text[begin + 1], "External AB INITIO PROGRAM: converted archive file");
        const std::string& job = text[begin + 3];
        const Counts& c = counts.at(name);
        EXPECT_EQ(columnInt(job, 0, 4), c.atoms) << name;
        EXPECT_EQ(columnInt(job, 4, 4), c.basis) << name;
        EXPECT_EQ(columnInt(job, 8, 4), c.shells) << name;
        EXPECT_EQ(columnInt(job, 12, 4), c.primitives) << name;
        EXPECT_EQ(columnInt(job, 24, 4), c.orbitals) << name;
        EXPECT_EQ(text.back(), "END_ARCHIVE") << name;
    }
}

TEST(CheckpointFixtures, RecordsPerJob) {
    struct Case {
        const char* name;
        const char* keywords;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"water_rhf_sto3g.fchk", "  SOPT  HF STO-3G", {"\nBASIS\n", "\nENERGY\n", "\nWAVEFUNC   STO-3G\n"},
         {"\nBETA\n", "MP2DENS", "HESSIAN", "PSEUDOPT"}},
        {"ch2_uhf_631gs_cart.fchk", "  SOPT  HF 6-31G*", {"\nWAVEFUNC   6-31G*\n", "\nBETA\n", "   2   1  15   1   0\n"},
         {"MP2DENS", "HESSIAN"}},
        {"water_mp2_ccpvdz.fchk", "  SOPT  DF-MP2 CC-PVDZ", {"\nMP2DENS\n", "   2   1  22   1   1\n"}, {"\nBETA\n", "HESSIAN"}},
        {"water_freq_sto3g.fchk", "  SOPT  HF STO-3G", {"\nHESSIAN STO-3G\n   9\n"}, {"MP2DENS", "\nBETA\n"}},
        {"water_gaussian_layout.fchk", "  OPT  B3LYP STO-3G",
         {"   1   3   4   1   0\n", "   0.0000000000D+00\nWAVEFUNC", "\nENERGY\n  -7.4963146776D+01   0.0000000000D+00\n"},
         {"\nBETA\n"}},
    };
    for (const Case& c : cases) {
        const auto r = qxtest::readAll(qxtest::dataPath(std::string("fchk/") + c.name), 13);
        ASSERT_EQ(r.texts.size(), 1U) << c.name;
        const std::string& text = r.texts[0];
        EXPECT_EQ(text.substr(0, text.find('\n')), c.keywords) << c.name;
        for (const auto& s : c.present) EXPECT_NE(text.find(s), std::string::npos) << c.name << ": " << s;
        for (const auto& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << c.name << ": " << s;
    }
}

TEST(CheckpointFixtures, ChunkedOutputEqualsOneChunk) {
    for (const char* name : kFixtures) {
        const std::string path = qxtest::dataPath(std::string("fchk/") + name);
        const std::string whole = qxtest::joined(qxtest::readAll(path, 13, 1 << 22));
        for (const int size : {768, 769, 1031, 4096}) {
            EXPECT_EQ(qxtest::joined(qxtest::readAll(path, 13, size)), whole) << name << " " << size;
        }
    }
}

// A last atom far out (a coordinate of 1e250 Bohr) makes the archive's last line, its
// GEOMETRY2 row, about 320 characters long: longer than the room a chunk keeps, so the closing
// END_ARCHIVE is the part that must wait for the next chunk. Every buffer size gives the
// one-chunk text.
TEST(CheckpointFixtures, ALongLastArchiveLineComesWholeAtEveryBufferSize) {
    std::string text = qxtest::readFile(qxtest::dataPath("fchk/water_rhf_sto3g.fchk"));
    const std::string lastZ = "-8.90365251e-01\nInteger atomic weights";
    const std::size_t at = text.find(lastZ);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 15, "-8.90365251e+250");
    const std::string path = qxtest::writeTempFile("far.fchk", text);
    const std::string whole = qxtest::joined(qxtest::readAll(path, 13, 1 << 22));
    const std::size_t end = whole.rfind("\nEND_ARCHIVE\n");
    ASSERT_NE(end, std::string::npos);
    ASSERT_GT(end - whole.rfind('\n', end - 1), 300u) << "the last archive line is not the long one";
    for (int size = 768; size < 1400; ++size) {
        ASSERT_EQ(qxtest::joined(qxtest::readAll(path, 13, size)), whole) << "buffer " << size;
    }
}

}  // namespace
