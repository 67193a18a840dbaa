// The math members the GUI module carries for the library's interface:
// rotations checked against explicit products, and one row per member.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/math.h"

namespace kv {
namespace {

// The rotation of row vectors about an axis, [[1, 0, 0], [0, c, s],
// [0, -s, c]] for X, as CMatrix3::RotateZ turns Z.
CMatrix3 Rotation(int axis, float degrees)
{
    const float c = std::cos(degrees * ONE_DEGREE), s = std::sin(degrees * ONE_DEGREE);
    CMatrix3 r;
    // The two axes that span the plane of the turn: 1 and 2 for X, 0 and 2 for Y, 0 and 1 for Z.
    // The remaining elements keep the identity that the default constructor gives.
    const int a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
    // Y turns the other way round in this pattern: Z into X.
    const float sign = axis == 1 ? -1.0f : 1.0f;
    *r.ElementAt(a, a) = c;
    *r.ElementAt(a, b) = sign * s;
    *r.ElementAt(b, a) = -sign * s;
    *r.ElementAt(b, b) = c;
    return r;
}

// A fixed matrix without symmetry, starting -2.5, -1.25, 2, 0.25, so that a transposed result or a
// swapped product cannot pass by chance.
CMatrix3 Sample3()
{
    CMatrix3 m(false);
    for (int i = 0; i < 9; ++i)
        m.m[i] = float(i * i % 7) - 2.5f + 0.25f * float(i);
    return m;
}

// r x m (r on the left) and m x r.
CMatrix3 Left(const CMatrix3& r, const CMatrix3& m)
{
    // Multiply puts its last operand on the left of the product, which is why r is passed last
    // here and first in Right.
    CMatrix3 out;
    CMatrix3::Multiply(out, m, r);
    return out;
}
CMatrix3 Right(const CMatrix3& m, const CMatrix3& r)
{
    CMatrix3 out;
    CMatrix3::Multiply(out, r, m);
    return out;
}

void ExpectNear(const float* a, const float* b, int count, const char* what)
{
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5) << what << " element " << i;
}

TEST(MathExtras, RotationsOfEveryAxisAreTheProductsWithTheAxisRotation)
{
    const CMatrix3 m = Sample3();
    // Z is compared first, because its direction of turn is the pattern on which Rotation builds
    // the other two axes.
    CMatrix3 zTurn = m;
    zTurn.RotateZ(30.0f);
    ExpectNear(zTurn.m, Left(Rotation(2, 30.0f), m).m, 9, "pattern of RotateZ");
    for (int axis = 0; axis < 3; ++axis) {
        CMatrix3 left = m, right = m;
        if (axis == 0)
            left.RotateX(30.0f), right.PostRotateX(30.0f);
        else if (axis == 1)
            left.RotateY(30.0f), right.PostRotateY(30.0f);
        else
            left.RotateZ(30.0f), right.PostRotateZ(30.0f);
        ExpectNear(left.m, Left(Rotation(axis, 30.0f), m).m, 9, "CMatrix3::Rotate");
        ExpectNear(right.m, Right(m, Rotation(axis, 30.0f)).m, 9, "CMatrix3::PostRotate");

        // The 4 x 4 turns on the right in all four rows; the 3 x 4 on the left in all four columns.
        CMatrix4 wide(false);
        CMatrix34 block;
        for (int i = 0; i < 16; ++i)
            wide.m[i] = float(i) * 0.5f - 3.0f;
        // The block takes the first twelve values, so it equals the first three rows of the 4 x 4.
        for (int i = 0; i < 12; ++i)
            block.m[i] = wide.m[i];
        CMatrix4 wideTurned = wide;
        CMatrix34 blockTurned = block;
        if (axis == 0)
            wideTurned.RotateX(30.0f), blockTurned.RotateX(30.0f);
        else if (axis == 1)
            wideTurned.RotateY(30.0f), blockTurned.RotateY(30.0f);
        else
            wideTurned.RotateZ(30.0f), blockTurned.RotateZ(30.0f);
        // The products are written out by hand because r is 3 x 3 and the turned matrices are not.
        // For the 4 x 4, each row's first three elements are multiplied by r, row 3 included, so
        // the translation turns as well. Column 3 is not compared.
        const CMatrix3 r = Rotation(axis, 30.0f);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column) {
                float sum = 0.0f;
                for (int k = 0; k < 3; ++k)
                    sum += wide.m[row * 4 + k] * r.m[k * 3 + column];
                EXPECT_NEAR(wideTurned.m[row * 4 + column], sum, 1e-5) << axis << " " << row << " " << column;
            }
        // Here r stands on the left and mixes the three rows, so column 3 of the block turns like
        // the other columns.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column) {
                float sum = 0.0f;
                for (int k = 0; k < 3; ++k)
                    sum += r.m[row * 3 + k] * block.m[k * 4 + column];
                EXPECT_NEAR(blockTurned.m[row * 4 + column], sum, 1e-5) << axis << " " << row << " " << column;
            }
    }
    // Nothing for 0; XYZ is X, then Y, then Z.
    CMatrix3 unchanged = m;
    unchanged.RotateX(0.0f);
    unchanged.PostRotateY(0.0f);
    ExpectNear(unchanged.m, m.m, 9, "zero turns");
    // Turns about different axes do not commute, so three different angles make a wrong order
    // visible.
    CMatrix3 all = m, steps = m;
    all.RotateXYZ(10.0f, 20.0f, 30.0f);
    steps.RotateX(10.0f);
    steps.RotateY(20.0f);
    steps.RotateZ(30.0f);
    ExpectNear(all.m, steps.m, 9, "RotateXYZ");
}

TEST(MathExtras, EachMemberInOneRow)
{
    // Vectors.
    CVector3 v(1, 2, 3), out;
    // The result goes to the first argument and v keeps its value, so each following row can start
    // again from (1, 2, 3).
    v.Add(out, CVector3(1, 1, 1));
    EXPECT_EQ(out, CVector3(2, 3, 4));
    v.Subtract(out, CVector3(1, 1, 1));
    EXPECT_EQ(out, CVector3(0, 1, 2));
    // (2 x 1 - 3 x 0, 3 x 0 - 1 x 1, 0) = (2, -1, 0); swapped operands would flip the signs.
    v.Cross(out, CVector3(0, 0, 1));
    EXPECT_EQ(out, CVector3(2, -1, 0));
    EXPECT_EQ(v.Dot(CVector3(1, 0, 2)), 7.0f);
    out.Set(3, 4, 0);
    EXPECT_EQ(out.Length(), 5.0f);
    out.Clear();
    EXPECT_EQ(out, CVector3());
    EXPECT_NEAR(CosDegrees(60.0f), 0.5f, 1e-6);
    EXPECT_NEAR(SinRadians(0.5f), std::sin(0.5f), 1e-7);
    SPair32 pair;
    // Set takes the second member first: 7 goes to second and 9 to first.
    pair.Set(7, 9);
    EXPECT_EQ(pair.first, 9);
    EXPECT_EQ(pair.second, 7);

    // 4 x 4.
    CMatrix4 m;
    // The row (3, 0, 4) has length 5, which gives 0.6 and 0.8.
    m.SetRow(0, 3, 0, 4);
    m.NormalizeRow(0);
    EXPECT_NEAR(m.m[0], 0.6f, 1e-6);
    EXPECT_NEAR(m.m[2], 0.8f, 1e-6);
    m.SetRow(1, 0, 0, 0);
    m.NormalizeRows(); // a row of length 0 stays
    EXPECT_EQ(m.GetRow(1), CVector3());
    CMatrix4 moved = CMatrix4::Translation({1, 2, 3});
    moved.AddTranslation({1, 1, 1});
    EXPECT_EQ(moved.GetTranslation(), CVector3(2, 3, 4));
    moved.ClearTranslation();
    EXPECT_EQ(moved.GetTranslation(), CVector3());
    CMatrix4 local = CMatrix4::Scaling({2, 3, 4});
    // The move runs along the matrix's own scaled axes, so (1, 1, 1) becomes (2, 3, 4), while
    // AddTranslation above adds its vector unchanged.
    local.TranslateLocal({1, 1, 1});
    EXPECT_EQ(local.GetTranslation(), CVector3(2, 3, 4));
    EXPECT_EQ(local.m[15], 1.0f);
    local.Scale({0.5f, 1, 1});
    EXPECT_EQ(local.m[0], 1.0f);
    EXPECT_EQ(local.m[12], 2.0f); // translation only when asked
    local.Scale({0.5f, 1, 1}, true);
    EXPECT_EQ(local.m[12], 1.0f);
    EXPECT_EQ(local.GetColumn(1), CVector3(0, 3, 0));
    // A column's elements lie four apart: 1, 5 and 9 receive 7, 8 and 9.
    local.SetColumn(1, {7, 8, 9});
    EXPECT_EQ(local.m[9], 9.0f);
    CMatrix4 sum(true), transposed(false);
    // The output is also the first input, so the sum has to work in place: 1 + 1 = 2 on the
    // diagonal.
    CMatrix4::Add(sum, sum, CMatrix4(true));
    EXPECT_EQ(sum.m[5], 2.0f);
    sum.SubtractInPlace(CMatrix4(true));
    EXPECT_EQ(sum.m[5], 1.0f);
    // The translation sits in elements 12 to 14 and moves to 3, 7 and 11 when transposed.
    CMatrix4::Translation({1, 2, 3}).Transpose(transposed);
    EXPECT_EQ(transposed.m[3], 1.0f);
    EXPECT_EQ(transposed.m[11], 3.0f);
    CMatrix4 product = CMatrix4::Scaling({2, 2, 2});
    // (1, 1, 1) is doubled to (2, 2, 2) and then moved to (3, 2, 2). Moving first would give (4,
    // 2, 2).
    product.MultiplyInPlace(CMatrix4::Translation({1, 0, 0})); // scale first, then move
    EXPECT_EQ(product.TransformPoint({1, 1, 1}), CVector3(3, 2, 2));

    // Inverses: a translation, and a block with two equal rows.
    CMatrix4 inverse(false);
    CMatrix4::AffineInverse(inverse, CMatrix4::Translation({1, 2, 3}));
    EXPECT_EQ(inverse.GetTranslation(), CVector3(-1, -2, -3));
    // Row 1 becomes equal to row 0 of the identity, so the determinant is 0 and no inverse exists.
    // The result is then the identity, not a division by zero.
    CMatrix4 singular;
    singular.SetRow(1, 1, 0, 0);
    CMatrix4::AffineInverse(inverse, singular);
    ExpectNear(inverse.m, CMatrix4(true).m, 16, "singular 4 x 4");
    CMatrix3 turned, back, identity;
    turned.RotateXYZ(10, 20, 30);
    CMatrix3::Inverse(back, turned);
    CMatrix3 roundTrip;
    CMatrix3::Multiply(roundTrip, back, turned);
    ExpectNear(roundTrip.m, identity.m, 9, "3 x 3 inverse");

    // 3 x 3.
    CMatrix3 q;
    q.FromQuaternion(CQuaternion(0, 0, 0, 2)); // any length: the identity
    ExpectNear(q.m, identity.m, 9, "FromQuaternion");
    // A length of 0 cannot be scaled to a unit quaternion, so this input needs a case of its own.
    q.FromQuaternion(CQuaternion(0, 0, 0, 0));
    ExpectNear(q.m, identity.m, 9, "zero quaternion");
    // A quarter turn about z has z = w = 0.7071, so element (0, 1) is 2 x (0 - 0.5) = -1. The
    // CMatrix4 built from the same quaternion turns x to y and has +1 there, so the two are
    // transposes of each other.
    q.FromQuaternion(CQuaternion(0, 0, std::sin(45 * ONE_DEGREE), std::cos(45 * ONE_DEGREE)));
    EXPECT_NEAR(q.m[1], -1.0f, 1e-6); // element (0, 1) is s(xy - zw)
    EXPECT_NEAR(q.m[3], 1.0f, 1e-6);
    CMatrix3 rows;
    rows.SetRow(2, {0, 3, 4});
    rows.NormalizeRow(2);
    EXPECT_EQ(rows.GetRow(2).y, 0.6f);
    // This replaces element (2, 0) after the row was normalized, so row 2 no longer has unit
    // length.
    rows.SetColumn(0, {5, 6, 7});
    EXPECT_EQ(rows.GetColumn(0), CVector3(5, 6, 7));
    EXPECT_EQ(rows.GetElement(2, 0), 7.0f);
    CMatrix3 copy;
    rows.Copy(copy);
    // Adding the matrix to its copy doubles element (2, 0) from 7 to 14, and the transpose then
    // carries it from index 6 to index 2.
    copy.AddInPlace(rows);
    EXPECT_EQ(copy.m[6], 14.0f);
    CMatrix3 t;
    copy.Transpose(t);
    EXPECT_EQ(t.m[2], 14.0f);
}

} // namespace
} // namespace kv
