#pragma once
// What the scene classes ask of the engine services object (reference
// counting, the mesh cache, and for the mesh resource its textures and its
// shader script) and of the mesh resource. The services object and the mesh
// implement these; the scene classes see nothing else of them.

#include <cstdint>

struct IDrawcore;
struct IImage;
struct IShader;

namespace kv {

struct COrientedBox;

struct IMesh {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // Copies the bounding box out; returns the out pointer.
    virtual COrientedBox* GetBox(COrientedBox* box) = 0;
    // Draws with the kernel's current world transform; a null shader means
    // the mesh's own. 0 only when no shader is available.
    virtual int32_t Render(IDrawcore* kernel, IShader* shader) = 0;

protected:
    ~IMesh() = default;
};

struct ISceneServices {
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // The cached mesh of that exact name, loaded on a miss; a reference is
    // added for the caller. Null when no such mesh loads.
    virtual IMesh* GetMesh(const char* name) = 0;
    // The cached image of exactly that name, loaded on a miss; a reference
    // is added for the caller. Null when no loader takes the file.
    virtual IImage* GetTexture(const char* path) = 0;
    // A new shader of the script file with one reference for the caller;
    // null when the script does not load.
    virtual IShader* LoadShaderFile(const char* path) = 0;

protected:
    ~ISceneServices() = default;
};

} // namespace kv
