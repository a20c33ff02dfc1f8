#include "formats/checkpoint/archive_output.hpp"

namespace qx {

bool ArchiveOutput::flush() {
    if (file_ == nullptr || buffer_.empty()) return !failed_;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
    written_ += buffer_.size();
    buffer_.clear();
    return !failed_;
}

}  // namespace qx
