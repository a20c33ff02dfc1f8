#pragma once
// MDL structure-data files (type 10), one molecule per call, in either connection-table version:
// V2000 (counts line, atom and bond blocks) and V3000 ("M  V30 " lines). The three header lines
// become notes and the data items name=value cell definitions.

#include <string>

#include "formats/read_context.hpp"

namespace qx {

// 0 a molecule read, -999 no further molecule, 2 storage not obtainable (with the storage
// message).
int readSdf(ReadContext& handle, NameBuffer& name, std::string& message);

}  // namespace qx
