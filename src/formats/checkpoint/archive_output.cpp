/*
 * Moves buffered text to the file, also collecting it in head_ until endHead() ends that.
 */
#include "formats/checkpoint/archive_output.hpp"

namespace qx {

bool ArchiveOutput::flush() {
    if (file_ == nullptr || buffer_.empty()) return !failed_;
    if (keepingHead_) head_.append(buffer_);
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
    written_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
    return !failed_;
}

void ArchiveOutput::endHead() {
    if (!keepingHead_) return;
    // flush() copies only what it drains, so text still buffered is added here.
    head_.append(buffer_);
    keepingHead_ = false;
}

}  // namespace qx
