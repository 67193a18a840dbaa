#include "engine/objects/object_factory.h"

#include "engine/scene/camera.h"
#include "engine/scene/light_object.h"
#include "engine/scene/mesh_object.h"
#include "engine/objects/object_context.h"
#include "engine/scene/scene_services.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "kv/Ref.h"

namespace kv {

CSceneObject* CreateSceneObject(SObjectContext* context, uint32_t type)
{
    ISceneServices* services = context ? context->services : nullptr;
    CSectorMap* world = context ? context->world : nullptr;
    switch (type) {
    case SCENE_OBJECT_PLAIN:
        return new CSceneObject(world);
    case SCENE_OBJECT_MESH:
        return new CMeshObject(services, world);
    case SCENE_OBJECT_LIGHT:
        return new CLightObject(world);
    case SCENE_OBJECT_CAMERA:
        return new CCamera(world);
    default:
        return nullptr;
    }
}

CSceneObject* ReadObject(SObjectContext* context, IStream* stream)
{
    int32_t type = 0;
    if (!stream || stream->Read(&type, 4) != 4)
        return nullptr;
    CRef<CSceneObject> object(CreateSceneObject(context, uint32_t(type)));
    if (object && object->LoadBinary(context, stream) != 0)
        return nullptr;
    return object.Detach();
}

CSceneObject* LoadObjectFile(const SObjectContext* context, IFileSystem* fileSystem, const char* path)
{
    if (!fileSystem || !path)
        return nullptr;
    CRef<IStream> stream(fileSystem->OpenFile(path, 0, 0, 0));
    if (!stream)
        return nullptr;
    const CRef<ISceneServices> services = CRef<ISceneServices>::Share(context ? context->services : nullptr);
    SObjectContext fileContext;
    fileContext.services = services.Get();
    return ReadObject(&fileContext, stream.Get());
}

} // namespace kv
