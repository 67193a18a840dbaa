/*
 * Checks the camera's settings, the view and projection matrices derived from them, the six-plane
 * frustum and the Bezier curve used for panning. Setters mark the camera dirty and a later matrix
 * getter rebuilds, so most tests set, read, then compare with values worked out by hand. Matrices
 * are stored for row vectors, with the translation in elements 12 to 14, and depth runs from 0 to
 * 1. The camera comes from the fixture, while frustums, curves and parent objects made inside a
 * test are given back by that test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/camera.h"
#include "scene_fixture.h"

using kv::CBezierCurve;
using kv::CCamera;
using kv::CFrustum;
using kv::CMatrix4;
using kv::COrientedBox;
using kv::CQuaternion;
using kv::CVector3;
using kv::SCurvePoint;
using kv::SPlane;
using kv::SViewport;
using kv::testing::AxisAngle;

namespace {

class CameraTest : public kv::testing::SceneTest {
protected:
    void SetUp() override { m_camera = new CCamera(nullptr); }
    void TearDown() override
    {
        m_camera->Release();
        SceneTest::TearDown();
    }

    // Field of view 90 and aspect 1: the frustum's sides are at 45 degrees.
    void SetSquareView(float nearPlane, float farPlane)
    {
        m_camera->SetViewport(SViewport{0, 0, 100, 100, 0});
        m_camera->SetClip(nearPlane, farPlane);
        // With cot(45) = 1 and aspect 1, a point lies within the sides while |x| and |y| do not
        // exceed z.
        m_camera->SetFov(90.0f);
    }

    CCamera* m_camera = nullptr;
};

// Compares in storage order with an absolute tolerance, since sines and cosines leave rounding
// errors where the expected value is 0 or 1. The array reference fixes the length at 16, so a
// shorter table does not compile.
void ExpectMatrix(const CMatrix4& actual, const float (&expected)[16], const char* what)
{
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected[i], 1e-5f) << what << " element " << i;
}

TEST_F(CameraTest, NewCameraHasItsInitialSettings)
{
    EXPECT_EQ(m_camera->GetType(), uint32_t(kv::SCENE_OBJECT_CAMERA));
    EXPECT_EQ(m_camera->GetAspect(), 1.0f);
    EXPECT_EQ(m_camera->GetNear(), 0.0f);
    EXPECT_EQ(m_camera->GetFar(), 10000.0f);
    EXPECT_EQ(m_camera->GetFov(), 0.0f);
    EXPECT_EQ(m_camera->GetMode(), 5u);
    EXPECT_EQ(m_camera->GetRotationRestraints()[0], 90.0f);
    EXPECT_EQ(m_camera->GetRotationRestraints()[1], 180.0f);
    // A new camera starts dirty, so the first matrix getter builds from the current settings.
    EXPECT_TRUE(m_camera->IsDirty());
    EXPECT_NE(m_camera->GetFrustum(), nullptr);
}

TEST_F(CameraTest, ViewportGivesTheAspect)
{
    struct SCase {
        uint32_t width, height;
        float aspect;
    };
    // Aspect is width over height, so 600 by 800 gives 0.75. A height of 0 has no quotient and
    // must give 1.
    const SCase cases[] = {{800, 600, 1.3333334f}, {640, 480, 1.3333334f}, {600, 800, 0.75f}, {800, 0, 1.0f}};
    for (const SCase& c : cases) {
        m_camera->SetViewport(SViewport{10, 20, c.width, c.height, 7});
        EXPECT_EQ(m_camera->GetAspect(), c.aspect) << c.width << "x" << c.height;
        EXPECT_EQ(m_camera->GetViewport().reserved, 7u);
        EXPECT_TRUE(m_camera->IsDirty());
    }
}

TEST_F(CameraTest, ProjectionMatchesHandComputedPerspective)
{
    struct SCase {
        float fov, nearPlane, farPlane;
        uint32_t width, height;
        float expected[16];
    };
    // cot(fov / 2) / aspect, cot(fov / 2), far / (far - near), -near · far / (far - near).
    const SCase cases[] = {
        {90.0f, 1.0f, 101.0f, 100, 100, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0}},
        {60.0f, 0.5f, 10.5f, 200, 100, {0.8660254f, 0, 0, 0, 0, 1.7320508f, 0, 0, 0, 0, 1.05f, 1, 0, 0, -0.525f, 0}},
        {120.0f, 0.0f, 50.0f, 100, 50, {0.28867513f, 0, 0, 0, 0, 0.57735027f, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
    };
    // For the second case, cot(30) = 1.7320508, halved by the aspect of 2 to 0.8660254; depth
    // scale is 10.5 / 10 = 1.05 and depth offset is -0.5 · 1.05 = -0.525. A near plane of 0, as in
    // the third, leaves scale 1 and offset 0.
    for (const SCase& c : cases) {
        m_camera->SetViewport(SViewport{0, 0, c.width, c.height, 0});
        m_camera->SetClip(c.nearPlane, c.farPlane);
        m_camera->SetFov(c.fov);
        ExpectMatrix(*m_camera->GetProjection(), c.expected, "projection");
    }
}

TEST_F(CameraTest, ViewComesFromTheLocalPositionAndOrientation)
{
    struct SCase {
        CVector3 position;
        CQuaternion orientation;
        CVector3 look;
        float expected[16];
    };
    // Right, up and look fill the first three columns, and the last row holds minus the position's
    // dot product with each. In the second case right is (0, 0, -1), up (0, 1, 0) and look (1, 0,
    // 0), so position (1, 2, 3) gives 3, -2, -1.
    const SCase cases[] = {
        // Looks at (0, 0, -9) with up (0, 1, 0): a pure move by 10 along Z.
        {{0, 0, -10}, CQuaternion(), {0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1}},
        // Turned a quarter about Y to look along +X: right is -Z.
        {{1, 2, 3}, AxisAngle({0, 1, 0}, 90.0f), {1, 0, 0}, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 3, -2, -1, 1}},
        // Turned a quarter about X to look down -Y, with +Z as up.
        {{0, 5, 0}, AxisAngle({1, 0, 0}, 90.0f), {0, -1, 0}, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 5, 1}},
    };
    for (const SCase& c : cases) {
        m_camera->SetPosition(&c.position);
        m_camera->SetOrientation(&c.orientation);
        ExpectMatrix(*m_camera->GetView(), c.expected, "view");
        kv::testing::ExpectNear(m_camera->GetLookDirection(), c.look, "look direction");
        // A point ahead of the camera lies on the view's Z axis.
        kv::testing::ExpectNear(m_camera->GetView()->TransformPoint(c.position + c.look * 5.0f), {0, 0, 5}, "ahead");
    }
}

TEST_F(CameraTest, ParentDoesNotMoveTheView)
{
    auto* parent = new kv::CSceneObject(nullptr);
    const CVector3 away(100.0f, 0.0f, 0.0f);
    parent->SetPosition(&away);
    parent->AddChild(m_camera);
    const CQuaternion identity;
    const CVector3 origin;
    const CVector3 one(1.0f, 1.0f, 1.0f);
    // Passes the parent's offset of 100 along X down to its children; the view must still be built
    // from the camera's local position, which is the origin.
    parent->Update(&identity, &origin, &one);
    EXPECT_EQ(m_camera->GetView()->GetTranslation(), CVector3());
    // Only the parent is given back here; the fixture releases the camera in TearDown.
    parent->Release();
}

TEST_F(CameraTest, MatricesAreRebuiltOnceAfterEachChange)
{
    SetSquareView(1.0f, 100.0f);
    m_camera->GetView();
    m_camera->GetProjection();
    m_camera->GetView();
    // Three setters and three reads cost one rebuild, because one rebuild serves both matrices and
    // clears the dirty state.
    EXPECT_EQ(m_camera->GetRebuildCount(), 1u);
    // Copied by value, because the getter returns a pointer and the comparison below needs the
    // matrix as it was before the next rebuild.
    const CMatrix4 view = *m_camera->GetView();

    // A locked camera stays where it is but is still rebuilt.
    m_camera->SetFlags(m_camera->GetFlags() | kv::SCENE_FLAG_TRANSFORM_LOCKED);
    const CVector3 elsewhere(5.0f, 5.0f, 5.0f);
    m_camera->SetPosition(&elsewhere);
    EXPECT_TRUE(m_camera->IsDirty());
    EXPECT_EQ(memcmp(m_camera->GetView(), &view, sizeof(view)), 0);
    EXPECT_EQ(m_camera->GetRebuildCount(), 2u);

    const CVector3 twice(2.0f, 2.0f, 2.0f);
    // Scaling also counts as a change, and reading the projection alone is enough to trigger the
    // rebuild.
    m_camera->SetScaling(&twice);
    m_camera->GetProjection();
    EXPECT_EQ(m_camera->GetRebuildCount(), 3u);
}

TEST_F(CameraTest, FrustumOfTheIdentityHasTheClipSpacePlanes)
{
    CFrustum* frustum = new CFrustum;
    const CMatrix4 identity;
    EXPECT_TRUE(frustum->Update(&identity, true));
    // A point is inside where a·x + b·y + c·z + d is not negative. In order these say x >= -1, x
    // <= 1, y <= 1, y >= -1, z >= 0 and z <= 1, so top comes before bottom.
    const SPlane expected[6] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, -1, 1}};
    for (uint32_t i = 0; i < 6; ++i) {
        const SPlane& plane = frustum->GetPlane(i);
        EXPECT_EQ(plane.a, expected[i].a) << i;
        EXPECT_EQ(plane.b, expected[i].b) << i;
        EXPECT_EQ(plane.c, expected[i].c) << i;
        EXPECT_EQ(plane.d, expected[i].d) << i;
    }
    frustum->Release();
}

TEST_F(CameraTest, FrustumPlanesAreNormalisedOnlyWhenAsked)
{
    CMatrix4 scaled;
    scaled.m[0] = 3.0f;
    scaled.m[3] = 4.0f;
    CFrustum* frustum = new CFrustum;
    frustum->Update(&scaled, false);
    // Left: column 3 (4, 0, 0, 1) + column 0 (3, 0, 0, 0).
    EXPECT_EQ(frustum->GetPlane(kv::FRUSTUM_LEFT).a, 7.0f);
    // Normalising divides the whole plane, d included, by the length of its normal: (7, 0, 0, 1)
    // becomes (1, 0, 0, 1/7). The matrix itself is kept as given.
    frustum->Update(&scaled, true);
    EXPECT_EQ(frustum->GetPlane(kv::FRUSTUM_LEFT).a, 1.0f);
    EXPECT_FLOAT_EQ(frustum->GetPlane(kv::FRUSTUM_LEFT).d, 1.0f / 7.0f);
    EXPECT_EQ(frustum->GetMatrix().m[3], 4.0f);
    frustum->Release();
}

TEST_F(CameraTest, FrustumTellsPointsAndBoxesInsideFromOutside)
{
    // From the origin along +Z, sides at 45 degrees, from 1 to 101.
    SetSquareView(1.0f, 101.0f);
    // No matrix getter has run since the settings changed, so the frustum obtained here must
    // already match them.
    CFrustum* frustum = m_camera->GetFrustum();
    ASSERT_NE(frustum, nullptr);
    struct SPointCase {
        CVector3 point;
        bool inside;
    };
    const SPointCase points[] = {
        {{0, 0, 50}, true},     {{0, 0, 0.5f}, false}, {{0, 0, 1.5f}, true},  {{0, 0, 100}, true},
        {{0, 0, 102}, false},   {{49, 0, 50}, true},   {{51, 0, 50}, false},  {{-51, 0, 50}, false},
        {{0, 49, 50}, true},    {{0, -51, 50}, false}, {{0, 0, -50}, false},  {{40, 40, 50}, true},
    };
    for (const SPointCase& c : points)
        EXPECT_EQ(frustum->ContainsPoint(c.point), c.inside) << c.point.x << ", " << c.point.y << ", " << c.point.z;

    struct SBoxCase {
        CVector3 centre;
        float half;
        bool intersects;
    };
    // Around the side plane x = z, the box at x 70 has its centre 20/√2 = 14.1 outside and reaches
    // back only 10/√2 = 7.1, so it misses. At x 60 with half size 15 the distance is 7.1 and the
    // reach 21.2, so it crosses. The last box misses narrowly: 28.3 against 26.9.
    const SBoxCase boxes[] = {
        {{0, 0, 50}, 5, true},    {{70, 0, 50}, 5, false},   {{60, 0, 50}, 15, true}, {{0, 0, -20}, 5, false},
        {{0, 0, -20}, 25, true},  {{0, 0, 110}, 5, false},   {{0, 0, 110}, 10, true}, {{0, -90, 50}, 19, false},
    };
    for (const SBoxCase& c : boxes) {
        const COrientedBox box(c.centre - CVector3(c.half, c.half, c.half), c.centre + CVector3(c.half, c.half, c.half));
        EXPECT_EQ(frustum->IntersectsBox(box), c.intersects) << c.centre.x << ", " << c.centre.z << " half " << c.half;
    }

    // The same box reaches the right side only when turned so that its long
    // axis points at it.
    COrientedBox along({55, -1, 49}, {85, 1, 51});
    // The centre (70, 0, 50) is 14.1 outside the right plane, and half sizes 15 and 1 reach only
    // 16/√2 = 11.3 towards it.
    EXPECT_FALSE(frustum->IntersectsBox(along));
    COrientedBox turned = along;
    // The long axis now runs along the plane's normal and reaches the full 15, more than 14.1. The
    // third axis is turned with it to keep the axes perpendicular.
    turned.axes[0] = kv::Normalized({-1, 0, 1});
    turned.axes[2] = kv::Normalized({1, 0, 1});
    EXPECT_TRUE(frustum->IntersectsBox(turned));
}

TEST_F(CameraTest, BezierCurveFollowsTheBernsteinForm)
{
    const float points[8] = {0, 0, 1, 3, 2, -1, 4, 2};
    // Degree 3 takes four points, given as x, y pairs. The curve is freed with delete, unlike the
    // objects here that are released.
    auto* curve = new CBezierCurve(3, points);
    const float row[4] = {1, 3, 3, 1};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(curve->GetBinomial(3, i), row[i]);
    EXPECT_EQ(curve->GetBinomial(2, 1), 2.0f);
    for (float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        const float s = 1.0f - t;
        const float w[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
        SCurvePoint out;
        EXPECT_EQ(curve->Evaluate(&out, t), &out);
        // The first point is (0, 0), so its weight w[0] adds nothing. At t = 0.5 the weights are
        // 0.125, 0.375, 0.375, 0.125, giving (1.625, 1).
        EXPECT_NEAR(out.x, w[1] * 1 + w[2] * 2 + w[3] * 4, 1e-5f) << t;
        EXPECT_NEAR(out.y, w[1] * 3 - w[2] * 1 + w[3] * 2, 1e-5f) << t;
    }
    delete curve;
}

TEST_F(CameraTest, PanRestraintsBuildTheDefaultPanCurve)
{
    const CQuaternion base = AxisAngle({0, 1, 0}, 20.0f);
    m_camera->SetPanRestraints(&base, 90.0f);
    EXPECT_EQ(m_camera->GetPanDeflection(), 0.5f);
    EXPECT_EQ(m_camera->GetBaseOrientation().y, base.y);
    CBezierCurve* curve = m_camera->GetPanCurve();
    ASSERT_NE(curve, nullptr);
    // Compared exactly, so the curve has to use the literal 0.707106 and not a more precise root
    // of one half.
    EXPECT_EQ(curve->GetPoint(1).x, 0.707106f);
    EXPECT_EQ(curve->GetPoint(1).y, 0.707106f * 0.5f);
    EXPECT_EQ(curve->GetPoint(2).y, 0.5f);
    SCurvePoint middle;
    curve->Evaluate(&middle, 0.5f);
    // Three points make a quadratic with weights 0.25, 0.5, 0.25 at the middle. The start adds
    // nothing and the end is (1, 0.5), so x is about 0.6036 and y half of that, the deflection
    // factor.
    EXPECT_NEAR(middle.x, 0.25f + 0.5f * 0.707106f, 1e-6f);
    EXPECT_NEAR(middle.y, (0.25f + 0.5f * 0.707106f) * 0.5f, 1e-6f);

    // The slowdown time is kept relative to the rotate speed: without one it
    // is not a number, stored as it comes.
    m_camera->SetPanSlowdown(0.0f, 0.0f);
    // NaN is unequal even to itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(m_camera->GetPanSlowdownTime()));
}

TEST_F(CameraTest, ModesSetUpTheirRestraints)
{
    m_camera->SetMode(0);
    const COrientedBox& restraint = m_camera->GetMoveRestraint();
    EXPECT_EQ(restraint.centre, CVector3(-10000.0f, -10000.0f, -10000.0f));
    EXPECT_EQ(restraint.halfExtents[1], 0.0f);
    EXPECT_EQ(restraint.axes[0], CVector3(1, 0, 0));
    EXPECT_EQ(restraint.axes[2], CVector3(0, 0, 1));
    EXPECT_EQ(m_camera->GetMode(), 0u);

    // Mode 2 turns the camera to the base orientation.
    const CQuaternion base = AxisAngle({1, 0, 0}, 30.0f);
    const float restraints[2] = {45.0f, 60.0f};
    m_camera->SetMaxRotation(&base, restraints);
    // Reading the view clears the dirty state, so the check after SetMode shows that the mode
    // change set it again.
    m_camera->GetView();
    m_camera->SetMode(2);
    EXPECT_TRUE(m_camera->IsDirty());
    CQuaternion orientation;
    m_camera->GetOrientation(&orientation);
    EXPECT_EQ(orientation.x, base.x);
    // No pan restraints were set in this test, so the curve must come from the mode change or
    // already be there.
    EXPECT_NE(m_camera->GetPanCurve(), nullptr);
    EXPECT_EQ(m_camera->GetMode(), 2u);

    m_camera->SetMode(7);
    EXPECT_EQ(m_camera->GetMode(), 7u);
}

} // namespace
