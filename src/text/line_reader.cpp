/*
 * Builds a line from runs of the stream's buffer, each ending at a stop byte, the limit or the end
 * of the buffered bytes. The view functions point into that buffer when they can and otherwise
 * have the line copied into the caller's storage. Both leave the stream just after what they
 * returned.
 */
#include "text/line_reader.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/byte_scan.hpp"

namespace qx {

namespace {

using detail::firstStop;
using detail::kStopBytes;
using detail::StopBytes;

// With keepsEnd a final "\n" stays and the blanks before it go: "ab \t\n" becomes "ab\n".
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
        // Tested before looking for a line end: under limit 254, a line of exactly 254 characters
        // comes as a piece without "\n", and the next call gives "\n" alone.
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
        // A cut line may run past room: of 300 characters under limit 254, 254 are appended but
        // all 300 are stepped over.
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
            // This may refill the buffer, so chunk must not be used afterwards.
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
    // A last line that the input leaves unterminated gets its "\n" here too.
    if (whole && policy.ends == LineEnds::normalise) line.push_back('\n');
    return true;
}

bool readLineViewCopied(InputStream& in, std::string_view& line, std::string& storage, const LinePolicy& policy,
                        bool* metEnd) {
    const bool read = readLine(in, storage, policy, metEnd);
    // Set after the read, since filling storage can move its characters.
    line = storage;
    return read;
}

bool readLineView(InputStream& in, std::string_view& line, std::string& storage, const LinePolicy& policy, bool* metEnd) {
    return readLineViewInline(in, line, storage, policy, metEnd);
}

}  // namespace qx
