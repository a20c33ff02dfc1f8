#pragma once
// The host's archive with coordinates in bohr: three header lines (the third is the job line
// with keywords, charge and multiplicity in fixed columns), then records; a GEOMETRY block
// holds one atom per line (atom field, x, y, z in bohr). An archive holds one structure.

#include <string>
#include <string_view>

#include "formats/read_context.hpp"
#include "text/input_stream.hpp"

namespace qx {

// Angstrom per bohr, the one conversion factor of the archive readers.
constexpr double kAngstromPerBohr = 0.529177249;

// Reads one archive from in into record: keywords (appended), charge, multiplicity, the note
// " from CVARCHIVE file: (units in Bohr)\n" and the atoms of every GEOMETRY block (not
// GEOMETRY2), converted to angstrom. Reads to the end of the input.
// echoBuffer, when given, is emptied and receives every line read, line ends included (a first
// line beginning with ":" gets one blank before it). An archive never fails on its content.
// Returns 0 for a structure (even one without atoms), kNoMoreStructures when the first three
// lines cannot be read.
int readArchive(InputStream& in, StructureRecord& record, std::string* echoBuffer);

// The reader of format type 12 (cvarc, cvarchive_, cvprevarc_): readArchive on the handle's
// stream, without an echo.
int readArchiveFile(ReadContext& handle, NameBuffer& name, std::string& message);

// The core method name of a job line's method token: upper-cased, up to its first blank, at
// most 31 characters; a two-character selector "x:" and a reference prefix ("RO", else "R" or
// "U") skipped; up to the first blank, "(" or ";". "RB3LYP" gives "B3LYP", "rhf" gives "HF".
std::string parseMethodToken(std::string_view token);

// The decimal integer that columns first..last (1-based, inclusive) of line begin with, as atoi
// reads it; 0 when those columns are blank or lie beyond the line's end.
int readColumnInt(std::string_view line, int first, int last) noexcept;

}  // namespace qx
