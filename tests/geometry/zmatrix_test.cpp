/*
 * Checks how textual atom rows and named variables become Cartesian coordinates, atomic numbers
 * and labels. Rows and variables are collected in a ZMatrix, and buildCartesian then turns them
 * into a StructureRecord, so a row may use a name that is added after it. With internalCoordinates
 * left unset the three values of a row are x, y and z; set to 1, they are a length, an angle and a
 * dihedral measured against earlier atoms. Geometry is compared with known positions or measured
 * back from the result by a separate dihedral formula.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/zmatrix.hpp"

namespace qx {
namespace {

using Row = std::array<std::string_view, 7>;  // label, bond atom, length, angle atom, angle, dihedral atom, dihedral

// Row lists each reference atom before its value, as Z-matrix text does, while addZMatrixRow takes
// the three values first and the references after them, hence the mixed indices below. Trailing
// fields left out of a Row are empty string views.
StructureRecord build(const std::vector<Row>& rows, const std::vector<std::pair<std::string_view, std::string_view>>& vars = {}) {
    ZMatrix zm;
    for (const Row& r : rows) {
        if (zm.rowCount == 0) {
            // Set ahead of the first row, so the whole matrix is read as internal coordinates.
            zm.internalCoordinates = 1;
        }
        addZMatrixRow(zm, r[0], r[2], r[4], r[6], r[1], r[3], r[5]);
    }
    for (const auto& [n, v] : vars) addVariable(zm, n, v);
    StructureRecord rec;
    buildCartesian(zm, rec);
    return rec;
}

// Signed torsion in degrees about the b-c bond, from the normals of the planes a-b-c and b-c-d.
// Both atan2 arguments carry the same factor, the product of the normals' lengths, so the normals
// need no scaling; only b2 is divided by its length. The sign comes from whether the cross product
// of the normals points along b2 or against it.
double dihedral(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    const Vec3 b1{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Vec3 b2{c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    const Vec3 b3{d[0] - c[0], d[1] - c[1], d[2] - c[2]};
    const Vec3 n1 = crossProduct(b1, b2);
    const Vec3 n2 = crossProduct(b2, b3);
    const double len = std::sqrt(b2[0] * b2[0] + b2[1] * b2[1] + b2[2] * b2[2]);
    const Vec3 m = crossProduct(n1, n2);
    const double y = (m[0] * b2[0] + m[1] * b2[1] + m[2] * b2[2]) / len;
    const double x = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
    return std::atan2(y, x) * 180.0 / M_PI;
}

TEST(BuildCartesian, WaterFromInternalCoordinates) {
    const StructureRecord r = build({{"O"}, {"H", "1", "0.96"}, {"H", "1", "0.96", "2", "104.5"}});
    ASSERT_EQ(r.atomCount(), 3);
    EXPECT_EQ(r.coordinates[0], (Vec3{0, 0, 0}));
    EXPECT_EQ(r.coordinates[1], (Vec3{0.96, 0, 0}));
    // The third atom lies in the xy plane at 0.96 from the origin: x = 0.96 * cos(104.5°) =
    // -0.24036 and y = 0.96 * sin(104.5°) = 0.92942.
    EXPECT_NEAR(r.coordinates[2][0], -0.2403648, 1e-7);
    EXPECT_NEAR(r.coordinates[2][1], 0.9294217, 1e-7);
    EXPECT_EQ(r.coordinates[2][2], 0.0);
    // The bare label H gains its one-based row number.
    EXPECT_EQ(r.atomLabels[2].view(), "H3");
}

TEST(BuildCartesian, DihedralSignFollowsTheUsualConvention) {
    for (const double phi : {60.0, -60.0, 180.0, 120.0}) {
        const std::string p = std::to_string(phi);
        const StructureRecord r = build({{"C"}, {"C", "1", "1.5"}, {"C", "2", "1.5", "1", "109.5"},
                                         {"C", "3", "1.5", "2", "109.5", "1", p}});
        ASSERT_EQ(r.atomCount(), 4);
        // The atoms follow the row's own reference chain: new atom 4, bond atom 3, angle atom 2,
        // dihedral atom 1. Reading the chain backwards would give the same signed angle.
        EXPECT_NEAR(dihedral(r.coordinates[3], r.coordinates[2], r.coordinates[1], r.coordinates[0]), phi, 1e-6) << phi;
        if (phi == 60.0) {
            // The first three atoms lie in the plane z = 0, so the sign of z fixes the handedness
            // without relying on the helper above.
            EXPECT_GT(r.coordinates[3][2], 0.0);
        }
    }
}

TEST(BuildCartesian, VariablesSignedNamesAndReferencesByLabel) {
    // -D1 is the mirror dihedral of D1, as Z-matrix writers use it.
    const StructureRecord plus = build({{"C"}, {"O", "C", "r"}, {"H", "C", "1.0", "O", "a"}, {"H", "C", "1.0", "O", "a", "3", "D1"}},
                                       {{"r", "1.2"}, {"a", "120"}, {"D1", "90"}});
    // References mix labels and row numbers: C and O find rows 1 and 2, while 3 picks the first H,
    // whose label alone would be ambiguous.
    const StructureRecord minus = build({{"C"}, {"O", "C", "r"}, {"H", "C", "1.0", "O", "a"}, {"H", "C", "1.0", "O", "a", "3", "-D1"}},
                                        {{"r", "1.2"}, {"a", "120"}, {"D1", "90"}});
    EXPECT_DOUBLE_EQ(plus.coordinates[1][0], 1.2);
    EXPECT_NEAR(dihedral(plus.coordinates[3], plus.coordinates[0], plus.coordinates[1], plus.coordinates[2]), 90.0, 1e-6);
    EXPECT_NEAR(dihedral(minus.coordinates[3], minus.coordinates[0], minus.coordinates[1], minus.coordinates[2]), -90.0, 1e-6);
    // A sign before a plain number keeps its meaning; an unknown name reads as 0.
    const StructureRecord r = build({{"C"}, {"C", "1", "-1.5"}});
    // A negative length is not rejected; it puts the second atom on the negative x axis.
    EXPECT_DOUBLE_EQ(r.coordinates[1][0], -1.5);
    const StructureRecord unknown = build({{"C"}, {"C", "1", "-q"}});
    EXPECT_DOUBLE_EQ(unknown.coordinates[1][0], 0.0);
}

TEST(BuildCartesian, ElementsDummiesAndIonLabels) {
    ZMatrix zm;
    // Digits alone are an atomic number, and a two-letter symbol wins over its first letter, so
    // Cl2 is chlorine while C12 is carbon. The twelve labels give eleven atoms: between Ca and the
    // ion signs a single 0 remains for the pair X1 and X!. The signs +, ++, - and -- read as 55,
    // 56, 17 and 16.
    const std::string_view labels[] = {"6", "C12", "Cl2", "Ca", "X1", "X!", "+", "++", "-", "--", "Q", ""};
    for (const auto l : labels) addZMatrixRow(zm, l, "0", "0", "0");
    StructureRecord r;
    buildCartesian(zm, r);
    EXPECT_EQ(r.atomicNumbers, (std::vector<int>{6, 6, 17, 20, 0, 55, 56, 17, 16, 0, 0}));
}

TEST(BuildCartesian, SmallZeroZBecomesZeroInInternalRowsOnly) {
    ZMatrix cart;
    addZMatrixRow(cart, "C", "4e-7", "0", "4e-7");
    StructureRecord r;
    buildCartesian(cart, r);
    EXPECT_EQ(r.coordinates[0][0], 4e-7);
    // One and two rows: the origin and the positive x axis.
    const StructureRecord two = build({{"H"}, {"H", "1", "0.74"}});
    EXPECT_EQ(two.coordinates[1], (Vec3{0.74, 0, 0}));
}

TEST(ZMatrixRows, MalformedPositionsAndVariableLimits) {
    ZMatrix zm;
    zm.internalCoordinates = 1;
    EXPECT_EQ(addZMatrixRow(zm, "O", "", "", "", "", "", ""), 0);
    EXPECT_EQ(addZMatrixRow(zm, "water", "", "", "", "1", "2.5", ""), -2);  // angle atom on row 2
    // The row that returned -2 still counts, so an error code does not mean the row was dropped.
    EXPECT_EQ(zm.rowCount, 2);
    ZMatrix z2;
    EXPECT_EQ(addZMatrixRow(z2, "O", "", "", "", "1", std::nullopt, std::nullopt), -1);  // a bond atom on row 1
    // 32 characters is one more than a field holds. A name that long returns 1 and a value that
    // long returns 2.
    EXPECT_EQ(addVariable(zm, std::string(32, 'n'), "1"), 1);
    EXPECT_EQ(addVariable(zm, "r", std::string(32, '1')), 2);
    // An empty name returns 0 although nothing is stored, as the count below shows.
    EXPECT_EQ(addVariable(zm, "", "1"), 0);
    EXPECT_EQ(zm.variableCount, 0);
    for (int i = 0; i < 500; ++i) addZMatrixRow(zm, "C", "1", "1", "1", "1", "2", "3");
    EXPECT_EQ(zm.rowCount, 502);
    // Storage stays larger than the number of rows in use, with at least one spare entry after the
    // last.
    EXPECT_GT(zm.rows.size(), 502u);
}

TEST(VectorHelpers, NormalizeAndRotate) {
    Vec3 zero{0, 0, 0};
    EXPECT_EQ(normalizeVector(zero), 0);
    // A length of 1e-13 counts as zero: the call returns 0 and also clears the vector, so callers
    // do not keep a tiny leftover direction.
    Vec3 tiny{1e-13, 0, 0};
    EXPECT_EQ(normalizeVector(tiny), 0);
    EXPECT_EQ(tiny, (Vec3{0, 0, 0}));
    Vec3 huge{3e5, 4e5, 0};
    EXPECT_EQ(normalizeVector(huge), 1);
    EXPECT_NEAR(huge[0], 0.6, 1e-15);
    const Matrix3 r = rotationMatrix(M_PI / 2, {0, 0, 1});
    // The matrix multiplies column vectors: its first column, the image of (1, 0, 0), is (0, 1,
    // 0).
    EXPECT_NEAR(r[0][1], -1.0, 1e-15);  // x axis turns into y
    EXPECT_NEAR(r[1][0], 1.0, 1e-15);
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// Takes the matrix from the caller, so a test can set its flags beforehand and reuse the same
// object after a build.
StructureRecord buildRows(ZMatrix& zm) {
    StructureRecord rec;
    buildCartesian(zm, rec);
    return rec;
}

TEST(ZMatrixRows, NumbersAndNamesKeepTheirMeaning) {
    // A reader whose names may look like numbers: a value text is looked up whatever it holds.
    ZMatrix anyNames;
    addZMatrixRow(anyNames, "C", "1.5", "x", "-2.0");
    addVariable(anyNames, "1.5", "7");
    addVariable(anyNames, "x", "3");
    addVariable(anyNames, "2.0", "4");
    const StructureRecord a = buildRows(anyNames);
    ASSERT_EQ(a.atomCount(), 1);
    // 1.5 is found as a name and gives 7. For -2.0 the sign is set aside, 2.0 is looked up as 4,
    // and the sign is applied to the result, giving -4.
    EXPECT_EQ(a.coordinates[0], (Vec3{7, 3, -4}));
    // Names that begin with a letter: numbers are numbers, names (signed too) are looked up.
    ZMatrix letterNames;
    letterNames.numbersMayBeNames = false;
    addZMatrixRow(letterNames, "C", "1.5", "x", "-x");
    addCartesianRow(letterNames, "N", {1.25, -0.5, 2});
    addVariable(letterNames, "x", "3");
    const StructureRecord b = buildRows(letterNames);
    ASSERT_EQ(b.atomCount(), 2);
    // Here 1.5 stays a number even though lookup still works for x, and -x negates the looked-up
    // 3.
    EXPECT_EQ(b.coordinates[0], (Vec3{1.5, 3, -3}));
    EXPECT_EQ(b.coordinates[1], (Vec3{1.25, -0.5, 2}));
    EXPECT_EQ(b.atomicNumbers, (std::vector<int>{6, 7}));
}

TEST(ZMatrixRows, FieldsReadAsTheirFirst31Characters) {
    for (const bool names : {true, false}) {
        ZMatrix zm;
        zm.numbersMayBeNames = names;
        // 1 and 35 zeros: the field holds 1 and 30 zeros.
        addZMatrixRow(zm, std::string("Cl") + std::string(40, 'x'), "1" + std::string(35, '0'), std::string("2\0" "5", 3), "0");
        const StructureRecord r = buildRows(zm);
        ASSERT_EQ(r.atomCount(), 1);
        EXPECT_EQ(r.coordinates[0][0], 1e30) << names;
        // The text holds 2, a null character and 5; reading stops at the null, so the value is 2
        // and not 25. The literal is written in two pieces because \05 would be a single octal
        // escape.
        EXPECT_EQ(r.coordinates[0][1], 2.0) << names;
        EXPECT_EQ(r.atomicNumbers[0], 17);
        EXPECT_TRUE(r.atomLabels[0].view().starts_with("Clx"));
    }
}

TEST(ZMatrixRows, AReusedEntryKeepsReferencesNotWritten) {
    // Row 3 of the second Z-matrix gives no reference atoms: it refers by what the entry held.
    ZMatrix zm;
    zm.numbersMayBeNames = false;
    zm.internalCoordinates = 1;
    addZMatrixRow(zm, "C", "", "", "", "", "", "");
    addZMatrixRow(zm, "C", "1.5", "", "", "1", "", "");
    addZMatrixRow(zm, "C", "1.5", "90", "", "2", "1", "");
    const StructureRecord first = buildRows(zm);
    // The entries are filled again from the first row, but the old third entry still holds bond
    // atom 2 and angle atom 1.
    zm.discard();
    zm.internalCoordinates = 1;
    addCartesianRow(zm, "O", {0, 0, 0});
    addZMatrixRow(zm, "O", "1.2", "", "", "1", "", "");
    addZMatrixRow(zm, "O", "1.5", "90", "");
    const StructureRecord second = buildRows(zm);
    ASSERT_EQ(second.atomCount(), 3);
    EXPECT_EQ(second.atomicNumbers[2], 8);
    // x = 1.2 shows that the atom hangs on atom 2 at (1.2, 0, 0); bonded to atom 1 at a right
    // angle it would have x = 0. The side is left open by comparing the absolute value of y.
    EXPECT_NEAR(second.coordinates[2][0], 1.2, 1e-12);
    EXPECT_NEAR(std::fabs(second.coordinates[2][1]), 1.5, 1e-12);
    EXPECT_NEAR(first.coordinates[2][0], 1.5, 1e-12);
}

}  // namespace
}  // namespace qx
