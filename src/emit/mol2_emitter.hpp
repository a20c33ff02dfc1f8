#pragma once
// Tripos mol2 text of a structure: the MOLECULE, ATOM and BOND records, delivered in chunks
// that resume where the last one stopped. Charges and substructures are not written.

#include "emit/emit_text.hpp"

namespace qx {

EmitStatus emitMol2(const StructureRecord& record, EmitCursor& cursor, OutputBuffer& out, const NameBuffer& name);

}  // namespace qx
