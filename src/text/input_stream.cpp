#include "text/input_stream.hpp"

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

bool InputStream::refill() {
    if (memory_ || file_ == nullptr || ended_) {
        ended_ = true;
        return false;
    }
    if (buffer_.size() != kBufferSize) buffer_.resize(kBufferSize);
    base_ += static_cast<std::int64_t>(end_);
    pos_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (end_ == 0) {
        ended_ = true;
        return false;
    }
    return true;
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
