#pragma once
// The checkpoint's second line names the job: a job type in the first ten characters, the
// method in the next thirty and the basis set after that. The archive's job line wants them as
// fixed-width fields: method 8, basis 15, optimisation keyword 8, frequency keyword 4.

#include <string>
#include <string_view>

#include "formats/checkpoint/checkpoint_data.hpp"

namespace qx {

// Fills optField, freqField, methodField, basisName and basisField from the job line.
// 0; 1 when the line has no job type or no method (logged); 11 for a SCAN job (printed on
// standard output).
int classifyJobLine(CheckpointData& data, std::string_view jobLine);

// The pseudopotential family of a basis: 10 for the LANL and SHC/SEC families, 2 for CEP-*, -1
// for none. Case-sensitive, by the beginning of the text.
int pseudopotentialCode(std::string_view basisField) noexcept;

// Adds ";n" for excited state n > 0 to a method of at most five characters, then fills the field
// with blanks to 8 characters and cuts it there. An empty field or state 0 leaves it alone.
void finishMethodField(std::string& methodField, int excitedState);

}  // namespace qx
