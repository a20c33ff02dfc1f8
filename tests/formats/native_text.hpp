#pragma once
// End-to-end helpers of the reader tests: run the qxext CLI on a file, split its native text
// into structures, and read reference geometries written as xyz by the fixture maker.

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "text/numbers.hpp"
#include "text/strings.hpp"
#include "support/test_support.hpp"

namespace qxtest {

struct NativeStructure {
    std::string keywords;  // the keyword line without its leading blank
    std::string title;
    int charge = 0;
    int multiplicity = 0;
    std::vector<int> atomicNumbers;
    std::vector<std::array<double, 3>> coordinates;
    std::string comments;  // the lines between BEGINCOMMENTS and ENDCOMMENTS
};

using CliRun = CommandRun;

// build/bin/qxext convert FILE; standard error is dropped.
inline CliRun runConvert(const std::string& path) {
    return runCommand(shellWord(QX_CLI_PATH) + " convert " + shellWord(path) + " 2>" + nullDevice());
}

inline std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t b = 0;
    while (b < text.size()) {
        const std::size_t e = text.find('\n', b);
        const std::size_t end = e == std::string_view::npos ? text.size() : e;
        lines.emplace_back(text.substr(b, end - b));
        b = end + 1;
    }
    return lines;
}

// The structures of a native text: keyword line, title, charge line, atoms up to ENDCART, and
// the notes; a structure ends at its ENDCOMMENTS (the readers tested here always write notes).
inline std::vector<NativeStructure> parseNative(std::string_view text) {
    std::vector<NativeStructure> out;
    const auto lines = splitLines(text);
    std::size_t i = 0;
    while (i + 2 < lines.size()) {
        NativeStructure s;
        s.keywords = lines[i].empty() ? lines[i] : lines[i].substr(1);
        s.title = lines[i + 1];
        const auto cm = qx::splitWords<2>(lines[i + 2]);
        s.charge = qx::parseInt(cm[0]);
        s.multiplicity = qx::parseInt(cm[1]);
        i += 3;
        for (; i < lines.size() && lines[i] != "ENDCART"; ++i) {
            const auto w = qx::splitWords<4>(lines[i]);
            s.atomicNumbers.push_back(qx::parseInt(w[0]));
            s.coordinates.push_back({qx::parseDouble(w[1]), qx::parseDouble(w[2]), qx::parseDouble(w[3])});
        }
        for (; i < lines.size(); ++i) {
            if (lines[i] == "BEGINCOMMENTS") {
                for (++i; i < lines.size() && lines[i] != "ENDCOMMENTS"; ++i) s.comments += lines[i] + "\n";
                ++i;
                break;
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

struct ReferenceGeometry {
    std::vector<int> atomicNumbers;
    std::vector<std::array<double, 3>> coordinates;
};

// An xyz file of one molecule: count, comment, symbol x y z per atom.
inline ReferenceGeometry readReferenceXyz(const std::string& path) {
    ReferenceGeometry g;
    const auto lines = splitLines(readFile(path));
    const int n = lines.empty() ? 0 : qx::parseInt(lines[0]);
    for (int a = 0; a < n && static_cast<std::size_t>(a) + 2 < lines.size(); ++a) {
        const auto w = qx::splitWords<4>(lines[static_cast<std::size_t>(a) + 2]);
        g.atomicNumbers.push_back(qx::elementNumber(w[0]));
        g.coordinates.push_back({qx::parseDouble(w[1]), qx::parseDouble(w[2]), qx::parseDouble(w[3])});
    }
    return g;
}

inline double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The largest difference of any interatomic distance: geometries equal up to a rigid motion
// (internal coordinates place the molecule in their own frame) give nearly 0.
inline double largestDistanceDifference(const std::vector<std::array<double, 3>>& a,
                                        const std::vector<std::array<double, 3>>& b) {
    double worst = a.size() == b.size() ? 0.0 : 1e9;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        for (std::size_t j = i + 1; j < a.size() && j < b.size(); ++j) {
            worst = std::fmax(worst, std::fabs(distance(a[i], a[j]) - distance(b[i], b[j])));
        }
    }
    return worst;
}

inline double largestCoordinateDifference(const std::vector<std::array<double, 3>>& a,
                                          const std::vector<std::array<double, 3>>& b) {
    double worst = a.size() == b.size() ? 0.0 : 1e9;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::fmax(worst, distance(a[i], b[i]));
    return worst;
}

}  // namespace qxtest
