#pragma once
// The one line reader of all the text readers. What a line is differs between formats (whether a
// long line comes in pieces or is cut, whether CR and FF end a line, what becomes of NUL bytes),
// so each reader names its rule once, as a LinePolicy at its top, and reads every line through
// readLine or a LineReader with it. A line is read in one pass over the stream's buffer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/byte_scan.hpp"
#include "text/input_stream.hpp"

namespace qx {

// What becomes of a line longer than the policy's limit.
enum class LongLines : std::uint8_t {
    split,  // it comes in pieces of limit characters: a piece without line end, then the rest
    cut,    // its first limit characters are the line; the rest up to its line end is skipped
};

// Which bytes end a line and what the line holds of them.
enum class LineEnds : std::uint8_t {
    normalise,  // LF, CR, CRLF and FF end a line; the line holds one "\n" (a piece cut short none)
    strip,      // the same line ends; the line holds none
    keep,       // only LF ends a line; the line holds its bytes as the input has them ("\r\n" stays)
};

enum class NulBytes : std::uint8_t {
    keep,
    blank,  // read as ' ', so that no text made of the line ends early as a C string
};

enum class TrailingSpace : std::uint8_t {
    keep,
    strip,  // blanks and tabs before the line end are dropped
};

struct LinePolicy {
    // Characters kept of one line: the length of a piece, or of a cut line. A line end the line
    // keeps counts; the "\n" of a normalised line does not.
    std::size_t limit = 254;
    LongLines longLines = LongLines::split;
    LineEnds ends = LineEnds::normalise;
    NulBytes nul = NulBytes::keep;
    TrailingSpace trailing = TrailingSpace::keep;

    // The same rule with another limit.
    [[nodiscard]] constexpr LinePolicy withLimit(std::size_t n) const noexcept {
        LinePolicy p = *this;
        p.limit = n;
        return p;
    }
};

// The rules the readers use. Each holds the limit of its most common line buffer.
//
// Pieces of 254 characters ending in one "\n" (a 256-byte line buffer): line-oriented readers
// that must see every character of a long line.
inline constexpr LinePolicy kInputPieces{254, LongLines::split, LineEnds::normalise};
// 254 characters and "\n", the rest of a long line skipped so that its tail never turns into the
// next line (a cut keyword line must not become the title); NUL reads as a blank.
inline constexpr LinePolicy kCutLines{254, LongLines::cut, LineEnds::normalise, NulBytes::blank};
// A physical line without its line end, at most 4096 characters kept.
inline constexpr LinePolicy kWholeLines{4096, LongLines::cut, LineEnds::strip};
// Pieces of 255 bytes as the input holds them, line end included: host files whose line ends
// are copied through untouched.
inline constexpr LinePolicy kRawPieces{255, LongLines::split, LineEnds::keep};

// Reads one line under policy. False at the end of the input when no character was read (line
// is then empty). metEnd, when given, tells whether this read met the end of the input: a last
// line without its line end meets it, a last line with it does not.
bool readLine(InputStream& in, std::string& line, const LinePolicy& policy, bool* metEnd = nullptr);

// readLine that gives the line as a view: straight into the stream's buffer when the whole
// line lies there, ends in a line feed and is shorter than the limit (and the policy strips no
// trailing blanks), so that it is not copied; otherwise read into storage by readLine. The view
// holds what readLine would give (a stripped line end included: the line may be empty), and
// lasts until the next read of the stream or of storage.
bool readLineView(InputStream& in, std::string_view& line, std::string& storage, const LinePolicy& policy,
                  bool* metEnd = nullptr);

namespace detail {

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

inline constexpr StopBytes kStopBytes[2][2] = {{StopBytes(false, false), StopBytes(false, true)},
                                               {StopBytes(true, false), StopBytes(true, true)}};

// The index of the first stop byte of p[0, n), or n. Eight bytes at a time: every stop byte is
// below 0x0E, so one test a word finds the first byte below 0x0E, which is a stop byte or, as a
// tab is, one to step over.
inline std::size_t firstStop(const char* p, std::size_t n, const StopBytes& stops) noexcept {
    return byte_scan::find(p, 0, n, [](std::uint64_t w) { return byte_scan::below(w, 0x0E); }, stops);
}

}  // namespace detail

// readLineView's road for a line the buffer does not hold whole: read into storage.
bool readLineViewCopied(InputStream& in, std::string_view& line, std::string& storage, const LinePolicy& policy,
                        bool* metEnd);

// readLineView, in line where a reader reads most of its lines (the policy, a constant there,
// then costs nothing to look at).
[[gnu::always_inline]] inline bool readLineViewInline(InputStream& in, std::string_view& line, std::string& storage,
                                                      const LinePolicy& policy, bool* metEnd = nullptr) {
    if (policy.trailing == TrailingSpace::keep) {
        const std::string_view chunk = in.buffered();
        const bool keepEnds = policy.ends == LineEnds::keep;
        const detail::StopBytes& stops = detail::kStopBytes[keepEnds ? 1 : 0][policy.nul == NulBytes::blank ? 1 : 0];
        // A line of fewer than limit characters and its line feed.
        const std::size_t n = chunk.size() < policy.limit ? chunk.size() : policy.limit;
        const std::size_t i = detail::firstStop(chunk.data(), n, stops);
        if (i < n && chunk[i] == '\n') {
            // The line holds its line feed unless the policy strips it.
            line = chunk.substr(0, policy.ends == LineEnds::strip ? i : i + 1);
            in.advance(i + 1);
            if (metEnd != nullptr) *metEnd = false;
            return true;
        }
    }
    return readLineViewCopied(in, line, storage, policy, metEnd);
}

// A stream read line by line under one policy, counting the lines it gave for diagnostics.
class LineReader {
public:
    // counted: lines of the same text read before this reader took over.
    LineReader(InputStream& in, const LinePolicy& policy, long long counted = 0) noexcept
        : in_(in), policy_(policy), number_(counted) {}

    bool next(std::string& line) { return next(line, policy_); }
    // One line under another policy, counted with the rest (a first line with a rule of its own).
    bool next(std::string& line, const LinePolicy& policy) {
        if (!readLine(in_, line, policy, &metEnd_)) return false;
        ++number_;
        return true;
    }

    // Lines read so far (the last one's number).
    [[nodiscard]] long long number() const noexcept { return number_; }
    // Whether the last read met the end of the input.
    [[nodiscard]] bool metEnd() const noexcept { return metEnd_; }
    [[nodiscard]] InputStream& stream() noexcept { return in_; }

private:
    InputStream& in_;
    LinePolicy policy_;
    long long number_ = 0;
    bool metEnd_ = false;
};

}  // namespace qx
