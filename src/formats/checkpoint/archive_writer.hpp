#pragma once
// The archive a checkpoint becomes: a three-line head (fixed text, the title, the job line),
// GEOMETRY, then as far as the checkpoint supplies them BASIS, ENERGY, WAVEFUNC with its BETA
// part, MP2DENS, HESSIAN, PSEUDOPT, and GEOMETRY2 at full precision. Reals are 19-character
// fields ("%19.10le" with "e" turned into "D"), four to a line.

#include <span>

#include "formats/checkpoint/archive_output.hpp"
#include "formats/checkpoint/checkpoint_data.hpp"

namespace qx {

// Writes the archive of a scanned checkpoint. Changes data as it goes (coefficient columns,
// small values cleared, densities split). 0, or 1 / 4 when the switching map fails.
int writeArchive(CheckpointData& data, ArchiveOutput& out);

// Value block: the values as archive reals, a line end after every fourth one and after the
// last; no values give one empty line.
void writeValueBlock(ArchiveOutput& out, std::span<const double> values);

}  // namespace qx
