#pragma once
// What the first bytes of a file say before any reader looks at it: a UTF-8 byte-order mark,
// which every reader passes over, or the signature of a compressed or archived file, which no
// reader can read.

#include <string_view>

#include "text/input_stream.hpp"

namespace qx {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Steps over a byte-order mark at the start of the input: no reader sees it.
inline void passOverByteOrderMark(InputStream& in) {
    if (in.tell() == 0 && in.buffered().starts_with(kUtf8ByteOrderMark)) in.advance(kUtf8ByteOrderMark.size());
}

// The name of the compression whose signature begins head ("gzip", "bzip2", "xz", "zstd",
// "zip"), or an empty view.
constexpr std::string_view compressionOf(std::string_view head) noexcept {
    struct Signature {
        std::string_view magic;
        std::string_view name;
    };
    constexpr Signature kSignatures[] = {
        {std::string_view("\x1F\x8B", 2), "gzip"},
        {"BZh", "bzip2"},
        {std::string_view("\xFD" "7zXZ\0", 6), "xz"},
        {std::string_view("\x28\xB5\x2F\xFD", 4), "zstd"},
        {std::string_view("PK\x03\x04", 4), "zip"},
    };
    for (const Signature& s : kSignatures) {
        if (head.starts_with(s.magic)) return s.name;
    }
    return {};
}

}  // namespace qx
