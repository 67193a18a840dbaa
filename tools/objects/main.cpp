// Builds the game's object files with the engine's own scene classes and
// record writer:  objects <folder>
// writes <folder>/Keeper.obj and <folder>/GoodBox.obj. The figures are made
// of mesh objects naming the meshes they will draw once those exist; each
// stands on its local XY plane with its height along +Z.

#include <cstdio>
#include <string>

#include "core/memory.h"
#include "engine/scene/mesh_object.h"
#include "kv/IStream.h"

namespace {

using kv::CMeshObject;
using kv::COrientedBox;
using kv::CSceneObject;
using kv::CVector3;

// The box of the unit cube mesh the parts are scaled from.
const COrientedBox UNIT_BOX({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});

struct SPart {
    const char* name;
    const char* mesh;
    CVector3 position;
    CVector3 scaling;
};

const SPart KEEPER_PARTS[] = {
    {"Body", "Meshes/Cube", {0.0f, 0.0f, 0.55f}, {0.25f, 0.18f, 0.3f}},
    {"Head", "Meshes/Cube", {0.0f, 0.0f, 1.0f}, {0.15f, 0.15f, 0.15f}},
    {"LeftLeg", "Meshes/Cube", {-0.12f, 0.0f, 0.13f}, {0.09f, 0.09f, 0.13f}},
    {"RightLeg", "Meshes/Cube", {0.12f, 0.0f, 0.13f}, {0.09f, 0.09f, 0.13f}},
    {"LeftArm", "Meshes/Cube", {-0.32f, 0.0f, 0.6f}, {0.07f, 0.07f, 0.22f}},
    {"RightArm", "Meshes/Cube", {0.32f, 0.0f, 0.6f}, {0.07f, 0.07f, 0.22f}},
};

CMeshObject* MakePart(const SPart& part)
{
    auto* object = new CMeshObject(nullptr, nullptr);
    object->SetName(part.name);
    object->SetMeshName(part.mesh);
    object->SetPosition(&part.position);
    object->SetScaling(&part.scaling);
    object->SetLocalBox(UNIT_BOX);
    return object;
}

CSceneObject* MakeKeeper()
{
    auto* keeper = new CSceneObject(nullptr);
    keeper->SetName("Keeper");
    keeper->SetLocalBox(COrientedBox({-0.4f, -0.2f, 0.0f}, {0.4f, 0.2f, 1.15f}));
    for (const SPart& part : KEEPER_PARTS) {
        CMeshObject* child = MakePart(part);
        keeper->AddChild(child);
        child->Release();
    }
    return keeper;
}

CSceneObject* MakeGoodBox()
{
    return MakePart({"GoodBox", "Meshes/GoodBox", {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}});
}

bool Write(CSceneObject* object, const std::string& path)
{
    IStream* stream = kv::core::StaticMemory().CreateMemoryStream(0, 1024, path.c_str());
    if (!stream)
        return false;
    const bool saved = object->SaveBinary(stream) == 0;
    FILE* file = fopen(path.c_str(), "wb");
    bool written = false;
    if (file) {
        const size_t size = size_t(stream->GetSize());
        written = fwrite(stream->GetContent(), 1, size, file) == size;
        written = fclose(file) == 0 && written;
    }
    stream->Release();
    if (!written)
        fprintf(stderr, "objects: cannot write %s\n", path.c_str());
    return saved && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: objects <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    CSceneObject* keeper = MakeKeeper();
    CSceneObject* goodBox = MakeGoodBox();
    const bool ok = Write(keeper, folder + "/Keeper.obj") && Write(goodBox, folder + "/GoodBox.obj");
    keeper->Release();
    goodBox->Release();
    return ok ? 0 : 1;
}
