#pragma once
// The format names qxext knows besides the table's own extensions: --format takes them, and a
// file whose extension is one of them is read as that format without --format. The table
// spells these formats' extensions otherwise (mol2_, sdf_), so the usual names need a word here,
// and so do other common spellings of the table's formats (mmcif, fch).

#include <array>
#include <string_view>

namespace qxext {

struct FormatAlias {
    std::string_view name;
    int type;  // the FormatType it names
};

inline constexpr std::array<FormatAlias, 7> kFormatAliases{{
    {"mol2", 2},
    {"sdf", 10},
    {"sd", 10},
    {"mol", 10},
    {"mmcif", 4},
    {"mcif", 4},
    {"fch", 13},
}};

// The type an alias names, or 0 for a name that is none. Names are matched as given: qxext
// lowers a file's extension before it asks.
constexpr int aliasedFormat(std::string_view name) {
    for (const FormatAlias& alias : kFormatAliases) {
        if (alias.name == name) return alias.type;
    }
    return 0;
}

}  // namespace qxext
