// The camera's text record: its viewport, lens, mode, restraints and
// speeds after the scene object's own elements. Its binary record is the
// scene object's.

#include "engine/objects/object_text.h"
#include "engine/scene/camera.h"
#include "kv/IConfigNode.h"

namespace kv {

IConfigNode* CCamera::SaveText(IConfigNode* parent)
{
    using namespace text_record;
    IConfigNode* element = CSceneObject::SaveText(parent);
    if (!element)
        return nullptr;
    AddElement(element, "Viewport", [&](IConfigNode* node) {
        node->SetInt("x", m_viewport.x);
        node->SetInt("y", m_viewport.y);
        node->SetInt("width", int32_t(m_viewport.width));
        node->SetInt("height", int32_t(m_viewport.height));
    });
    AddElement(element, "Clip", [&](IConfigNode* node) {
        node->SetFloat("near", m_near);
        node->SetFloat("far", m_far);
        node->SetFloat("fov", m_fov);
    });
    AddInt(element, "mode", int32_t(m_mode));
    AddElement(element, "maxrotation", [&](IConfigNode* node) {
        node->SetVector4("base", &m_baseOrientation.x);
        node->SetFloat("restraintx", m_rotationRestraints[0]);
        node->SetFloat("restrainty", m_rotationRestraints[1]);
    });
    AddElement(element, "panrestraints", [&](IConfigNode* node) {
        node->SetVector4("base", &m_baseOrientation.x);
        node->SetFloat("deflection", m_panDeflection * 180.0f);
    });
    AddFloat(element, "rotatespeed", m_rotateSpeed);
    AddElement(element, "panslowdown", [&](IConfigNode* node) {
        node->SetFloat("time", m_panSlowdownTime * m_rotateSpeed);
        node->SetFloat("deflection", m_panSlowdownDeflection / m_panDeflection);
    });
    AddBox(element, "moverestraint", m_moveRestraint);
    AddVector3(element, "rotateaxis", &m_rotateAxis.x);
    AddFloat(element, "movespeed", m_moveSpeed);
    AddVector3(element, "followoffset", &m_followOffset.x);
    AddVector3(element, "orientationoffset", &m_orientationOffset.x);
    return element;
}

IConfigNode* CCamera::LoadText(SObjectContext* context, IConfigNode* element)
{
    using namespace text_record;
    if (!CSceneObject::LoadText(context, element))
        return nullptr;
    ReadElement(element, "Viewport", [&](IConfigNode* node) {
        SViewport viewport = m_viewport;
        viewport.x = node->GetInt("x", 0);
        viewport.y = node->GetInt("y", 0);
        viewport.width = uint32_t(node->GetInt("width", 0));
        viewport.height = uint32_t(node->GetInt("height", 0));
        SetViewport(viewport);
    });
    ReadElement(element, "Clip", [&](IConfigNode* node) {
        SetClip(node->GetFloat("near", m_near), node->GetFloat("far", m_far));
        SetFov(node->GetFloat("fov", m_fov));
    });
    ReadElement(element, "mode", [&](IConfigNode* node) { SetMode(uint32_t(node->GetInt("value", int32_t(m_mode)))); });
    ReadElement(element, "maxrotation", [&](IConfigNode* node) {
        CQuaternion base = m_baseOrientation;
        node->GetVector4("base", &base.x);
        const float restraints[2] = {node->GetFloat("restraintx", m_rotationRestraints[0]),
                                     node->GetFloat("restrainty", m_rotationRestraints[1])};
        SetMaxRotation(&base, restraints);
    });
    ReadElement(element, "panrestraints", [&](IConfigNode* node) {
        CQuaternion base = m_baseOrientation;
        node->GetVector4("base", &base.x);
        // The stored deflection is in half turns; the element's is in degrees.
        SetPanRestraints(&base, node->GetFloat("deflection", m_panDeflection * 180.0f));
    });
    ReadFloat(element, "rotatespeed", m_rotateSpeed);
    ReadElement(element, "panslowdown", [&](IConfigNode* node) {
        SetPanSlowdown(node->GetFloat("time", 0.0f), node->GetFloat("deflection", 0.0f));
    });
    ReadBox(element, "moverestraint", m_moveRestraint);
    ReadElement(element, "rotateaxis", [&](IConfigNode* node) {
        node->GetVector3("value", &m_rotateAxis.x);
        m_rotateAxis.Normalize(m_rotateAxis);
    });
    ReadFloat(element, "movespeed", m_moveSpeed);
    ReadVector3(element, "followoffset", &m_followOffset.x);
    ReadVector3(element, "orientationoffset", &m_orientationOffset.x);
    return element;
}

} // namespace kv
