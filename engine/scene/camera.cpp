/*
 * Turns a camera's local placement, viewport, clip distances and field of view into a view matrix,
 * a projection matrix and six frustum planes. The setters only store values and raise m_dirty; the
 * first matrix or frustum getter called afterwards runs CameraUpdate, which rebuilds everything
 * together. The frustum can then test points and boxes against its planes. Apart from that, the
 * pan settings shape a quadratic Bezier curve that is built anew whenever one of them is set. The
 * two halves meet in SetMode, where mode 2 also turns the camera.
 */
#include "engine/scene/camera.h"

#include <cmath>
#include <cstring>

#include "core/module_memory.h"
#include "kv/IMemory.h"

namespace kv {
namespace {

// 1/180 and 1/sqrt(2) in single precision, to the digits the stored camera
// paths were made with.
constexpr float ONE_OVER_180 = 0.0055555557f;
// Used as a fraction of the pan range, for the curve's middle point when no slowdown is set.
constexpr float HALF_SQRT2 = 0.707106f;

} // namespace

bool CFrustum::Update(const CMatrix4* viewProjection, bool normalise)
{
    m_matrix.Copy(*viewProjection);
    // Column k holds the four factors that give clip coordinate k of a point, so sums of columns
    // are planes in the space the matrix starts from.
    const auto column = [&](uint32_t k) {
        return SPlane{m_matrix.GetElement(0, k), m_matrix.GetElement(1, k), m_matrix.GetElement(2, k),
                      m_matrix.GetElement(3, k)};
    };
    const auto add = [](const SPlane& p, const SPlane& q, float sign) {
        return SPlane{p.a + sign * q.a, p.b + sign * q.b, p.c + sign * q.c, p.d + sign * q.d};
    };
    const SPlane c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
    // A point is inside on the left when x >= -w, that is w + x >= 0, hence column 3 plus column
    // 0; the right side is w - x >= 0.
    m_planes[FRUSTUM_LEFT] = add(c3, c0, 1.0f);
    m_planes[FRUSTUM_RIGHT] = add(c3, c0, -1.0f);
    m_planes[FRUSTUM_TOP] = add(c3, c1, -1.0f);
    m_planes[FRUSTUM_BOTTOM] = add(c3, c1, 1.0f);
    // Depth runs from 0 to w, so z >= 0 alone is the near plane and no w is added.
    m_planes[FRUSTUM_NEAR] = c2;
    m_planes[FRUSTUM_FAR] = add(c3, c2, -1.0f);
    if (normalise) {
        for (SPlane& plane : m_planes) {
            // Dividing d along with the normal keeps the plane where it is and makes Distance a
            // true length. Without this step the signs are still right, but the distances are
            // scaled.
            const float length = std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
            plane.a /= length;
            plane.b /= length;
            plane.c /= length;
            plane.d /= length;
        }
    }
    return true;
}

bool CFrustum::ContainsPoint(const CVector3& p) const
{
    for (const SPlane& plane : m_planes) {
        // Written as a negated >= so that a NaN distance counts as outside; a point exactly on a
        // plane is inside.
        if (!(plane.Distance(p) >= 0.0f))
            return false;
    }
    return true;
}

bool CFrustum::IntersectsBox(const COrientedBox& box) const
{
    for (const SPlane& plane : m_planes) {
        const CVector3 normal(plane.a, plane.b, plane.c);
        // The box's reach along the plane's normal, in the plane's units.
        float reach = 0.0f;
        // Each axis adds its half extent projected on the normal. With normal (1, 0, 0), axes
        // along x, y and z and half extents 2, 1, 1 the reach is 2: a centre at distance -1.5
        // passes, one at -3 does not.
        for (uint32_t i = 0; i < 3; ++i)
            reach += std::fabs(box.halfExtents[i] * Dot(normal, box.axes[i]));
        if (!(plane.Distance(box.centre) + reach >= 0.0f))
            return false;
    }
    return true;
}

CBezierCurve::CBezierCurve(uint32_t degree, const float* points) : m_degree(degree)
{
    const uint32_t count = degree + 1;
    m_points = static_cast<SCurvePoint*>(ModuleMemory()->Alloc(count * sizeof(SCurvePoint)));
    m_binomials = static_cast<float*>(ModuleMemory()->Alloc(count * count * sizeof(float)));
    // With either block missing the curve stays usable as an object: Evaluate then gives (0, 0)
    // for any t.
    if (!m_points || !m_binomials) {
        m_degree = 0;
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        m_points[i] = {points[2 * i], points[2 * i + 1]};
    memset(m_binomials, 0, count * count * sizeof(float));
    // Pascal's triangle, row k in the first k + 1 entries of row k.
    for (uint32_t k = 0; k < count; ++k) {
        // For degree 2 the rows are 1 0 0, 1 1 0 and 1 2 1. The inner loop first runs at k = 2,
        // where the middle entry is 1 + 1.
        float* row = m_binomials + k * count;
        row[0] = row[k] = 1.0f;
        const float* above = row - count;
        for (uint32_t i = 1; i < k; ++i)
            row[i] = above[i - 1] + above[i];
    }
}

CBezierCurve::~CBezierCurve()
{
    ModuleMemory()->Free(m_points);
    ModuleMemory()->Free(m_binomials);
}

SCurvePoint* CBezierCurve::Evaluate(SCurvePoint* out, float t)
{
    if (!m_points || !m_binomials) {
        *out = {};
        return out;
    }
    const uint32_t n = m_degree;
    if (n == 0) {
        *out = m_points[0];
        return out;
    }
    // Horner's scheme: each round multiplies the sum by s once more while u gains a power of t.
    // For degree 2 this gives s²·P0 + 2st·P1 + t²·P2, so points (0, 0), (0.5, 0.2), (1, 1) at t =
    // 0.5 give (0.5, 0.35). t is not clamped.
    const float s = 1.0f - t;
    SCurvePoint acc{s * m_points[0].x, s * m_points[0].y};
    float u = t;
    for (uint32_t i = 1; i < n; ++i) {
        const float weight = u * GetBinomial(n, i);
        acc = {(acc.x + weight * m_points[i].x) * s, (acc.y + weight * m_points[i].y) * s};
        u *= t;
    }
    *out = {acc.x + u * m_points[n].x, acc.y + u * m_points[n].y};
    return out;
}

CCamera::CCamera(CSectorMap* world) : CSceneObject(world), m_frustum(new CFrustum)
{
    m_type = SCENE_OBJECT_CAMERA;
    m_recordVersion = 1;
    // The axes are zeroed explicitly, so the restraint has no directions until a box is assigned.
    for (CVector3& axis : m_moveRestraint.axes)
        axis = CVector3();
}

CCamera::~CCamera()
{
    delete m_panCurve;
}

void CCamera::SetPosition(const CVector3* position)
{
    CSceneObject::SetPosition(position);
    m_dirty = true;
}

void CCamera::SetOrientation(const CQuaternion* orientation)
{
    CSceneObject::SetOrientation(orientation);
    m_dirty = true;
}

void CCamera::SetScaling(const CVector3* scaling)
{
    // The scaling enters neither matrix, yet a change of it still causes a rebuild.
    CSceneObject::SetScaling(scaling);
    m_dirty = true;
}

void CCamera::SetViewport(SViewport viewport)
{
    m_viewport = viewport;
    // The casts keep the fraction: 1280 by 720 gives about 1.78, not 1. A height of 0 falls back
    // to 1 instead of dividing by it.
    m_aspect = viewport.height ? float(viewport.width) / float(viewport.height) : 1.0f;
    m_dirty = true;
}

void CCamera::SetClip(float nearPlane, float farPlane)
{
    m_near = nearPlane;
    m_far = farPlane;
    m_dirty = true;
}

void CCamera::SetFov(float degrees)
{
    m_fov = degrees;
    m_dirty = true;
}

const CMatrix4* CCamera::GetView()
{
    CameraUpdate();
    return &m_view;
}

const CMatrix4* CCamera::GetProjection()
{
    CameraUpdate();
    return &m_projection;
}

CFrustum* CCamera::GetFrustum()
{
    CameraUpdate();
    return m_frustum.Get();
}

void CCamera::CameraUpdate()
{
    // GetLookDirection does not come through here, so it returns the direction of the last rebuild
    // even while m_dirty is set.
    if (!m_dirty)
        return;
    m_projection.SetPerspective(m_fov, m_aspect, m_near, m_far);
    // The local placement: a parent does not move the view.
    m_lookDirection = CMatrix4(m_orientation).TransformPoint(CVector3(0.0f, 0.0f, 1.0f));
    const CVector3 up = m_orientation.Rotate(CVector3(0.0f, 1.0f, 0.0f));
    // The target is one step along the look direction, which therefore has to be computed first.
    MatrixLookAt(m_view, m_position, m_position + m_lookDirection, up);
    CMatrix4 viewProjection;
    CMatrix4::Multiply(viewProjection, m_projection, m_view);
    // The frustum may be null when its allocation failed; the matrices are still rebuilt.
    if (m_frustum)
        m_frustum->Update(&viewProjection, true);
    m_dirty = false;
    ++m_rebuilds;
}

void CCamera::SetMode(uint32_t mode)
{
    if (mode == 0) {
        // Only the second half extent decides whether a restraint is already there; one above
        // 0.0001 is kept.
        if (!(m_moveRestraint.halfExtents[1] > 0.0001f)) {
            const CVector3 corner(-10000.0f, -10000.0f, -10000.0f);
            m_moveRestraint = COrientedBox(corner, corner);
        }
    } else if (mode == 2) {
        // Mode 2 starts from the base orientation, so that has to be set before the mode. Going
        // through SetOrientation also marks the matrices for a rebuild.
        const CQuaternion base = m_baseOrientation;
        SetOrientation(&base);
        BuildPanCurve();
    }
    m_mode = mode;
}

void CCamera::SetMaxRotation(const CQuaternion* base, const float restraints[2])
{
    m_baseOrientation = *base;
    m_rotationRestraints[0] = restraints[0];
    m_rotationRestraints[1] = restraints[1];
}

void CCamera::SetPanRestraints(const CQuaternion* base, float degrees)
{
    m_baseOrientation = *base;
    // Stored as a fraction of a half turn: 90 degrees become 0.5.
    m_panDeflection = degrees * ONE_OVER_180;
    BuildPanCurve();
}

void CCamera::SetPanSlowdown(float time, float deflection)
{
    // Both values are scaled by the settings of this moment, so m_rotateSpeed must be non-zero and
    // m_panDeflection set beforehand. A deflection of 0.5 with a pan deflection of 0.5 is stored
    // as 0.25.
    m_panSlowdownTime = time / m_rotateSpeed;
    m_panSlowdownDeflection = deflection * m_panDeflection;
    BuildPanCurve();
}

void CCamera::BuildPanCurve()
{
    // With no slowdown the middle point goes on the line between the end points, which makes the
    // curve straight: a pan deflection of 0.5 puts it at about (0.707, 0.354). The values are
    // stored in the members, so later builds find them set.
    if (std::sqrt(m_panSlowdownTime * m_panSlowdownTime + m_panSlowdownDeflection * m_panSlowdownDeflection) == 0.0f) {
        m_panSlowdownTime = HALF_SQRT2;
        m_panSlowdownDeflection = m_panDeflection * HALF_SQRT2;
    }
    // The camera owns the curve, so a pointer from GetPanCurve is dead after the next build.
    delete m_panCurve;
    const float points[6] = {0.0f, 0.0f, m_panSlowdownTime, m_panSlowdownDeflection, 1.0f, m_panDeflection};
    m_panCurve = new CBezierCurve(2, points);
}

} // namespace kv
