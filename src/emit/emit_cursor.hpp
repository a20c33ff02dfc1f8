#pragma once
// Where an emitter stands in the text of one structure, kept between the calls that deliver it.

#include <vector>

namespace qx {

struct EmitCursor {
    int stage = 0;  // the emitter's own section number; 0 is its start
    int index = 0;  // position inside the section
    // Per-structure working data (bond counts per atom), reused for the next structure.
    std::vector<int> scratch;

    void reset() noexcept {
        stage = 0;
        index = 0;
        scratch.clear();
    }
};

// What an emitter says after a chunk: more text follows, or the structure's text is complete.
enum class EmitStatus { kMore, kDone };

}  // namespace qx
