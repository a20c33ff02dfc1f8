#pragma once
// Semi-empirical input files (types 11, extensions amsol and ampac): keyword lines, a title, a
// comment and a geometry in Cartesian or internal coordinates with optimisation flags, followed
// by optional "$$" sections. One structure per file.

#include <string>

#include "formats/read_context.hpp"

namespace qx {

// Charge and multiplicity come from the keywords; the other keywords go to the host keyword
// line behind " OPT" ("SOPT" for a 1SCF job). Never fails on content; -999 when the file has
// no first line, and for every call after the first.
int readAmsol(ReadContext& handle, NameBuffer& name, std::string& message);

}  // namespace qx
