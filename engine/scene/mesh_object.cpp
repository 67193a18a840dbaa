/*
 * Draws a named mesh at its object's place in the scene graph. Render gets the mesh through
 * GetMesh, which also refreshes the local box, and builds the matrix from the world values that
 * the last Update stored.
 */
#include "engine/scene/mesh_object.h"

#include "engine/scene/scene_services.h"
#include "kv/IDrawcore.h"
#include "kv/Ref.h"

namespace kv {

CMeshObject::CMeshObject(ISceneServices* services, CSectorMap* world) : CSceneObject(world), m_services(services)
{
    m_type = SCENE_OBJECT_MESH;
    if (m_services)
        m_services->AddRef();
}

CMeshObject::~CMeshObject()
{
    if (m_mesh)
        m_mesh->Release();
    m_meshName.Clear();
    if (m_services)
        m_services->Release();
}

IMesh* CMeshObject::GetMesh()
{
    if (!m_mesh && m_meshName.GetData() && m_services)
        m_mesh = m_services->GetMesh(m_meshName.GetData());
    if (!m_mesh)
        return nullptr;
    // Copied on every successful call, so the mesh's box replaces one given through SetLocalBox.
    m_mesh->GetBox(&m_localBox);
    m_mesh->AddRef();
    // Even a static object takes the mesh's box into its world box at the
    // next update.
    m_flags |= SCENE_FLAG_DIRTY;
    return m_mesh;
}

int32_t CMeshObject::Render(IDrawcore* kernel, CCamera* camera, IShader* shader)
{
    if (const CRef<IMesh> mesh{GetMesh()}) {
        CMatrix4 world(m_worldOrientation);
        world.ScaleRows(m_worldScaling);
        world.SetRow(3, m_worldPosition.x, m_worldPosition.y, m_worldPosition.z);
        kernel->SetTransform(0, &world);
        mesh->Render(kernel, shader);
    }
    // Children are drawn even when this object has no mesh to draw.
    RenderChildren(kernel, camera, shader);
    return 1;
}

} // namespace kv
