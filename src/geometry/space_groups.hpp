#pragma once
// Crystal geometry handed to the host with a CIF structure: Cartesian cell vectors from the six
// cell parameters, the table of the 230 space groups in their International Tables settings,
// the lookup that picks a row from a space-group name or number and the cell, and the label of
// the chosen row. No symmetry operation is applied to atoms here.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "structure/structure_record.hpp"

namespace qx {

// Settings of a table row.
enum SpaceGroupSetting : int {
    kOnlySetting = 0,
    kUniqueAxisC = 1,       // monoclinic; the next row is the same group with unique axis b
    kUniqueAxisB = 2,       // follows the unique-axis-c row
    kUniqueAxisA = -2,      // groups 14 and 15 only; follows the unique-axis-b row
    kOriginInversion = 3,   // origin on the inversion centre; the next row is the other origin
    kOriginOther = 4,       // follows the kOriginInversion row
    kHexagonalAxes = 5,     // rhombohedral group; the next row is it on rhombohedral axes
    kRhombohedralAxes = 6,  // follows the kHexagonalAxes row
    kCentredA = -5,         // triclinic groups in centred cells
    kCentredB = -6,
    kCentredC = -7,
    kCentredF = -8,
    kCentredI = -9,
    kUnknownSymmetry = -99,
};

struct SpaceGroupRow {
    int number = -1;               // International Tables number 1..230; -1 ends the table
    std::string_view shortSymbol;  // Hermann-Mauguin short symbol, no blanks: "P2(1)/c", "Fd3m"
    std::string_view schoenflies;  // "C2h(5)"
    std::string_view fullSymbol;   // "P 1 2(1)/c 1"
    int setting = kOnlySetting;
};

// The 284 rows followed by the end row (number -1).
std::span<const SpaceGroupRow> spaceGroupTable() noexcept;

// The radians of a degree, as the cell's angles are turned into cosines (portable::cos).
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// c along z, b in the y-z plane, a with a positive x component; lengths in angstrom, angles in
// degrees; a cosine whose square is below 1e-10 counts as 0, so right angles are exact. Returns 0.
int cellVectors(double a, double b, double c, double alpha, double beta, double gamma, Vec3& axisA, Vec3& axisB,
                Vec3& axisC) noexcept;

// cellVectors with the last six numbers (bit for bit) and their vectors kept: the blocks of a
// file most often repeat their cell.
class CellVectorsMemo {
public:
    void vectors(double a, double b, double c, double alpha, double beta, double gamma, Vec3& axisA, Vec3& axisB,
                 Vec3& axisC) noexcept;

private:
    bool valid_ = false;
    std::array<std::uint64_t, 6> key_{};
    Vec3 a_{}, b_{}, c_{};
};

// The macromolecular frame: a along x, b in the x-y plane, c with a positive z component, as
// the Cartesian atoms of mmCIF and PDB files are given; lengths in angstrom, angles in degrees.
void cellVectorsAlongA(double a, double b, double c, double alpha, double beta, double gamma, Vec3& axisA,
                       Vec3& axisB, Vec3& axisC) noexcept;

// The row a space-group name, symbol or number names, in the setting that the cell and the
// name's origin mark ("i", "-i") and axis mark ("r") choose; none when no row matches, or when
// the setting must be chosen and a cell vector is shorter than 0.001 angstrom.
std::optional<SpaceGroupRow> findSpaceGroup(std::string_view name, const Vec3& axisA, const Vec3& axisB,
                                            const Vec3& axisC);

// findSpaceGroup's answer with what it writes on standard error ("" for nothing), without
// writing it.
struct SpaceGroupChoice {
    std::optional<SpaceGroupRow> row;
    std::string message;
};
SpaceGroupChoice chooseSpaceGroupRow(std::string_view name, const Vec3& axisA, const Vec3& axisB, const Vec3& axisC);

// findSpaceGroup with the last name and cell kept: the blocks of a file most often repeat them,
// and the same name and cell vectors (bit for bit) give the same row and the same message,
// which is written again.
class SpaceGroupMemo {
public:
    std::optional<SpaceGroupRow> find(std::string_view name, const Vec3& axisA, const Vec3& axisB, const Vec3& axisC);

private:
    bool valid_ = false;
    std::string name_;
    std::array<std::uint64_t, 9> axes_{};
    SpaceGroupChoice choice_;
};

// The text the host receives: the full symbol, and " i", " -i" or " r" for the settings that
// need it.
std::string spaceGroupLabel(const SpaceGroupRow& row);

// |x - y| <= 0.0007 x (1 + |x| + |y|): the tolerance of the rhombohedral-axes test.
bool nearlyEqual(double x, double y) noexcept;

// The lengths and angles (degrees) of three cell vectors.
struct CellShape {
    double a = 0, b = 0, c = 0, alpha = 0, beta = 0, gamma = 0;
};

// None when a vector is shorter than 0.001 angstrom or not a number.
std::optional<CellShape> cellShape(const Vec3& axisA, const Vec3& axisB, const Vec3& axisC) noexcept;

// Within 0.01 degrees of 90.
bool isRightAngle(double angle) noexcept;

// The angle of a cosine in [-1, 1], in degrees, as cellShape works it out.
double angleOfCosine(double cosine) noexcept;

// isRightAngle(angleOfCosine(cosine)), without the arccosine unless the cosine is within a
// hair of the tolerance's bound.
bool isRightAngleCosine(double cosine) noexcept;

// a = b = c and alpha = beta = gamma, within nearlyEqual: the cell of rhombohedral axes.
bool isRhombohedral(const CellShape& shape) noexcept;

}  // namespace qx
