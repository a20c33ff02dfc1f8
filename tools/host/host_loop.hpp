#pragma once
// The host's read loop over one open handle: GenericRead is called until the end of the file,
// and what each call answers is reported to the caller.
//
// Answers of GenericRead, and what the loop makes of them:
//   n > 0  a chunk of n bytes of the current structure's text (a structure begins with its
//          first chunk);
//   0      inside a structure, the structure is complete. Outside one, the end of the file is
//          reached at the third 0 in a row (a structure completed by a call without text
//          answers a second 0 before the next one begins), or at once when no structure has
//          begun yet;
//   -1     the current structure failed, with its message in the output buffer; the loop goes
//          on with the next structure, and gives up after kMaxFailuresInARow failures in a row
//          (a reader that fails without moving on would fail for ever).
//
// The loop depends on nothing but the export's signature: it takes the read function (the
// plug-in's GenericRead, or any callable taking the same arguments) and the handle it opened.

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

namespace qxhost {

inline constexpr int kMaxFailuresInARow = 20;

// When the loop stops. The default is qxext's lenient reading; kStrictHost is the host itself,
// for which a 0 where a structure would begin ends the file, and so does a failure.
struct Rules {
    int zerosEndingFile = 3;                      // 0s in a row outside a structure
    int failuresEndingFile = kMaxFailuresInARow;  // failures in a row
};
inline constexpr Rules kStrictHost{1, 1};

// The buffers handed to one GenericRead call.
struct Buffers {
    char* out = nullptr;
    int outSize = 0;
    char* name = nullptr;
    int nameLen = 0;
};

// What the loop reports as it reads; an empty function is not called. Structures are numbered
// from 1 in the order they begin, failed ones included, as the plug-in counts them.
struct Events {
    // A chunk of the current structure's text.
    std::function<void(std::string_view chunk)> chunk;
    // The 0 that completes a structure, with the text of the name buffer.
    std::function<void(int structure, std::string_view name)> structureEnd;
    // A failed structure, with the message in the output buffer.
    std::function<void(int structure, std::string_view message)> failure;
};

enum class End {
    Reading,    // not ended yet
    EndOfFile,  // the plug-in has no more structures
    GaveUp,     // kMaxFailuresInARow failures in a row
    CallBound,  // the loop's bound on the number of calls was reached
};

// The C string in a buffer of size bytes, never read past its end.
inline std::string_view textIn(const char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return {};
    return {buffer, static_cast<std::size_t>(std::find(buffer, buffer + size, '\0') - buffer)};
}

// Read: callable as int(Handle, char* out, int outSize, char* name, int nameLen).
template <class Read, class Handle>
class ReadLoop {
public:
    // Asked for the buffers before every call, for a host whose buffers change between calls.
    using BufferSource = std::function<Buffers()>;

    // maxCalls > 0 bounds the number of calls (a safety net against a plug-in that never ends).
    ReadLoop(Read read, Handle handle, BufferSource buffers, Events events, long maxCalls = 0)
        : read_(std::move(read)),
          handle_(handle),
          buffers_(std::move(buffers)),
          events_(std::move(events)),
          maxCalls_(maxCalls) {}

    // The same buffers for every call.
    ReadLoop(Read read, Handle handle, Buffers buffers, Events events, long maxCalls = 0)
        : ReadLoop(std::move(read), handle, BufferSource([buffers] { return buffers; }), std::move(events),
                   maxCalls) {}

    void setRules(Rules rules) noexcept { rules_ = rules; }

    // One call to the read function, unless the loop has ended; false once it has.
    bool step() {
        if (end_ != End::Reading) return false;
        const Buffers b = buffers_();
        ++calls_;
        const int n = read_(handle_, b.out, b.outSize, b.name, b.nameLen);
        if (n > 0) {
            chunk(b, n);
        } else if (n == 0) {
            zero(b);
        } else {
            failure(b);
        }
        if (end_ == End::Reading && maxCalls_ > 0 && calls_ >= maxCalls_) end_ = End::CallBound;
        return end_ == End::Reading;
    }

    // Calls until the loop ends; how it ended.
    End run() {
        while (step()) {
        }
        return end_;
    }

    [[nodiscard]] End end() const noexcept { return end_; }
    [[nodiscard]] long calls() const noexcept { return calls_; }
    [[nodiscard]] int structures() const noexcept { return structure_; }
    [[nodiscard]] int failuresInARow() const noexcept { return failuresInARow_; }

private:
    void chunk(const Buffers& b, int n) {
        if (!inStructure_) ++structure_;
        inStructure_ = true;
        zeros_ = 0;
        failuresInARow_ = 0;
        // A chunk is shorter than its buffer; the view never reaches past the buffer's end.
        const int length = std::min(n, std::max(b.outSize, 0));
        if (events_.chunk && b.out != nullptr) events_.chunk(std::string_view(b.out, static_cast<std::size_t>(length)));
    }

    void zero(const Buffers& b) {
        if (inStructure_) {
            inStructure_ = false;
            zeros_ = 1;
            if (events_.structureEnd) events_.structureEnd(structure_, textIn(b.name, b.nameLen));
            return;
        }
        if (++zeros_ >= rules_.zerosEndingFile || structure_ == 0) end_ = End::EndOfFile;
    }

    void failure(const Buffers& b) {
        if (!inStructure_) ++structure_;
        inStructure_ = false;
        zeros_ = 0;
        ++failuresInARow_;
        if (events_.failure) events_.failure(structure_, textIn(b.out, b.outSize));
        if (failuresInARow_ >= rules_.failuresEndingFile) end_ = End::GaveUp;
    }

    Read read_;
    Handle handle_;
    BufferSource buffers_;
    Events events_;
    long maxCalls_;
    Rules rules_;
    End end_ = End::Reading;
    long calls_ = 0;
    int structure_ = 0;  // structures begun
    bool inStructure_ = false;
    int zeros_ = 0;  // zeros in a row outside a structure
    int failuresInARow_ = 0;
};

}  // namespace qxhost
