#include "engine/scene/scene_object.h"

#include <cstring>
#include <utility>

#include "engine/scene/sector_map.h"
#include "kv/Ref.h"

namespace kv {
namespace {

COrientedBox ZeroBox()
{
    COrientedBox box;
    for (CVector3& axis : box.axes)
        axis = CVector3();
    return box;
}

} // namespace

CSceneObject::CSceneObject(CSectorMap* world)
    : m_world(CRef<CSectorMap>::Share(world)), m_localBox(ZeroBox()), m_worldBox(ZeroBox())
{
    m_worldScaling = CVector3(0.0f, 0.0f, 0.0f);
}

CSceneObject::~CSceneObject()
{
    m_name.Clear();
    for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
        CSceneObject*& child = m_children.At(i);
        --child->m_listings;
        child->SetParent(nullptr);
        // Emptied before the release, so that nothing the child's destruction
        // does can reach it through this list again.
        CSceneObject* released = child;
        child = nullptr;
        released->Release();
    }
    m_world.Reset();
    m_children.Clear();
}

const char* CSceneObject::GetName()
{
    return m_name.GetData();
}

int32_t CSceneObject::SetName(const char* name)
{
    m_name = CEngineString(name);
    return 1;
}

uint32_t CSceneObject::GetType()
{
    return m_type;
}

void CSceneObject::SetFlags(uint32_t flags)
{
    m_flags = flags;
}

uint32_t CSceneObject::GetFlags()
{
    return m_flags;
}

void CSceneObject::SetSectorId(uint32_t sectorId)
{
    m_sectorId = sectorId;
}

uint32_t CSceneObject::GetSectorId()
{
    return m_sectorId;
}

void CSceneObject::GetPosition(CVector3* position)
{
    *position = m_position;
}

void CSceneObject::SetPosition(const CVector3* position)
{
    if (m_flags & SCENE_FLAG_TRANSFORM_LOCKED)
        return;
    m_position = *position;
    if (m_flags & (SCENE_FLAG_FOLLOW_SECTORS | SCENE_FLAG_ROOT))
        FollowSectors(m_position);
}

void CSceneObject::FollowSectors(const CVector3& position)
{
    if (!m_world)
        return;
    CSector* current = m_world->FindSector(m_sectorId, 0);
    if (!current)
        return;
    // The sector's own scene-object box stays empty; the region it covers is
    // its area, the box that FindSectorAt tests too.
    if (current->GetArea().ContainsPoint(position))
        return;
    CSector* next = m_world->FindSectorAt(&position);
    // Outside every sector the object stays where it was rather than being
    // taken out of one sector with nowhere to go.
    if (!next)
        return;
    // The old sector's reference may be the last until the new one has its own.
    const CRef<CSceneObject> keep = CRef<CSceneObject>::Share(this);
    current->RemoveChild(this);
    next->AddChild(this);
    // The sector's own scene-object sector id is never set (it reads 0), so
    // the object takes the sector's id, which FindSector finds it by again.
    m_sectorId = next->GetIdLow();
}

void CSceneObject::GetOrientation(CQuaternion* orientation)
{
    *orientation = m_orientation;
}

void CSceneObject::SetOrientation(const CQuaternion* orientation)
{
    if (!(m_flags & SCENE_FLAG_TRANSFORM_LOCKED))
        m_orientation = *orientation;
}

void CSceneObject::GetScaling(CVector3* scaling)
{
    *scaling = m_scaling;
}

void CSceneObject::SetScaling(const CVector3* scaling)
{
    if (!(m_flags & SCENE_FLAG_TRANSFORM_LOCKED))
        m_scaling = *scaling;
}

void CSceneObject::Update(const CQuaternion* parentOrientation, const CVector3* parentPosition,
                          const CVector3* parentScaling)
{
    if (!(m_flags & SCENE_FLAG_STATIC) || (m_flags & SCENE_FLAG_DIRTY)) {
        parentOrientation->Multiply(m_worldOrientation, m_orientation);
        // The parent's scaling sizes the child but does not spread it out.
        m_worldPosition = parentOrientation->Rotate(m_position) + *parentPosition;
        m_worldScaling = CVector3(m_scaling.x * parentScaling->x, m_scaling.y * parentScaling->y,
                                  m_scaling.z * parentScaling->z);
        m_worldBox = m_localBox;
        m_worldBox.Transform(m_worldOrientation, m_worldPosition, m_worldScaling);
        m_flags &= ~uint32_t(SCENE_FLAG_DIRTY);
    }
    VisitChildren([this](CSceneObject* child) {
        child->Update(&m_worldOrientation, &m_worldPosition, &m_worldScaling);
        return false;
    });
}

void CSceneObject::GetWorldPosition(CVector3* position)
{
    *position = m_worldPosition;
}

void CSceneObject::GetWorldOrientation(CQuaternion* orientation)
{
    *orientation = m_worldOrientation;
}

void CSceneObject::GetWorldScaling(CVector3* scaling)
{
    *scaling = m_worldScaling;
}

void CSceneObject::SetLocalBox(COrientedBox box)
{
    m_localBox = box;
}

COrientedBox* CSceneObject::GetLocalBox(COrientedBox* box)
{
    *box = m_localBox;
    return box;
}

COrientedBox* CSceneObject::GetWorldBox(COrientedBox* box)
{
    *box = m_worldBox;
    return box;
}

int32_t CSceneObject::Render(IDrawcore* kernel, CCamera* camera, IShader* shader)
{
    RenderChildren(kernel, camera, shader);
    return 1;
}

void CSceneObject::RenderChildren(IDrawcore* kernel, CCamera* camera, IShader* shader)
{
    VisitChildren([&](CSceneObject* child) {
        child->Render(kernel, camera, shader);
        return false;
    });
}

bool CSceneObject::IsSelfOrAncestor(const CSceneObject* object) const
{
    for (const CSceneObject* link = this; link; link = link->m_parent) {
        if (link == object)
            return true;
    }
    return false;
}

int32_t CSceneObject::SetParent(CSceneObject* parent)
{
    // Parent links stay free of loops, so every climb up them ends.
    if (parent && parent->IsSelfOrAncestor(this))
        return 0;
    m_parent = parent;
    return 1;
}

CSceneObject* CSceneObject::GetParent()
{
    if (m_parent)
        m_parent->AddRef();
    return m_parent;
}

CSceneObject* CSceneObject::GetRoot()
{
    if (m_parent && !(m_flags & SCENE_FLAG_ROOT))
        return m_parent->GetRoot();
    AddRef();
    return this;
}

uint32_t CSceneObject::GetChildCount()
{
    return m_children.GetCount();
}

CSceneObject* CSceneObject::GetChild(uint32_t index)
{
    if (index >= GetChildCount() || index >= m_children.GetCount())
        return nullptr;
    CSceneObject* child = ChildAt(index);
    child->AddRef();
    return child;
}

CSceneObject* CSceneObject::FindChild(const char* name)
{
    if (!name)
        return nullptr;
    for (uint32_t i = 0; i < GetChildCount() && i < m_children.GetCount(); ++i) {
        CSceneObject* child = ChildAt(i);
        const char* childName = child->GetName();
        if (childName && std::strcmp(childName, name) == 0) {
            child->AddRef();
            return child;
        }
    }
    CSceneObject* found = nullptr;
    VisitChildren([&](CSceneObject* child) {
        found = child->FindChild(name);
        return found != nullptr;
    });
    return found;
}

int32_t CSceneObject::AddChild(CSceneObject* child)
{
    // An object that no list holds can be neither a child of this one nor an
    // ancestor of it through a list, so the walks below are only made for
    // objects already placed somewhere: reading n children from an object
    // file costs n steps, not the square of n.
    if (!child || (child->m_listings != 0 && HasChild(child, false)))
        return 0;
    // A child that already holds this object below it, or stands above it,
    // would close a loop that every walk of the tree would follow for ever.
    if (IsSelfOrAncestor(child) || (m_listings != 0 && child->HasChild(this, true)))
        return 0;
    if (m_children.Add(child) == CDynamicArray::ADD_FAILED)
        return 0;
    ++child->m_listings;
    child->SetParent(this);
    child->AddRef();
    return 1;
}

int32_t CSceneObject::RemoveChild(CSceneObject* object)
{
    for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
        if (ChildAt(i) == object)
            return RemoveChildAt(i);
    }
    int32_t removed = 0;
    VisitChildren([&](CSceneObject* child) {
        removed = child->RemoveChild(object);
        return removed == 1;
    });
    return removed;
}

int32_t CSceneObject::RemoveChildAt(uint32_t index)
{
    if (index >= GetChildCount() || index >= m_children.GetCount())
        return 0;
    CSceneObject* child = ChildAt(index);
    // The entry goes before the release, whose destruction may walk this list.
    m_children.RemoveAt(index, 1);
    --child->m_listings;
    child->SetParent(nullptr);
    child->Release();
    return 1;
}

int32_t CSceneObject::HasChild(CSceneObject* object, bool recursive)
{
    for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
        if (ChildAt(i) == object)
            return 1;
    }
    if (!recursive)
        return 0;
    int32_t found = 0;
    VisitChildren([&](CSceneObject* child) {
        found = child->HasChild(object, true);
        return found == 1;
    });
    return found;
}

} // namespace kv
