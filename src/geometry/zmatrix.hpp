#pragma once
// Coordinate rows as text (Cartesian: label, x, y, z; Z-matrix: label, bond length, angle,
// dihedral and their reference atoms) with named variables, and the builder that turns them
// into atoms of a StructureRecord.

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "text/fixed_text.hpp"
#include "structure/structure_record.hpp"

namespace qx {

using ZField = FixedText<32>;

// Fields: 0 label; 1 x or bond length; 2 y or angle; 3 z or dihedral; 4 bond atom; 5 angle atom;
// 6 dihedral atom.
struct ZMatrixRow {
    std::array<ZField, 7> field;
};
static_assert(sizeof(ZMatrixRow) == 224);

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
    // Storage is kept when rows are discarded (rowCount 0): a row's fields that a later store
    // does not write keep their old text, as the readers expect of a reused entry. Blocks are
    // small (16 rows, 3.5 KB) because every structure of a file of many tiny structures makes
    // its own ZMatrix.
    BlockVector<ZMatrixRow, 16> rows;
    std::vector<ZVariable> variables;

    ZMatrix();
    // Discards the rows and variables (the storage stays).
    void discard() noexcept {
        rowCount = 0;
        variableCount = 0;
        internalCoordinates = 0;
    }
    // The entry the next row is written into.
    ZMatrixRow& nextRow();
    // Counts the entry nextRow() gave.
    void commitRow() noexcept { ++rowCount; }
};

using OptionalField = std::optional<std::string_view>;

// Stores a row. Returns 0, or -k when the Z-matrix row k (counted from 1) is malformed for its
// position; the row is stored and counted either way. Cartesian rows pass no reference atoms.
int addZMatrixRow(ZMatrix& zm, std::string_view label, std::string_view bondLength, std::string_view angle,
                  std::string_view dihedral, OptionalField bondAtom = std::nullopt,
                  OptionalField angleAtom = std::nullopt, OptionalField dihedralAtom = std::nullopt);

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
