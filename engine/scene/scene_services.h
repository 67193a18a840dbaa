#pragma once
// What the scene objects ask of the engine services object (reference
// counting and the mesh cache) and of the mesh resource. The services object
// and the mesh implement these; the scene classes see nothing else of them.

#include <cstdint>

struct IDrawcore;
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

protected:
    ~ISceneServices() = default;
};

} // namespace kv
