#pragma once
// Small formatted checkpoints made in the tests, in the Gaussian layout: a title, the job line
// in its three columns, and sections with the label in 40 columns, the type letter, and a value
// or "N=" with the count followed by the values five (reals) or six (integers) to a line.

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "structure/log.hpp"
#include "support/test_support.hpp"

namespace qxtest {

class Fchk {
public:
    explicit Fchk(std::string_view type = "SP", std::string_view method = "RHF", std::string_view basis = "STO-3G") {
        text_ = "test checkpoint\n";
        std::string job(type);
        job.resize(10, ' ');
        job += method;
        job.resize(40, ' ');
        job += basis;
        text_ += job + "\n";
    }

    Fchk& line(std::string_view raw) {
        text_ += raw;
        text_ += "\n";
        return *this;
    }
    Fchk& integer(std::string_view label, long long value) { return line(cat(label, "I     ", int12(value))); }
    Fchk& real(std::string_view label, double value) { return line(cat(label, "R     ", real22(value))); }
    Fchk& integers(std::string_view label, const std::vector<int>& values, long long count = -1) {
        line(cat(label, "I   N=", int12(count < 0 ? static_cast<long long>(values.size()) : count)));
        for (std::size_t k = 0; k < values.size(); k += 6) {
            std::string row;
            for (std::size_t j = k; j < values.size() && j < k + 6; ++j) row += int12(values[j]);
            line(row);
        }
        return *this;
    }
    Fchk& reals(std::string_view label, const std::vector<double>& values, long long count = -1) {
        line(cat(label, "R   N=", int12(count < 0 ? static_cast<long long>(values.size()) : count)));
        for (std::size_t k = 0; k < values.size(); k += 5) {
            std::string row;
            for (std::size_t j = k; j < values.size() && j < k + 5; ++j) row += real16(values[j]);
            line(row);
        }
        return *this;
    }

    // Two hydrogen atoms 1.4 bohr apart.
    Fchk& hydrogenMolecule() {
        integer("Number of atoms", 2);
        integer("Charge", 0);
        integer("Multiplicity", 1);
        integers("Atomic numbers", {1, 1});
        return reals("Current cartesian coordinates", {0, 0, 0, 0, 0, 1.4});
    }
    // One S shell of one primitive on each atom: two basis functions.
    Fchk& sBasis() {
        integer("Number of basis functions", 2);
        integers("Shell types", {0, 0});
        integers("Number of primitives per shell", {1, 1});
        integers("Shell to atom map", {1, 2});
        reals("Primitive exponents", {1.0, 1.0});
        return reals("Contraction coefficients", {1.0, 1.0});
    }

    [[nodiscard]] const std::string& text() const noexcept { return text_; }

private:
    static std::string cat(std::string_view label, std::string_view kind, std::string_view value) {
        std::string s(label);
        s.resize(43, ' ');
        s += kind;
        s += value;
        return s;
    }
    static std::string int12(long long value) {
        std::array<char, 64> buf{};
        std::snprintf(buf.data(), buf.size(), "%12lld", value);
        return buf.data();
    }
    static std::string real16(double value) {
        std::array<char, 64> buf{};
        std::snprintf(buf.data(), buf.size(), "%16.8E", value);
        return buf.data();
    }
    static std::string real22(double value) {
        std::array<char, 64> buf{};
        std::snprintf(buf.data(), buf.size(), "%22.15E", value);
        return buf.data();
    }
    std::string text_;
};

}  // namespace qxtest
