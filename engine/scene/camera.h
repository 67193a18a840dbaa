#pragma once
// The camera: a scene object whose local position and orientation give the
// view matrix and whose viewport, clip distances and field of view give the
// projection, both rebuilt only after a change. It also keeps the settings of
// the game's camera controllers, which its text record carries.

#include <cstdint>

#include "core/module_memory.h"
#include "engine/base/ref_counted.h"
#include "engine/scene/scene_object.h"
#include "kv/Ref.h"

namespace kv {

struct SViewport {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Kept and never used; the game passes 0.
    uint32_t reserved = 0;
};
static_assert(sizeof(SViewport) == 20);

struct SPlane {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;

    float Distance(const CVector3& p) const { return a * p.x + b * p.y + c * p.z + d; }
};

enum FrustumPlane : uint32_t {
    FRUSTUM_LEFT = 0,
    FRUSTUM_RIGHT = 1,
    FRUSTUM_TOP = 2,
    FRUSTUM_BOTTOM = 3,
    FRUSTUM_NEAR = 4,
    FRUSTUM_FAR = 5,
};

// Six planes taken from a view-projection matrix; a point is on the inner
// side of a plane when its distance is not negative.
class CFrustum : public CRefCounted {
public:
    CFrustum() = default;

    // Always true.
    bool Update(const CMatrix4* viewProjection, bool normalise);
    const SPlane& GetPlane(uint32_t index) const { return m_planes[index]; }
    const CMatrix4& GetMatrix() const { return m_matrix; }
    bool ContainsPoint(const CVector3& p) const;
    // False only when the whole box lies outside one plane; a box near a
    // corner of the frustum may pass without touching it.
    bool IntersectsBox(const COrientedBox& box) const;

private:
    SPlane m_planes[6];
    CMatrix4 m_matrix;
};

struct SCurvePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// A Bezier curve in the plane of degree n, in Bernstein form.
class CBezierCurve : public CAllocated {
public:
    // points holds 2 × (degree + 1) floats.
    CBezierCurve(uint32_t degree, const float* points);
    virtual ~CBezierCurve();
    CBezierCurve(const CBezierCurve&) = delete;
    CBezierCurve& operator=(const CBezierCurve&) = delete;

    virtual SCurvePoint* Evaluate(SCurvePoint* out, float t);
    uint32_t GetDegree() const { return m_degree; }
    const SCurvePoint& GetPoint(uint32_t index) const { return m_points[index]; }
    // C(k, i) for 0 <= i <= k <= degree.
    float GetBinomial(uint32_t k, uint32_t i) const { return m_binomials[k * (m_degree + 1) + i]; }

private:
    uint32_t m_degree;
    SCurvePoint* m_points = nullptr;
    float* m_binomials = nullptr;
};

class CCamera : public CSceneObject {
public:
    explicit CCamera(CSectorMap* world);
    ~CCamera() override;

    void SetPosition(const CVector3* position) override;
    void SetOrientation(const CQuaternion* orientation) override;
    void SetScaling(const CVector3* scaling) override;
    IConfigNode* SaveText(IConfigNode* parent) override;
    IConfigNode* LoadText(SObjectContext* context, IConfigNode* element) override;

    void SetViewport(SViewport viewport);
    void SetClip(float nearPlane, float farPlane);
    void SetFov(float degrees);
    const CMatrix4* GetView();
    const CMatrix4* GetProjection();
    // The frustum of the current matrices; null when it could not be made.
    CFrustum* GetFrustum();

    // Controller settings.
    void SetMode(uint32_t mode);
    void SetMaxRotation(const CQuaternion* base, const float restraints[2]);
    void SetPanRestraints(const CQuaternion* base, float degrees);
    void SetPanSlowdown(float time, float deflection);

    const SViewport& GetViewport() const { return m_viewport; }
    float GetAspect() const { return m_aspect; }
    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }
    float GetFov() const { return m_fov; }
    uint32_t GetMode() const { return m_mode; }
    const CVector3& GetLookDirection() const { return m_lookDirection; }
    bool IsDirty() const { return m_dirty; }
    uint32_t GetRebuildCount() const { return m_rebuilds; }
    float GetPanDeflection() const { return m_panDeflection; }
    float GetPanSlowdownTime() const { return m_panSlowdownTime; }
    float GetPanSlowdownDeflection() const { return m_panSlowdownDeflection; }
    const CQuaternion& GetBaseOrientation() const { return m_baseOrientation; }
    const float* GetRotationRestraints() const { return m_rotationRestraints; }
    CBezierCurve* GetPanCurve() const { return m_panCurve; }
    float GetMoveSpeed() const { return m_moveSpeed; }
    float GetRotateSpeed() const { return m_rotateSpeed; }
    const CVector3& GetRotateAxis() const { return m_rotateAxis; }
    const CVector3& GetFollowOffset() const { return m_followOffset; }
    const CVector3& GetOrientationOffset() const { return m_orientationOffset; }
    const COrientedBox& GetMoveRestraint() const { return m_moveRestraint; }

private:
    void CameraUpdate();
    void BuildPanCurve();

    CRef<CFrustum> m_frustum;
    bool m_dirty = true;
    uint32_t m_rebuilds = 0;
    SViewport m_viewport;
    float m_aspect = 1.0f;
    float m_near = 0.0f;
    float m_far = 10000.0f;
    float m_fov = 0.0f;
    float m_moveSpeed = 0.0f;
    float m_rotateSpeed = 0.0f;
    uint32_t m_mode = 5;
    CMatrix4 m_projection;
    CMatrix4 m_view;
    CVector3 m_lookDirection;
    float m_panDeflection = 0.0f;
    CQuaternion m_baseOrientation;
    float m_panSlowdownTime = 0.0f;
    float m_panSlowdownDeflection = 0.0f;
    CBezierCurve* m_panCurve = nullptr;
    CVector3 m_rotateAxis;
    CVector3 m_followOffset;
    CVector3 m_orientationOffset;
    COrientedBox m_moveRestraint;
    float m_rotationRestraints[2] = {90.0f, 180.0f};
};

} // namespace kv
