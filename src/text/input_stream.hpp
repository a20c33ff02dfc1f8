#pragma once
// Buffered byte input over a C stream or an in-memory text. Readers pull characters one at a
// time (the line reader needs one character of push-back after a carriage return); the buffer
// keeps that cheap without the C library's per-character locking.
//
// A reader that looks ahead and then goes back does so through a bookmark, never by seeking the
// C stream, so that a pipe reads as the file does. While a bookmark is held the buffer keeps
// everything read from it on, growing instead of being refilled in place, up to kRetainLimit
// bytes; a longer look-ahead moves the kept bytes, and those read after them until the
// bookmark goes, to an anonymous temporary file, which going back then reads first.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class InputStream {
public:
    static constexpr int kEnd = -1;
    // The most a bookmark keeps in memory.
    static constexpr std::size_t kRetainLimit = std::size_t{1} << 20;

    InputStream() = default;
    // Reads from file (not owned) from its current position on.
    explicit InputStream(std::FILE* file) : file_(file) {}
    // Reads from a copy of text (tests, and texts made in memory).
    static InputStream fromText(std::string_view text);

    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;
    InputStream(InputStream&&) noexcept = default;
    InputStream& operator=(InputStream&&) noexcept = default;


    int get() {
        if (pos_ == end_ && !refill()) return kEnd;
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    int peek() {
        if (pos_ == end_ && !refill()) return kEnd;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    // The characters buffered from the current position on (refilled when empty; empty at the
    // end of the input), and a step over n of them: for readers that scan in bulk.
    std::string_view buffered() {
        if (pos_ == end_ && !refill()) return {};
        return {buffer_.data() + pos_, end_ - pos_};
    }
    void advance(std::size_t n) noexcept { pos_ = n < end_ - pos_ ? pos_ + n : end_; }

    // Puts back the character just read by get(); only one step, as ungetc guarantees.
    void unget() noexcept {
        if (pos_ > 0) --pos_;
    }

    // Offset of the next character from where reading began, and a return to such an offset:
    // within the buffer, or by seeking the C stream, which a pipe cannot do (false). Not while
    // a bookmark is held; readers go back through one.
    [[nodiscard]] std::int64_t tell() const noexcept { return base_ + static_cast<std::int64_t>(pos_); }
    [[nodiscard]] bool seek(std::int64_t offset);

    // The bookmark: mark() sets it at the current position (one at a time: a second call moves
    // it), rewindToMark() goes back to it and keeps it, releaseMark() drops it and what it kept.
    // rewindToMark() fails only when no bookmark is held or the temporary file could not be
    // written or read back; the stream is then failed() and reads as ended.
    void mark();
    [[nodiscard]] bool rewindToMark();
    void releaseMark() noexcept;
    [[nodiscard]] bool failed() const noexcept { return failed_; }

    // True once get() has met the end of the input.
    [[nodiscard]] bool atEnd() const noexcept { return ended_ && pos_ == end_; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const noexcept { std::fclose(f); }
    };

    bool refill();
    std::size_t readSource(char* to, std::size_t n);
    bool spill();
    void closeSpool() noexcept;

    std::FILE* file_ = nullptr;
    bool memory_ = false;
    bool ended_ = false;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::int64_t base_ = 0;  // input offset of buffer_[0]
    bool failed_ = false;

    bool marked_ = false;
    bool retaining_ = false;  // the bytes from mark_ on are all in buffer_
    std::int64_t mark_ = 0;
    // The look-ahead moved out of memory: input bytes [spoolStart_, spoolEnd_), spoolEnd_ being
    // the offset of the next byte of file_. It lives while a bookmark is held or while it is
    // read back (replaying_).
    std::unique_ptr<std::FILE, FileCloser> spool_;
    std::int64_t spoolStart_ = 0;
    std::int64_t spoolEnd_ = 0;
    bool replaying_ = false;
    bool spoolBroken_ = false;  // a write to it failed: it cannot be read back
};

// A bookmark held for a scope, released however the scope ends.
class StreamMark {
public:
    explicit StreamMark(InputStream& in) : in_(in) { in_.mark(); }
    ~StreamMark() { in_.releaseMark(); }
    StreamMark(const StreamMark&) = delete;
    StreamMark& operator=(const StreamMark&) = delete;

    [[nodiscard]] bool rewind() { return in_.rewindToMark(); }

private:
    InputStream& in_;
};

}  // namespace qx
