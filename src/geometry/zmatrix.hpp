#pragma once
// Coordinate rows (Cartesian: label, x, y, z; Z-matrix: label, bond length, angle, dihedral and
// their reference atoms) with named variables, and the builder that turns them into atoms of a
// StructureRecord. A value that reads as a number no variable can name is kept as that number;
// only names (and, for readers whose variable names may look like numbers, every value) are
// kept as text.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/fixed_text.hpp"
#include "structure/structure_record.hpp"

namespace qx {

using ZField = FixedText<32>;

// The texts of a row beyond its label, for the rows that have any: values kept as text (a
// variable name) and the reference atoms of a Z-matrix row.
struct ZRowTexts {
    std::array<ZField, 3> value;       // fields 1-3, where isText says so
    std::array<ZField, 3> reference;   // 4 bond atom, 5 angle atom, 6 dihedral atom
    std::array<bool, 3> isText{};
};

// Fields: 0 label; 1 x or bond length; 2 y or angle; 3 z or dihedral; 4 bond atom; 5 angle atom;
// 6 dihedral atom. 32 bytes: a million Cartesian rows take 32 MB and their labels.
struct ZMatrixRow {
    Vec3 value{};              // fields 1-3 as numbers (a field kept as text: its value without variables)
    std::uint32_t label = 0;   // where the label begins in ZMatrix::labels
    std::uint32_t texts = 0;   // 1 + the index of the row's ZRowTexts, 0 when it has none
};
static_assert(sizeof(ZMatrixRow) == 32);

// Rows live in blocks that never move: a structure of a million rows grows without copying the
// rows already read and without a second copy at the moment of growth, one block at a time.
template <class T, std::size_t BlockSize = 1024>
class BlockVector {
public:
    T& operator[](std::size_t i) noexcept { return (*blocks_[i / BlockSize])[i % BlockSize]; }
    const T& operator[](std::size_t i) const noexcept { return (*blocks_[i / BlockSize])[i % BlockSize]; }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    // Grows to at least n entries (never shrinks: entries keep their text for reuse).
    void resize(std::size_t n) {
        while (blocks_.size() * BlockSize < n) blocks_.push_back(std::make_unique<std::array<T, BlockSize>>());
        if (n > size_) size_ = n;
    }
    BlockVector() = default;
    BlockVector(const BlockVector& other) { *this = other; }
    BlockVector& operator=(const BlockVector& other) {
        if (this == &other) return *this;
        blocks_.clear();
        for (const auto& b : other.blocks_) blocks_.push_back(std::make_unique<std::array<T, BlockSize>>(*b));
        size_ = other.size_;
        return *this;
    }
    BlockVector(BlockVector&&) noexcept = default;
    BlockVector& operator=(BlockVector&&) noexcept = default;

private:
    std::vector<std::unique_ptr<std::array<T, BlockSize>>> blocks_;
    std::size_t size_ = 0;
};

struct ZVariable {
    ZField name;
    ZField value;
};

struct ZMatrix {
    int rowCount = 0;
    int variableCount = 0;
    int internalCoordinates = 0;  // 0 Cartesian rows, 1 Z-matrix rows
    // False when every variable name begins with a letter (as the xyz reader's do): a value
    // that begins with a digit, a point or a sign and a digit can then name no variable and is
    // kept as a number alone. True keeps every value's text, for readers whose variable names
    // may be anything.
    bool numbersMayBeNames = true;
    // Storage is kept when rows are discarded (rowCount 0): the reference atoms of an entry that
    // a later store does not write keep their old text, as the readers expect of a reused
    // entry. Blocks are small (16 rows, 512 bytes) because every structure of a file of many
    // tiny structures makes its own ZMatrix.
    BlockVector<ZMatrixRow, 16> rows;
    std::string labels;            // each label: its length in one byte, then its characters
    std::vector<ZRowTexts> texts;  // the rows' texts, by ZMatrixRow::texts - 1
    std::vector<ZVariable> variables;

    ZMatrix();
    // Discards the rows and variables (the storage stays).
    void discard() noexcept {
        rowCount = 0;
        variableCount = 0;
        internalCoordinates = 0;
        labels.clear();
    }
    // The entry the next row is written into.
    ZMatrixRow& nextRow();
    // Counts the entry nextRow() gave.
    void commitRow() noexcept { ++rowCount; }
    // Sets the label of an entry (cut to ZField::kCapacity characters and at a NUL, as a
    // text field holds it).
    void setLabel(ZMatrixRow& row, std::string_view label);
    [[nodiscard]] std::string_view label(const ZMatrixRow& row) const noexcept;
    // The row's texts, made when it has none.
    ZRowTexts& textsOf(ZMatrixRow& row);
};

// A text as a ZField holds it: up to its first NUL, at most ZField::kCapacity characters.
constexpr std::string_view asField(std::string_view text) noexcept {
    if (text.size() > ZField::kCapacity) text = text.substr(0, ZField::kCapacity);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') return text.substr(0, i);
    }
    return text;
}

// A reference field of a row, or none (Cartesian rows pass none). Every member is always
// initialised, unlike std::optional's payload, which an optimiser may read ahead of its flag.
class OptionalField {
public:
    constexpr OptionalField() noexcept = default;
    constexpr OptionalField(std::nullopt_t) noexcept {}
    constexpr OptionalField(std::string_view text) noexcept : text_(text), given_(true) {}
    constexpr OptionalField(const char* text) noexcept : OptionalField(std::string_view(text)) {}
    constexpr explicit operator bool() const noexcept { return given_; }
    constexpr const std::string_view& operator*() const noexcept { return text_; }
    constexpr const std::string_view* operator->() const noexcept { return &text_; }
    // The text, or an empty view when there is none.
    [[nodiscard]] constexpr std::string_view value_or(std::string_view other) const noexcept { return given_ ? text_ : other; }

private:
    std::string_view text_;
    bool given_ = false;
};

// Stores a row. Returns 0, or -k when the Z-matrix row k (counted from 1) is malformed for its
// position; the row is stored and counted either way. Cartesian rows pass no reference atoms.
int addZMatrixRow(ZMatrix& zm, std::string_view label, std::string_view bondLength, std::string_view angle,
                  std::string_view dihedral, OptionalField bondAtom = std::nullopt,
                  OptionalField angleAtom = std::nullopt, OptionalField dihedralAtom = std::nullopt);

// Stores a Cartesian row whose coordinates are numbers already (each the value parseDouble
// gives of the field's text as a ZField holds it).
void addCartesianRow(ZMatrix& zm, std::string_view label, const Vec3& xyz);

// Appends to record the atom that buildCartesian makes of the Cartesian row that
// addCartesianRow(zm, label, xyz) stores (none for a dummy atom), for readers that move their
// rows into the record as they read them.
void addCartesianAtom(StructureRecord& record, std::string_view label, const Vec3& xyz);

// 0 stored (or nothing done for an empty name), 1 name over 31 characters, 2 value over 31.
int addVariable(ZMatrix& zm, std::string_view name, std::string_view value);

// Resolves variables and references, converts internal coordinates, drops dummy atoms and
// appends the atoms to record with addAtom. Never fails.
int buildCartesian(const ZMatrix& zm, StructureRecord& record);

// 1 when v was scaled to unit length, 0 when v is (or is set to) the zero vector.
int normalizeVector(Vec3& v) noexcept;
Vec3 crossProduct(const Vec3& a, const Vec3& b) noexcept;
using Matrix3 = std::array<Vec3, 3>;
// The right-handed rotation by angle (radians) about the unit vector axis; applied as R * v.
Matrix3 rotationMatrix(double angle, const Vec3& axis) noexcept;

}  // namespace qx
