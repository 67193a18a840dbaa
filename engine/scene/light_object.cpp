#include "engine/scene/light_object.h"

namespace kv {

CLightObject::CLightObject(CSectorMap* world) : CSceneObject(world)
{
    m_type = SCENE_OBJECT_LIGHT;
    m_recordVersion = 1;
}

void CLightObject::Update(const CQuaternion* parentOrientation, const CVector3* parentPosition,
                          const CVector3* parentScaling)
{
    CSceneObject::Update(parentOrientation, parentPosition, parentScaling);
    m_light.position[0] = m_worldPosition.x;
    m_light.position[1] = m_worldPosition.y;
    m_light.position[2] = m_worldPosition.z;
    // Turned by the parent alone: the light object's own orientation does
    // not aim it, and the result is not normalised, which the levels' lights
    // rely on.
    const CVector3 direction = parentOrientation->Rotate(m_direction);
    m_light.direction[0] = direction.x;
    m_light.direction[1] = direction.y;
    m_light.direction[2] = direction.z;
}

} // namespace kv
