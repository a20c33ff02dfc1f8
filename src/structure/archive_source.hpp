#pragma once
// The archive text a structure carries: held in memory, or in a file of its own that is read
// piece by piece, so that an archive far larger than any one piece never has to be in memory
// whole (a converted checkpoint's archive grows with the square of its basis).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/owned_file.hpp"

namespace qx {

class ArchiveSource {
public:
    ArchiveSource() = default;
    // The text itself, in memory.
    ArchiveSource(std::string text) : text_(std::move(text)) {}  // NOLINT: a text is a source
    ArchiveSource(const char* text) : text_(text) {}              // NOLINT
    // The first size bytes of file, which the source owns from now on (a copy of the source
    // shares it; the file is closed with the last of them).
    ArchiveSource(platform::OwnedFile file, std::int64_t size) : file_(std::move(file)), size_(size < 0 ? 0 : size) {}

    [[nodiscard]] std::int64_t size() const noexcept {
        return file_ != nullptr ? size_ : static_cast<std::int64_t>(text_.size());
    }
    [[nodiscard]] bool empty() const noexcept { return size() == 0; }

    // Up to n characters from offset on (fewer at the end of the text, or where the file cannot
    // be read); valid until the next call.
    [[nodiscard]] std::string_view read(std::int64_t offset, std::size_t n) const;

private:
    std::string text_;
    std::shared_ptr<std::FILE> file_;
    std::int64_t size_ = 0;
    mutable std::string window_;  // the piece last read from the file
};

}  // namespace qx
