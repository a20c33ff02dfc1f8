#pragma once
// The rows of one section of an emitter's text (the atom rows, the label rows) as last written,
// kept with what they were written from. A structure whose atoms carry the stamp of the atoms
// the rows were written from (StructureRecord::atomsStamp: a q-chem READ job repeats the kept
// geometry) gets them copied instead of formatted again.
//
// The rows are kept on the second structure in a row with the same atoms, not on the first, so
// that a stamp that never comes back costs nothing; the text holds one structure's rows,
// whatever the number of structures. Records without a stamp are written as always.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "structure/structure_record.hpp"

namespace qx {

struct OutputBuffer;

// What a section's rows are written from besides the stamped atoms and their number.
enum RowInputs : unsigned {
    kRowAtoms = 0,       // atomicNumbers, coordinates and atomLabels only
    kRowProperties = 1,  // formalCharges, isotopes and radicals too
};

// The forms of rows a memo tells apart (the variant of RowMemo::begin): every emitter's own, so
// that no rows of one form are ever copied for another.
enum RowForm : int {
    kNativeAtomRows = 1,
    kNativeLabelRows = 2,
    kMol2AtomRows = 3,
    kSdfV2000AtomRows = 4,
    kSdfV3000AtomRows = 5,
};

class RowMemo {
public:
    // At the first row of a section whose rows are written from the atoms of r and inputs
    // (variant, a RowForm, tells the forms of rows apart, such as V2000 and V3000 atom lines): the
    // rows are copied when they were kept for the same stamp and inputs, else written, and kept
    // when the stamp and inputs are the ones seen last time.
    void begin(const StructureRecord& r, unsigned inputs, int variant);
    [[nodiscard]] bool replaying() const noexcept { return state_ == State::kReplaying; }
    // Whether the rows now written are to be kept (record does nothing otherwise).
    [[nodiscard]] bool recording() const noexcept { return state_ == State::kRecording; }
    // The next row's whole text, as the emitter hands it to emitText (at most kPieceLimit
    // characters; a NUL is kept as the blank it goes out as). Kept only when the rows are being
    // kept.
    void record(std::string_view row);
    // After the section's last row: the kept rows are complete.
    void finish() noexcept;
    // Copies the kept rows from index on into the chunk, with the chunk ends emitText gives row
    // by row: true when all are written, false when a row filled the chunk (index names the
    // next row).
    bool replay(std::int64_t& index, OutputBuffer& out) const;

private:
    enum class State { kEmpty, kCompared, kRecording, kKept, kReplaying };
    [[nodiscard]] bool sameContent(const StructureRecord& r, unsigned inputs, int variant) const noexcept;
    void keepContent(const StructureRecord& r, unsigned inputs, int variant);

    State state_ = State::kEmpty;
    // What was seen last.
    std::uint64_t stamp_ = 0;
    unsigned inputs_ = 0;
    int variant_ = 0;
    std::size_t atoms_ = 0;
    std::vector<int> formalCharges_;
    std::vector<int> isotopes_;
    std::vector<int> radicals_;
    // The rows' text and where each row ends in it.
    std::string text_;
    std::vector<std::size_t> ends_;
};

}  // namespace qx
