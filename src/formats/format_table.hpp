#pragma once
// The fixed, ordered table of file-name extensions the module reads, and the lookups over it.

#include <array>
#include <cstdint>
#include <string_view>

namespace qx {

struct FormatEntry {
    char extension[16];     // without its dot, compared exactly
    std::int32_t type;      // the FormatType served (1..13)
    char description[128];  // may be empty
};

// 20 rows and the closing row with an empty extension.
inline constexpr int kFormatRows = 20;
extern const std::array<FormatEntry, kFormatRows + 1> kFormatTable;

// The description of the first row of the type that has one, else "XXX file format".
std::string_view formatDescription(int type) noexcept;

// The extension of a path by the host's rule, or an empty view when it has none.
std::string_view pathExtension(std::string_view path) noexcept;

// The type of the first row whose extension equals the path's, or 0.
int formatTypeOfPath(std::string_view path) noexcept;

// The number of rows before the closing row, counted once.
int formatRowCount() noexcept;

}  // namespace qx
