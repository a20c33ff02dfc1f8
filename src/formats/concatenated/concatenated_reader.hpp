#pragma once
// The host's concatenated files (type 9, cvipa): per molecule the host's own input text up to
// ENDINPUT, a property section up to ENDPROPARC and an archive up to ENDARCH whose GEOMETRY
// block holds the final coordinates in bohr. One structure per molecule: the input atoms and
// bonds with the archive's coordinates; with open option 1 the input geometry, the property
// section's ORIGINAL_COORDS (" [ORIG]") and the archive geometry (" [Archive]") separately.

#include <string>
#include <vector>

#include "formats/concatenated/property_parser.hpp"
#include "formats/read_context.hpp"
#include "structure/structure_record.hpp"

namespace qx {

// Where the reader stands and what it kept of the input section, which the property and archive
// sections need because they carry no atom list of their own. One for the whole module: it
// lives from load to unload and is not reset by opening or closing a file, so concatenated
// files are read one at a time and a file closed part-way leaves its place for the next one.
struct ConcatenatedState {
    enum Section : int { kExpectingInput = 0, kExpectingProperties = 1, kExpectingArchive = 2 };
    int section = kExpectingInput;
    std::string savedKeywords;  // at most 255 characters
    std::string savedTitle;     // at most 60 characters
    int savedAtomCount = 0;
    std::vector<int> savedAtomicNumbers;
    std::vector<Bond> savedBonds;
    PropertyList propertyList;  // the latest property section's entries
};

// The module's one state, for inspection by tests, and the hook that puts it back to its
// load-time state (expecting input, nothing saved).
const ConcatenatedState& concatenatedState() noexcept;
void resetConcatenatedState() noexcept;

// Reader of format type 9: one structure per call. 0 read, kNoMoreStructures at the end of the
// file, 2 when atom storage cannot be had (message "Couldn't allocate space for atom lists\n"
// or "Couldn't reallocate space for atom lists\n"; the section state is then unchanged).
int readConcatenated(ReadContext& handle, NameBuffer& name, std::string& message);

}  // namespace qx
