#include "text/input_stream.hpp"

#include <cstring>

#include "platform/platform.hpp"

namespace qx {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}

InputStream InputStream::fromText(std::string_view text) {
    InputStream in;
    in.memory_ = true;
    in.ended_ = true;
    in.buffer_.assign(text.begin(), text.end());
    in.end_ = in.buffer_.size();
    return in;
}

// The next bytes of the input: what the temporary file holds while it is read back, then the
// C stream's, which go to the temporary file as well while it lives.
std::size_t InputStream::readSource(char* to, std::size_t n) {
    if (replaying_) {
        const std::size_t got = std::fread(to, 1, n, spool_.get());
        if (got > 0) return got;
        replaying_ = false;
        if (!marked_) {
            closeSpool();
        } else if (!platform::seekFile(spool_.get(), spoolEnd_ - spoolStart_)) {
            spoolBroken_ = true;  // writing after reading needs a position set in between
        }
    }
    const std::size_t got = std::fread(to, 1, n, file_);
    if (spool_ && got > 0) {
        if (!spoolBroken_ && std::fwrite(to, 1, got, spool_.get()) != got) spoolBroken_ = true;
        spoolEnd_ += static_cast<std::int64_t>(got);
    }
    return got;
}

bool InputStream::refill() {
    if (memory_ || file_ == nullptr || ended_) {
        ended_ = true;
        return false;
    }
    std::size_t keep = 0;
    if (retaining_) {
        const auto from = static_cast<std::size_t>(mark_ - base_);
        keep = end_ - from;
        if (keep + kBufferSize > kRetainLimit && spill()) {
            keep = 0;
        } else {
            if (keep != 0) std::memmove(buffer_.data(), buffer_.data() + from, keep);  // an empty buffer has no data
            base_ += static_cast<std::int64_t>(from);
            end_ = keep;
        }
    }
    if (!retaining_) {
        base_ += static_cast<std::int64_t>(end_);
        end_ = 0;
        // What a long look-ahead kept goes once it has been read.
        if (buffer_.capacity() > 2 * kBufferSize) std::vector<char>().swap(buffer_);
    }
    if (buffer_.size() != keep + kBufferSize) buffer_.resize(keep + kBufferSize);
    pos_ = keep;
    end_ = keep + readSource(buffer_.data() + keep, kBufferSize);
    if (end_ == keep) {
        ended_ = true;
        return false;
    }
    return true;
}

// The bytes kept from the bookmark on leave memory for the temporary file. False when it cannot
// be made or written: they stay in memory.
bool InputStream::spill() {
    if (!spool_) {
        std::FILE* f = platform::anonymousTempFile();
        if (f == nullptr) return false;
        spool_.reset(f);
        const auto from = static_cast<std::size_t>(mark_ - base_);
        const std::size_t n = end_ - from;
        if (std::fwrite(buffer_.data() + from, 1, n, f) != n) {
            closeSpool();
            return false;
        }
        spoolStart_ = mark_;
        spoolEnd_ = base_ + static_cast<std::int64_t>(end_);
    }
    // A temporary file that exists already holds every byte from the bookmark on.
    retaining_ = false;
    return true;
}

void InputStream::closeSpool() noexcept {
    spool_.reset();
    replaying_ = false;
    spoolBroken_ = false;
}

void InputStream::mark() {
    marked_ = true;
    retaining_ = true;
    mark_ = tell();
}

bool InputStream::rewindToMark() {
    if (marked_ && mark_ >= base_ && mark_ <= base_ + static_cast<std::int64_t>(end_)) {
        pos_ = static_cast<std::size_t>(mark_ - base_);
        return true;
    }
    if (marked_ && spool_ && !spoolBroken_ && mark_ >= spoolStart_ && platform::seekFile(spool_.get(), mark_ - spoolStart_)) {
        replaying_ = true;
        base_ = mark_;
        pos_ = end_ = 0;
        ended_ = false;
        return true;
    }
    failed_ = true;
    ended_ = true;
    pos_ = end_;
    return false;
}

void InputStream::releaseMark() noexcept {
    marked_ = false;
    retaining_ = false;
    if (!replaying_) closeSpool();
}

bool InputStream::seek(std::int64_t offset) {
    if (offset < 0) return false;
    if (offset >= base_ && offset <= base_ + static_cast<std::int64_t>(end_)) {
        pos_ = static_cast<std::size_t>(offset - base_);
        if (pos_ < end_) ended_ = memory_;
        return true;
    }
    if (memory_ || file_ == nullptr) return false;
    if (!platform::seekFile(file_, offset)) return false;
    base_ = offset;
    pos_ = end_ = 0;
    ended_ = false;
    return true;
}

}  // namespace qx
