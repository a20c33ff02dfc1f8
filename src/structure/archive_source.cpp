/*
 * Serves a piece from either store, memory or file, after one shared step that clips the request
 * to the end.
 */
#include "structure/archive_source.hpp"

#include <cstdio>

#include "platform/platform.hpp"

namespace qx {

std::string_view ArchiveSource::read(std::int64_t offset, std::size_t n) const {
    const std::int64_t total = size();
    if (offset < 0 || offset >= total) return {};
    // Positive here, since offset is below total: with 10 bytes, offset 8 and n 5, n becomes 2.
    const auto left = static_cast<std::uint64_t>(total - offset);
    if (left < n) n = static_cast<std::size_t>(left);
    if (file_ == nullptr) return std::string_view(text_).substr(static_cast<std::size_t>(offset), n);
    window_.resize(n);
    if (!platform::seekFile(file_.get(), offset)) return {};
    const std::size_t got = std::fread(window_.data(), 1, n, file_.get());
    return std::string_view(window_.data(), got);
}

}  // namespace qx
