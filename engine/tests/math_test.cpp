/*
 * Checks the engine's vectors, quaternions, matrices, oriented boxes and colour conversion against
 * values worked out by hand. Most tests walk a table of cases and name the failing row in the
 * message. The matrix tests share one convention: points are row vectors, the translation is in
 * elements 12 to 14, and Multiply(out, a, b) stores b x a, so b acts first. Where an operation has
 * an inverse or an equivalent order, the test also compares the two ways round.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "engine/base/math.h"

using kv::CMatrix3;
using kv::CMatrix4;
using kv::COrientedBox;
using kv::CQuaternion;
using kv::CVector3;

namespace {

// Every ordered comparison with NaN is false, so range checks must be arranged to give a defined
// answer for it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A quaternion holds half the angle: the unit axis times its sine, and its cosine in w. For 90
// degrees about z that is (0, 0, 0.7071, 0.7071). The axis may have any length, as it is
// normalized first.
CQuaternion AxisAngle(const CVector3& axis, float degrees)
{
    const CVector3 unit = kv::Normalized(axis);
    const float half = degrees * 0.5f * 3.14159265f / 180.0f;
    const float s = std::sin(half);
    return {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
}

CMatrix4 Translation(float x, float y, float z)
{
    CMatrix4 m;
    m.SetTranslation({x, y, z});
    return m;
}

// The reference to an array of 16 makes the compiler refuse a shorter table.
void ExpectMatrixNear(const CMatrix4& actual, const float (&expected)[16], const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected[i], 1e-5f) << what << " element " << i;
}

void ExpectVectorNear(const CVector3& actual, const CVector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

} // namespace

TEST(Vector, NormalizeScalesToUnitLengthAndTurnsZeroIntoXAxis)
{
    struct Case {
        CVector3 input;
        CVector3 expected;
    };
    const Case cases[] = {
        {{3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},
        {{0.0f, -2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        CVector3 v = c.input;
        // The 9s are no valid result, so a Normalize that fails to write its output is noticed.
        CVector3 out(9.0f, 9.0f, 9.0f);
        v.Normalize(out);
        ExpectVectorNear(v, c.expected, "in place");
        ExpectVectorNear(out, c.expected, "copy");
    }
}

TEST(Quaternion, FromMatrixTakesEveryBranchOfTheTrace)
{
    // Exact answers for the branch table's corner cases.
    struct Case {
        const char* what;
        CQuaternion rotation;
        CQuaternion expected;
    };
    // The sine and cosine of 45 degrees, so (0, 0, h, h) is a turn of 90 degrees.
    const float h = std::sqrt(0.5f);
    // The trace is 1 + 2 cos(angle): 3 for no turn, 1 for 90 degrees and -1 for 180. At -1 the
    // largest diagonal element decides the branch, and it belongs to the axis of the turn.
    const Case cases[] = {
        {"identity, trace 3", {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"90 about z, trace 1", {0, 0, h, h}, {0, 0, h, h}},
        {"180 about x picks i = 0", {1, 0, 0, 0}, {1, 0, 0, 0}},
        {"180 about y picks i = 1", {0, 1, 0, 0}, {0, 1, 0, 0}},
        {"180 about z picks i = 2", {0, 0, 1, 0}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        const CQuaternion q{CMatrix4(c.rotation)};
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f) << c.what;
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f) << c.what;
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f) << c.what;
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f) << c.what;
    }

    // Rotations just short of half a turn keep a w and off-axis parts, so
    // the signs of every term of the negative-trace branches show.
    const CQuaternion roundTrips[] = {
        AxisAngle({1, 0.2f, -0.1f}, 170), AxisAngle({0.1f, 1, 0.3f}, -160),
        AxisAngle({-0.2f, 0.1f, 1}, 150), AxisAngle({1, 1, 1}, 120),
    };
    // The traces are about -0.97, -0.88 and -0.73 for the first three and 0 for the last, where
    // all three diagonal elements are equal as well.
    for (const CQuaternion& r : roundTrips) {
        const CQuaternion q{CMatrix4(r)};
        // q and -q are the same rotation, so the result may come back with all signs flipped. None
        // of these turns has w = 0, so the product of the two w tells which one it is.
        const float sign = q.w * r.w >= 0 ? 1.0f : -1.0f;
        EXPECT_NEAR(q.x, sign * r.x, 1e-5f);
        EXPECT_NEAR(q.y, sign * r.y, 1e-5f);
        EXPECT_NEAR(q.z, sign * r.z, 1e-5f);
        EXPECT_NEAR(q.w, sign * r.w, 1e-5f);
    }
}

TEST(Quaternion, MatrixOfQuaternionTurnsRowVectorsCounterclockwise)
{
    const float h = std::sqrt(0.5f);
    ExpectVectorNear(CMatrix4(CQuaternion(0, 0, h, h)).TransformPoint({1, 0, 0}), {0, 1, 0}, "z turns x to y");
    ExpectVectorNear(CMatrix4(CQuaternion(h, 0, 0, h)).TransformPoint({0, 1, 0}), {0, 0, 1}, "x turns y to z");

    // The bytes are compared, so even a negative zero in place of a zero would fail.
    const CMatrix4 zero{CQuaternion(0, 0, 0, 0)};
    EXPECT_EQ(memcmp(zero.m, CMatrix4().m, sizeof(zero.m)), 0) << "a zero quaternion gives the identity";
}

TEST(Quaternion, RotateAppendsOnTheRightAndPreRotatePrependsOnTheLeft)
{
    // Both ways give the product X then Z: once Z is appended to X, once X is put in front of Z.
    // The third quaternion has the opposite order.
    CQuaternion appended;
    appended.RotateX(90);
    appended.RotateZ(90);

    CQuaternion prepended;
    prepended.RotateZ(90);
    prepended.PreRotateX(90);

    CQuaternion other;
    other.RotateZ(90);
    other.RotateX(90);

    EXPECT_NEAR(appended.x, prepended.x, 1e-6f);
    EXPECT_NEAR(appended.y, prepended.y, 1e-6f);
    EXPECT_NEAR(appended.z, prepended.z, 1e-6f);
    EXPECT_NEAR(appended.w, prepended.w, 1e-6f);
    // The two orders differ only in the sign of y, 0.5 against -0.5, so the sum is about 1, far
    // above rounding.
    EXPECT_GT(std::fabs(appended.y - other.y) + std::fabs(appended.z - other.z), 0.5f);
}

TEST(Matrix4, MultiplyGivesSecondTimesFirstEvenWhenTheOutputIsAnInput)
{
    CMatrix4 scale;
    scale.ScaleRows({2, 2, 2});
    const CMatrix4 move = Translation(1, 2, 3);
    // (move, scale) scales first, then moves.
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};

    enum class Alias { None, OutIsA, OutIsB };
    // When the output is one of the inputs, writing an element too early would destroy a value
    // that later elements still need. The operands are copied afresh in each pass because the
    // product may overwrite them.
    for (Alias alias : {Alias::None, Alias::OutIsA, Alias::OutIsB}) {
        CMatrix4 a = move;
        CMatrix4 b = scale;
        CMatrix4 separate(false);
        CMatrix4& out = alias == Alias::OutIsA ? a : alias == Alias::OutIsB ? b : separate;
        // With the operands swapped, the move would be scaled too and row 3 would be (2, 4, 6).
        CMatrix4::Multiply(out, a, b);
        ExpectMatrixNear(out, expected, alias == Alias::None ? "separate" : alias == Alias::OutIsA ? "out is a" : "out is b");
    }
}

TEST(Matrix4, AffineInverseUndoesTheTransformAndGivesIdentityForASingularBlock)
{
    struct Case {
        const char* what;
        CMatrix4 input;
        bool singular;
    };
    // The translation is there to show that a singular block gives the full identity and not just
    // an identity block with the position kept.
    CMatrix4 equalRows = Translation(4, 5, 6);
    equalRows.SetRow(0, 1, 2, 3);
    equalRows.SetRow(1, 1, 2, 3);
    CMatrix4 turnedScaledMoved{AxisAngle({1, 2, 3}, 40)};
    // The scaling is uneven, so the transpose of the block would not do as its inverse.
    turnedScaledMoved.ScaleRows({2, 0.5f, 3});
    turnedScaledMoved.SetTranslation({-7, 8, 9});
    const Case cases[] = {
        {"two equal rows", equalRows, true},
        {"all zero", CMatrix4(false), true},
        {"translation", Translation(1, 2, 3), false},
        {"turned, scaled and moved", turnedScaledMoved, false},
    };
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const Case& c : cases) {
        CMatrix4 inverse(false);
        CMatrix4::AffineInverse(inverse, c.input);
        if (c.singular) {
            ExpectMatrixNear(inverse, identity, c.what);
            continue;
        }
        CMatrix4 product(false);
        // This is the input followed by its inverse, which must bring every point back to where it
        // was.
        CMatrix4::Multiply(product, inverse, c.input);
        ExpectMatrixNear(product, identity, c.what);
    }

    CMatrix4 inverse(false);
    CMatrix4::AffineInverse(inverse, Translation(1, 2, 3));
    const float moveBack[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
    ExpectMatrixNear(inverse, moveBack, "translation by (1, 2, 3)");
}

TEST(Matrix4, PerspectiveIsLeftHandedWithDepthFromNearToFar)
{
    struct Case {
        float fieldOfView, aspect, nearPlane, farPlane;
        float m00, m11, m22, m32;
    };
    // m11 is the cotangent of half the field of view and m00 is m11 / aspect: for 90 degrees and
    // aspect 2, 1 and 0.5. m22 is far / (far - near) = 101 / 100, and m32 is -near times that.
    const Case cases[] = {
        {90, 2, 1, 101, 0.5f, 1, 1.01f, -1.01f},
        {45, 4.0f / 3.0f, 1, 10000, 1.810660f, 2.414214f, 1.0001f, -1.0001f},
    };
    for (const Case& c : cases) {
        CMatrix4 m;
        m.SetPerspective(c.fieldOfView, c.aspect, c.nearPlane, c.farPlane);
        // The 1 in element 11 copies the view depth into w. In the first case depth 1 gives (1.01
        // - 1.01) / 1 = 0 and depth 101 gives (102.01 - 1.01) / 101 = 1.
        const float expected[16] = {c.m00, 0, 0, 0, 0, c.m11, 0, 0, 0, 0, c.m22, 1, 0, 0, c.m32, 0};
        ExpectMatrixNear(m, expected, "perspective");
    }
}

TEST(Matrix4, LookAtPutsTheTargetStraightAheadAtItsDistance)
{
    struct Case {
        const char* what;
        CVector3 eye, target, up;
        CVector3 right; // a world point to the viewer's right
    };
    // The right side is up x forward in this left-handed system. Looking along -x with y up gives
    // (0, 1, 0) x (-1, 0, 0) = (0, 0, 1), hence the point at z = 3.
    const Case cases[] = {
        {"along +z", {0, 0, -10}, {0, 0, 0}, {0, 1, 0}, {3, 0, 0}},
        {"along -x", {10, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 3}},
        {"from above with z up", {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {-3, 0, 0}},
    };
    for (const Case& c : cases) {
        CMatrix4 view;
        kv::MatrixLookAt(view, c.eye, c.target, c.up);
        const float distance = (c.target - c.eye).Length();
        ExpectVectorNear(view.TransformPoint(c.target), {0, 0, distance}, c.what);
        const CVector3 right = view.TransformPoint(c.right);
        EXPECT_NEAR(right.x, 3.0f, 1e-5f) << c.what;
        // The last column must stay 0, 0, 0, 1 for the view to be affine; two of its elements are
        // compared exactly.
        EXPECT_EQ(view.m[3], 0.0f);
        EXPECT_EQ(view.m[15], 1.0f);
    }
}

TEST(Matrix4, ObjectLookAtAimsTheZAxisAndKeepsThePosition)
{
    CMatrix4 facing;
    facing.SetObjectFacing({0, -10, 500}, {0, 0, 1}, {0, 1, 0});
    const float straight[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -10, 500, 1};
    ExpectMatrixNear(facing, straight, "facing +z");

    CMatrix4 aimed;
    aimed.SetObjectLookAt({1, 2, 3}, {11, 2, 3}, {0, 1, 0});
    // The target lies along +x from (1, 2, 3), so the local point one unit along z lands at x = 2.
    // This shows that the axis has unit length as well as the right direction.
    ExpectVectorNear(aimed.TransformPoint({0, 0, 1}), {2, 2, 3}, "z axis points at the target");
    ExpectVectorNear(aimed.TransformPoint({0, 1, 0}), {1, 3, 3}, "y stays up");
}

TEST(Matrix4, ScaleRowsTouchesNothingForUnitScaleAndWholeRowsOtherwise)
{
    CMatrix4 m;
    // Element 3 is the fourth one of row 0. It goes from 5 to 10 below, so the scaling reaches all
    // four columns.
    m.m[3] = 5;
    m.ScaleRows({1, 1, 1});
    EXPECT_EQ(m.m[3], 5.0f);
    EXPECT_EQ(m.m[0], 1.0f);
    m.ScaleRows({2, 1, 1});
    EXPECT_EQ(m.m[3], 10.0f);
    EXPECT_EQ(m.m[0], 2.0f);
}

TEST(Matrix, TransformResultsAreIndependentValues)
{
    // A reference to a shared result would change with the next call. The check is made at compile
    // time, and the operands of decltype are not evaluated.
    static_assert(!std::is_reference_v<decltype(CMatrix4().TransformPoint({}))>);
    static_assert(!std::is_reference_v<decltype(CMatrix3().TransformVector({}))>);
    const CMatrix4 move = Translation(1, 0, 0);
    const CVector3 first = move.TransformPoint({1, 1, 1});
    const CVector3 second = move.TransformPoint({5, 5, 5});
    EXPECT_EQ(first, CVector3(2, 1, 1));
    EXPECT_EQ(second, CVector3(6, 5, 5));

    const CMatrix3 turn;
    CVector3 v(0.5f, 1e-9f, -2);
    // The result is assigned to its own input, and y = 1e-9 has to come out as exactly 0.
    v = turn.TransformVector(v);
    EXPECT_EQ(v, CVector3(0.5f, 0, -2)) << "tiny components become 0, the input may be the output";
}

TEST(Matrix3, RotateZTurnsRowsAndZeroLeavesTheMatrixAlone)
{
    CMatrix3 m;
    // Values outside the identity pattern give the comparison below something to lose if a turn by
    // 0 rewrites the matrix.
    m.m[2] = 0.1f;
    m.m[5] = 0.2f;
    const CMatrix3 before = m;
    m.RotateZ(0);
    EXPECT_EQ(memcmp(m.m, before.m, sizeof(m.m)), 0);

    m.SetIdentity();
    m.RotateZ(90);
    ExpectVectorNear(m.TransformVector({1, 0, 0}), {0, 1, 0}, "x turns to y");
    ExpectVectorNear(m.TransformVector({0, 0, 1}), {0, 0, 1}, "row 2 unchanged");
}

TEST(OrientedBox, ContainsPointsOnItsFacesAndFollowsItsTransform)
{
    COrientedBox box({-1, -1, -1}, {1, 1, 1});
    COrientedBox moved = box;
    const float h = std::sqrt(0.5f);
    // The scale acts along the box's own axes before the turn: half extents (2, 1, 1), with axis 0
    // now pointing along y. The box therefore covers x from 9 to 11, y from -2 to 2 and z from -1
    // to 1.
    moved.Transform(CQuaternion(0, 0, h, h), {10, 0, 0}, {2, 1, 1});
    COrientedBox offCentre({1, 1, 1}, {3, 3, 3});
    // The centre stays at (2, 2, 2) and the half extents grow from 1 to 2, so each axis runs from
    // 0 to 4. A scaled centre would let the point at z = 4.1 in.
    offCentre.Transform(CQuaternion(), {0, 0, 0}, {2, 2, 2});

    struct Case {
        const char* what;
        // A reference, so the boxes above must outlive the table.
        const COrientedBox& box;
        CVector3 point;
        bool inside;
    };
    const Case cases[] = {
        {"centre", box, {0, 0, 0}, true},
        {"on a face", box, {1, 0, 0}, true},
        {"on a corner", box, {-1, 1, -1}, true},
        {"just outside", box, {1.0001f, 0, 0}, false},
        {"NaN", box, {kNaN, 0, 0}, false},
        {"turned axis 0 scaled by 2", moved, {10, 1.9f, 0}, true},
        {"turned axis 1 not scaled", moved, {11.5f, 0, 0}, false},
        {"turned and moved", moved, {9.1f, -1.9f, 0.9f}, true},
        {"centre not scaled", offCentre, {3.9f, 2, 2}, true},
        {"scaled half extent", offCentre, {2, 2, 4.1f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.box.ContainsPoint(c.point), c.inside) << c.what;
}

TEST(Color, FloatChannelsBecomeBytesHeldToTheByteRange)
{
    struct Case {
        float channel;
        uint8_t color; // c × 255 + 0.5 truncated, held to 0..255
        uint8_t alpha; // alpha × 255 truncated, 255 outside 0..255
    };
    // Colour rounds and alpha truncates: 0.5 x 255 = 127.5 gives 128 and 127. Alpha is tested
    // after the multiplication, so -0.5 (-127.5) is out of range and gives 255, while -0.001
    // (-0.255) truncates to 0.
    const Case cases[] = {
        {1.0f, 255, 255}, {0.5f, 128, 127}, {0.0f, 0, 0},   {0.999f, 255, 254},
        {1.5f, 255, 255}, {2.0f, 255, 255}, {-0.5f, 0, 255}, {-0.001f, 0, 0},
        {kNaN, 0, 255},   {1e30f, 255, 255}, {-1e30f, 0, 255},
    };
    for (const Case& c : cases) {
        // Only red varies. Green stays at 0.25 x 255 + 0.5 = 64.25, which is 64, so a mixed-up
        // channel shows.
        const float rgb[3] = {c.channel, 0.25f, 1.0f};
        // No row expects a 1, so an output that was not written fails.
        uint8_t r = 1, g = 1, b = 1;
        kv::ColorToBytes(rgb, r, g, b);
        EXPECT_EQ(r, c.color) << c.channel;
        EXPECT_EQ(g, 64);
        EXPECT_EQ(b, 255);
        EXPECT_EQ(kv::AlphaToByte(c.channel), c.alpha) << c.channel;
    }
}
