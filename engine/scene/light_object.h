#pragma once
// A scene object carrying a light whose position and direction follow the
// object's world placement at every update.

#include "engine/scene/scene_object.h"
#include "kv/Light.h"

namespace kv {

class CLightObject : public CSceneObject {
public:
    explicit CLightObject(CSectorMap* world);

    void Update(const CQuaternion* parentOrientation, const CVector3* parentPosition,
                const CVector3* parentScaling) override;
    int32_t SaveBinary(IStream* stream) override;
    int32_t LoadBinary(SObjectContext* context, IStream* stream) override;

    // For the object-record readers and the level's lights.
    const SLight& GetLight() const { return m_light; }
    void SetLight(const SLight& light) { m_light = light; }
    const CVector3& GetDirection() const { return m_direction; }
    void SetDirection(const CVector3& direction) { m_direction = direction; }

private:
    CVector3 m_direction;
    // Until a record sets them, the type is a point light and every other
    // field 0.
    SLight m_light{};
};

} // namespace kv
