#pragma once
// Running a reader over a text outside the read protocol, and the reference molecules that the
// peer-written fixtures come with.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/import_handle.hpp"
#include "plugin/result_codes.hpp"
#include "text/file_signature.hpp"
#include "structure/log.hpp"

namespace qxtest {

struct ReadStructure {
    std::string name;
    qx::StructureRecord record;
};

struct ReadOutcome {
    std::vector<ReadStructure> structures;
    int last = 0;  // the result that ended the reading: -999, or an error code
    std::string message;
};

// Calls reader until it answers anything but 0 (at most limit structures), with a fresh record
// and the default name "Molecule%2d" before each call, as the read protocol has it (which also
// passes over a byte-order mark before the reader sees the text).
inline ReadOutcome readStructures(qx::ReaderFunction reader, std::string_view text, int limit = 100000) {
    ReadOutcome o;
    qx::ReadContext h;
    h.stream = qx::InputStream::fromText(text);
    qx::passOverByteOrderMark(h.stream);
    for (int k = 0; k < limit; ++k) {
        ++h.structureCount;
        h.record.clear();
        std::array<char, 256> name{};
        const std::string initial = "Molecule" + std::string(h.structureCount < 10 ? " " : "") + std::to_string(h.structureCount);
        std::snprintf(name.data(), name.size(), "%s", initial.c_str());
        qx::NameBuffer nb{name.data(), static_cast<int>(name.size())};
        std::string message;
        o.last = reader(h, nb, message);
        if (o.last != qx::kReadOk) {
            o.message = message;
            return o;
        }
        o.structures.push_back({std::string(nb.view()), h.record});
    }
    return o;
}

// Diagnostics of the readers are captured while a test runs, so they do not clutter its output.
class QuietLog {
public:
    QuietLog() : saved_(qx::setLogCallback(&collect)) { lines().clear(); }
    ~QuietLog() { qx::setLogCallback(saved_); }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }

private:
    static void collect(const char* text) { lines().emplace_back(text); }
    qx::LogCallback saved_;
};

struct RefMolecule {
    std::string name;
    std::vector<std::array<double, 4>> atoms;  // Z x y z
    std::vector<std::array<int, 3>> bonds;     // first second order, atoms from 1
    std::vector<std::string> data;             // NAME=VALUE
};

inline std::vector<RefMolecule> readRef(const std::string& path) {
    std::ifstream in(path);
    std::vector<RefMolecule> mols;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("molecule ", 0) == 0) {
            mols.push_back({line.substr(9), {}, {}, {}});
        } else if (line.rfind("atoms ", 0) == 0) {
            const int n = std::stoi(line.substr(6));
            for (int i = 0; i < n && std::getline(in, line); ++i) {
                std::istringstream s(line);
                std::array<double, 4> a{};
                s >> a[0] >> a[1] >> a[2] >> a[3];
                mols.back().atoms.push_back(a);
            }
        } else if (line.rfind("bonds ", 0) == 0) {
            const int n = std::stoi(line.substr(6));
            for (int i = 0; i < n && std::getline(in, line); ++i) {
                std::istringstream s(line);
                std::array<int, 3> b{};
                s >> b[0] >> b[1] >> b[2];
                mols.back().bonds.push_back(b);
            }
        } else if (line.rfind("data ", 0) == 0) {
            mols.back().data.push_back(line.substr(5));
        }
    }
    return mols;
}

// The record holds the reference molecule's atoms (coordinates to the written precision) and
// bonds.
inline void expectSameMolecule(const qx::StructureRecord& r, const RefMolecule& ref, double tolerance) {
    ASSERT_EQ(r.atomCount(), static_cast<int>(ref.atoms.size())) << ref.name;
    for (std::size_t i = 0; i < ref.atoms.size(); ++i) {
        EXPECT_EQ(r.atomicNumbers[i], static_cast<int>(ref.atoms[i][0])) << ref.name << " atom " << i + 1;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(r.coordinates[i][static_cast<std::size_t>(c)], ref.atoms[i][static_cast<std::size_t>(c) + 1], tolerance)
                << ref.name << " atom " << i + 1;
        }
    }
    // Bonds as a set: a MacroModel file lists each bond from its lower-numbered atom, in atom order.
    std::vector<std::array<int, 3>> got, want;
    for (const qx::Bond& b : r.bonds) got.push_back({std::min(b.first, b.second) + 1, std::max(b.first, b.second) + 1, b.order});
    for (const auto& b : ref.bonds) want.push_back({std::min(b[0], b[1]), std::max(b[0], b[1]), b[2]});
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << ref.name;
}

}  // namespace qxtest
