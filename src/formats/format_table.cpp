#include "formats/format_table.hpp"

namespace qx {

namespace {
int gRowCount = 0;  // counted on first use, kept for the module's life
}

int formatRowCount() noexcept {
    if (gRowCount < 1) {
        int n = 0;
        while (n < 99999 && n < static_cast<int>(kFormatTable.size()) && !kFormatTable[static_cast<std::size_t>(n)].extension.empty()) ++n;
        gRowCount = n;
    }
    return gRowCount;
}

std::string_view pathExtension(std::string_view path) noexcept {
    const std::size_t n = path.size();
    if (n < 3) return {};
    // The last dot at index 2 or later; without one, what follows the second character.
    std::size_t start = 2;
    for (std::size_t i = n - 1; i >= 2; --i) {
        if (path[i] == '.') {
            start = i + 1;
            break;
        }
    }
    const std::string_view ext = path.substr(start);
    if (ext.size() > 30) return {};
    if (ext.find_first_of("/:\\") != std::string_view::npos) return {};
    return ext;
}

int formatTypeOfPath(std::string_view path) noexcept {
    const std::string_view ext = pathExtension(path);
    if (ext.empty()) return 0;
    for (const FormatEntry& row : kFormatTable) {
        if (row.extension.empty()) break;
        if (ext == row.extension) return row.type;
    }
    return 0;
}

}  // namespace qx
