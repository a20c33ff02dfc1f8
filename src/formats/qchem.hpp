#pragma once
// Q-Chem input files (type 5, extension in): one structure per job, jobs separated by lines
// beginning "@@@". A job's $molecule block gives charge, multiplicity and geometry (Cartesian,
// Z-matrix with variables, or READ: the geometry of the $molecule block read before it), $rem
// gives the host keywords, $xc_functional an XCFUNC keyword and $comment the notes.

#include <string>

#include "formats/read_context.hpp"

namespace qx {

// 0 a job read, -999 no further job, -1 with the text in message on a failure.
//
// The geometry that READ reuses is kept module-wide, not per file: a READ in the first job of
// a file takes the last geometry of the file read before it.
int readQchemInput(ReadContext& handle, NameBuffer& name, std::string& message);

// Forgets the kept geometry, as after loading the module (for tests).
void resetQchemMemory();

}  // namespace qx
