// Writes the figures of the level scene into the game's data folder:
//   figures <Data folder>
// gives Bitmaps/Figures/{Keeper,GoodBox}.png, Meshes/{Keeper,GoodBox}.msh
// and the object files Objects/{Keeper,GoodBox}.obj that place them, with
// the engine's own scene classes and record writer.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "engine/scene/mesh_object.h"
#include "kv/IStream.h"
#include "kv/Ref.h"
#include "tools/figures/figure_designs.h"

namespace {

using kv::CMeshObject;
using kv::COrientedBox;
using kv::CSceneObject;
using kv::figures::CFigureMesh;

const char* const FIGURE_SHADER = "Shader/Figure.sha";

bool WriteBytes(const std::string& path, const void* bytes, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    bool written = false;
    if (file) {
        written = fwrite(bytes, 1, size, file) == size;
        written = fclose(file) == 0 && written;
    }
    if (!written)
        fprintf(stderr, "figures: cannot write %s\n", path.c_str());
    return written;
}

COrientedBox BoxOf(const CFigureMesh& mesh)
{
    const kv::SMeshFile file = mesh.ToFile("", "", "");
    const float* b = file.box;
    return COrientedBox({b[0] - b[3], b[1] - b[4], b[2] - b[5]}, {b[0] + b[3], b[1] + b[4], b[2] + b[5]});
}

CMeshObject* MeshPart(const char* name, const char* meshName, const COrientedBox& box)
{
    auto* part = new CMeshObject(nullptr, nullptr);
    part->SetName(name);
    part->SetMeshName(meshName);
    part->SetLocalBox(box);
    return part;
}

bool WriteObject(CSceneObject* object, const std::string& path)
{
    const kv::CRef<IStream> stream(kv::core::StaticMemory().CreateMemoryStream(0, 1024, path.c_str()));
    if (!stream)
        return false;
    const bool saved = object->SaveBinary(stream.Get()) == 0;
    const bool written = WriteBytes(path, stream->GetContent(), size_t(stream->GetSize()));
    return saved && written;
}

struct SFigure {
    const char* name;
    CFigureMesh mesh;
    kv::paint::Painter texture;
};

bool WriteFigure(const std::string& data, const SFigure& figure)
{
    const std::string meshName = std::string("Meshes/") + figure.name;
    const std::string texture = std::string("Bitmaps/Figures/") + figure.name + ".png";
    if (!kv::paint::WritePainting(data + "/" + texture, kv::figures::TEXTURE_SIZE, figure.texture))
        return false;
    const std::vector<uint8_t> bytes = kv::WriteMesh(figure.mesh.ToFile(meshName, texture, FIGURE_SHADER));
    if (!WriteBytes(data + "/" + meshName + ".msh", bytes.data(), bytes.size()))
        return false;

    // The keeper is a plain root over its mesh, so the scene can turn the
    // figure without touching the part; the goal box is its mesh object.
    const COrientedBox box = BoxOf(figure.mesh);
    kv::CRef<CSceneObject> root;
    if (std::string(figure.name) == "Keeper") {
        root.Reset(new CSceneObject(nullptr));
        root->SetName(figure.name);
        root->SetLocalBox(box);
        const kv::CRef<CMeshObject> part(MeshPart("Body", meshName.c_str(), box));
        root->AddChild(part.Get());
    } else {
        root.Reset(MeshPart(figure.name, meshName.c_str(), box));
    }
    return WriteObject(root.Get(), data + "/Objects/" + figure.name + ".obj");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: figures <Data folder>\n");
        return 2;
    }
    const std::string data = argv[1];
    std::error_code error;
    for (const char* folder : {"Objects", "Meshes", "Bitmaps/Figures"})
        std::filesystem::create_directories(data + "/" + folder, error);
    const SFigure figures[] = {
        {"Keeper", kv::figures::KeeperMesh(), kv::figures::KeeperTexel},
        {"GoodBox", kv::figures::GoalBoxMesh(), kv::figures::GoalBoxTexel},
    };
    for (const SFigure& figure : figures)
        if (!WriteFigure(data, figure))
            return 1;
    return 0;
}
