#pragma once
// A scene object that draws the mesh of its mesh name with its world
// transform. The mesh is asked of the services once, on first use; a lookup
// that failed is tried again at every render.

#include "engine/scene/scene_object.h"
#include "kv/Ref.h"

namespace kv {

struct IMesh;
struct ISceneServices;

class CMeshObject : public CSceneObject {
public:
    CMeshObject(ISceneServices* services, CSectorMap* world);
    ~CMeshObject() override;

    // The mesh with a reference added, or null.
    IMesh* GetMesh();
    int32_t Render(IDrawcore* kernel, CCamera* camera, IShader* shader) override;
    int32_t SaveBinary(IStream* stream) override;
    int32_t LoadBinary(SObjectContext* context, IStream* stream) override;
    IConfigNode* SaveText(IConfigNode* parent) override;
    IConfigNode* LoadText(SObjectContext* context, IConfigNode* element) override;

    // For the object-record readers, which alone name the mesh.
    void SetMeshName(const char* name) { m_meshName = CEngineString(name); }
    const char* GetMeshName() const { return m_meshName.GetData(); }

private:
    // The mesh is released before the services that keep it.
    CRef<ISceneServices> m_services;
    CRef<IMesh> m_mesh;
    CEngineString m_meshName;
};

} // namespace kv
