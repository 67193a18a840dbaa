#pragma once
// The drawable mesh resource of a ".msh" file: one vertex stream with its
// declaration, optional 16-bit indices, a bounding box, a shader script and
// the materials binding texture files to shader variables.

#include <cstdint>

#include "core/dynamic_array.h"
#include "engine/base/math.h"
#include "engine/scene/scene_services.h"
#include "engine/geometry/vertex_stream.h"
#include "kv/Ref.h"

struct IDrawcore;
struct IImage;
struct IIndexBuffer;
struct IShader;
struct IStream;
struct IStreamDeclaration;

namespace kv {

class CIndexBuffer;

struct SMaterialFile {
    char* textureFile;
    char* variable;
};

// The set's copies are IMemory blocks, constructed in place and destroyed
// before the block is freed.
struct SMaterialImage {
    CRef<IImage> image;
    char* variable;
};

class CMaterialSet {
public:
    CMaterialSet();
    CMaterialSet(const CMaterialSet&) = delete;
    CMaterialSet& operator=(const CMaterialSet&) = delete;

    virtual void ClearImages();
    virtual void ClearFiles();
    virtual ~CMaterialSet();

    // Copies both strings unless a record of that variable is listed.
    void AddFile(const SMaterialFile* material);
    // Holds a reference on the image and a copy of the variable.
    void AddImage(const SMaterialImage* material);

    uint32_t GetFileCount() const { return m_files.GetCount(); }
    const SMaterialFile* GetFile(uint32_t index) const { return m_files.At(index); }
    uint32_t GetImageCount() const { return m_images.GetCount(); }
    const SMaterialImage* GetImage(uint32_t index) const { return m_images.At(index); }
    bool IsResolved() const { return m_resolved != 0; }

protected:
    CArrayOf<SMaterialImage*> m_images;
    CArrayOf<SMaterialFile*> m_files;
    int32_t m_resolved = 1;
};

enum MeshLoadResult : int32_t {
    MESH_LOADED = 0,
    MESH_WRONG_VERSION = 1,
    // A count or length reaching past the end of the stream, or a file that
    // ends early; the mesh is left drawing nothing.
    MESH_DAMAGED = 2,
};

class CMesh final : public CTypedVertexStream, public CMaterialSet, public IMesh {
public:
    static constexpr uint32_t FILE_VERSION = 3;
    // Meshes of fewer primitives go through the kernel's dynamic buffers.
    static constexpr uint32_t DYNAMIC_PRIMITIVE_LIMIT = 500;

    explicit CMesh(ISceneServices* services);

    int32_t AddRef() override { return CTypedVertexStream::AddRef(); }
    int32_t Release() override { return CTypedVertexStream::Release(); }

    int32_t Load(IStream* stream);
    int32_t Render(IDrawcore* kernel, IShader* shader) override;
    const char* GetName() const { return m_name; }
    void SetStreamDeclaration(IStreamDeclaration* declaration);
    void SetIndexBuffer(IIndexBuffer* indices);
    virtual void SetBox(COrientedBox box) { m_box = box; }
    COrientedBox* GetBox(COrientedBox* box) override;
    virtual void ResolveMaterials();

    uint32_t GetPrimitiveCount() const { return m_primitiveCount; }
    uint32_t GetPrimitiveType() const { return m_primitiveType; }
    IStreamDeclaration* GetStreamDeclaration() const { return m_declaration.Get(); }
    IIndexBuffer* GetIndexBuffer() const { return m_indices.Get(); }
    const char* GetShaderFile() const { return m_shaderFile; }

private:
    ~CMesh() override;
    int32_t ReadBody(IStream* stream);
    // Whether a draw of the primitive count reads only indices and vertices
    // the file holds, with a primitive type the kernel knows.
    bool DrawsInsideItsData(const CIndexBuffer* indices) const;

    char* m_name = nullptr;
    CRef<IStreamDeclaration> m_declaration;
    CRef<ISceneServices> m_services;
    uint32_t m_primitiveCount = 0;
    uint32_t m_primitiveType = 0;
    CRef<IIndexBuffer> m_indices;
    COrientedBox m_box;
    char* m_shaderFile = nullptr;
    CRef<IShader> m_shader;
};

} // namespace kv
