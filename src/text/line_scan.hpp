#pragma once
// Small scanning helpers of the host-file readers: raw lines with their line ends, and the
// "%lf %lf ..." / "%d %d ..." runs that the property, concatenated and archive sections use.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/input_stream.hpp"
#include "text/numbers.hpp"

namespace qx::hostfile {

// One raw line of at most size - 1 characters, line end kept as the file has it ("\r\n" stays):
// a longer line arrives in pieces. False at the end of the input when nothing was read.
inline bool readRawLine(std::string& line, int size, InputStream& in) {
    line.clear();
    const std::size_t limit = size > 1 ? static_cast<std::size_t>(size - 1) : 1;
    while (line.size() < limit) {
        const int c = in.get();
        if (c == InputStream::kEnd) break;
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line.empty();
}

constexpr bool startsWith(std::string_view text, std::string_view prefix) noexcept {
    return text.substr(0, prefix.size()) == prefix;
}

// Scans up to max numbers the way a run of "%lf" conversions does: each skips white space and
// takes the longest number there; the first text that is not a number ends the run. Calls
// store(value) for each; returns how many were read. position (when given) receives the offset
// after the last number read.
template <class Store>
int scanDoubles(std::string_view text, int max, Store&& store, std::size_t* position = nullptr) {
    std::size_t p = 0;
    int n = 0;
    while (n < max) {
        const Parsed<double> v = parseDoublePrefix(text.substr(p));
        if (!v.ok()) break;
        p += v.used;
        ++n;
        store(v.value);
    }
    if (position != nullptr) *position = p;
    return n;
}

inline int countDoubles(std::string_view text, int max) {
    return scanDoubles(text, max, [](double) {});
}

// The same for "%d": decimal integers with an optional sign, saturated to int.
template <class Store>
int scanInts(std::string_view text, int max, Store&& store, std::size_t* position = nullptr) {
    std::size_t p = 0;
    int n = 0;
    while (n < max) {
        const Parsed<long long> v = parseIntegerPrefix(text.substr(p));
        if (!v.ok()) break;
        p += v.used;
        ++n;
        store(v.value > 2147483647LL ? 2147483647 : (v.value < -2147483648LL ? -2147483647 - 1 : static_cast<int>(v.value)));
    }
    if (position != nullptr) *position = p;
    return n;
}

inline int countInts(std::string_view text, int max) {
    return scanInts(text, max, [](int) {});
}

}  // namespace qx::hostfile
