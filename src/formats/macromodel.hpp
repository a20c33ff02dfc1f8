#pragma once
// MacroModel multi-structure files (type 3), one structure per call: a header line with the
// atom count and the name, then one line per atom with its connections, coordinates and name.

#include <string>
#include <string_view>

#include "formats/read_context.hpp"

namespace qx {

// The element of a MacroModel atom type number (0 for dummies and types without one).
int macroModelTypeElement(long long type) noexcept;

// 0 a structure read, -999 no header line left, -1 the file ends inside the atom lines, 2
// storage not obtainable.
int readMacroModel(ReadContext& handle, NameBuffer& name, std::string& message);

}  // namespace qx
