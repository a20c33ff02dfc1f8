#include "text/line_reader.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/byte_scan.hpp"

namespace qx {

namespace {

// The bytes that stop the bulk copy of a line: its line ends, and NUL where it reads as a blank.
// All of them are below 0x0E, which the word-wise scan relies on.
struct StopBytes {
    std::array<bool, 256> stops{};
    constexpr StopBytes(bool keepEnds, bool nulBlank) {
        add('\n');
        if (!keepEnds) {
            add('\r');
            add('\f');
        }
        if (nulBlank) add('\0');
    }
    constexpr void add(char c) {
        if (static_cast<unsigned char>(c) >= 0x0E) throw "a stop byte below 0x0E";  // not constant: no build
        stops[static_cast<unsigned char>(c)] = true;
    }
    [[nodiscard]] constexpr bool operator()(char c) const noexcept { return stops[static_cast<unsigned char>(c)]; }
};

// The index of the first stop byte of p[0, n), or n. Eight bytes at a time: every stop byte is
// below 0x0E, so one test a word finds the first byte below 0x0E, which is a stop byte or, as a
// tab is, one to step over.
std::size_t firstStop(const char* p, std::size_t n, const StopBytes& stops) noexcept {
    return byte_scan::find(p, 0, n, [](std::uint64_t w) { return byte_scan::below(w, 0x0E); }, stops);
}

constexpr StopBytes kStopBytes[2][2] = {{StopBytes(false, false), StopBytes(false, true)},
                                        {StopBytes(true, false), StopBytes(true, true)}};

void stripTrailingBlanks(std::string& line, bool keepsEnd) {
    std::size_t end = line.size();
    if (keepsEnd && end > 0 && line[end - 1] == '\n') --end;
    std::size_t b = end;
    while (b > 0 && (line[b - 1] == ' ' || line[b - 1] == '\t')) --b;
    if (b != end) line.erase(b, end - b);
}

}  // namespace

bool readLine(InputStream& in, std::string& line, const LinePolicy& policy, bool* metEnd) {
    line.clear();
    const bool split = policy.longLines == LongLines::split;
    const bool keepEnds = policy.ends == LineEnds::keep;
    const bool nulBlank = policy.nul == NulBytes::blank;
    const StopBytes& stops = kStopBytes[keepEnds ? 1 : 0][nulBlank ? 1 : 0];
    const std::size_t limit = policy.limit;
    bool readAny = false;
    bool ended = false;
    bool whole = true;  // false for a piece of a longer line
    for (;;) {
        if (split && readAny && line.size() >= limit) {
            whole = false;
            break;
        }
        const std::string_view chunk = in.buffered();
        if (chunk.empty()) {
            ended = true;
            break;
        }
        readAny = true;
        // Copy up to a stop byte, the end of the buffer or (for pieces) the limit, in bulk; past
        // the limit a cut line only looks for its line end.
        const std::size_t room = line.size() < limit ? limit - line.size() : 0;
        const std::size_t n = split && chunk.size() > room ? room : chunk.size();
        const std::size_t i = firstStop(chunk.data(), n, stops);
        line.append(chunk.data(), i < room ? i : room);
        in.advance(i);
        if (i == n) continue;
        const char c = chunk[i];
        in.advance(1);
        if (c == '\0') {
            if (line.size() < limit) line.push_back(' ');
            continue;
        }
        if (keepEnds) {
            line.push_back(c);
        } else if (c == '\r') {
            const int next = in.get();
            if (next == InputStream::kEnd) {
                ended = true;
            } else if (next != '\n') {
                in.unget();
            }
        }
        break;
    }
    if (metEnd != nullptr) *metEnd = ended;
    if (!readAny) return false;
    if (policy.trailing == TrailingSpace::strip) stripTrailingBlanks(line, keepEnds);
    if (whole && policy.ends == LineEnds::normalise) line.push_back('\n');
    return true;
}

bool readLineView(InputStream& in, std::string_view& line, std::string& storage, const LinePolicy& policy, bool* metEnd) {
    if (policy.trailing == TrailingSpace::keep) {
        const std::string_view chunk = in.buffered();
        const bool keepEnds = policy.ends == LineEnds::keep;
        const StopBytes& stops = kStopBytes[keepEnds ? 1 : 0][policy.nul == NulBytes::blank ? 1 : 0];
        // A line of fewer than limit characters and its line feed.
        const std::size_t n = chunk.size() < policy.limit ? chunk.size() : policy.limit;
        const std::size_t i = firstStop(chunk.data(), n, stops);
        if (i < n && chunk[i] == '\n') {
            // The line holds its line feed unless the policy strips it.
            line = chunk.substr(0, policy.ends == LineEnds::strip ? i : i + 1);
            in.advance(i + 1);
            if (metEnd != nullptr) *metEnd = false;
            return true;
        }
    }
    const bool read = readLine(in, storage, policy, metEnd);
    line = storage;
    return read;
}

}  // namespace qx
