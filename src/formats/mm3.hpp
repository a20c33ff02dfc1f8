#pragma once
// MM3/MM4 input (types 8: mmx, mm2, mm3, mm4): the fixed-column input of the molecular-mechanics
// programs. One call reads one job: title, option lines, control line, connectivity (chains
// and attached pairs), atoms two to a line, and the trailing blocks, most of which are skipped.
// The file gives single bonds only; the companion module QxMin turns them into multiple bonds.

#include <string>

#include "formats/read_context.hpp"

namespace qx {

// The atomic number of an MM3/MM4 atom type; 0 outside 1..209.
int mmTypeElement(int mmType) noexcept;

// Type 8. 0 a job read; -999 no line left; 2..7 an error with its text in message.
int readMmInput(ReadContext& handle, NameBuffer& name, std::string& message);

}  // namespace qx
