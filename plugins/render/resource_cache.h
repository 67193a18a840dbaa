#pragma once
// The kernel's device copies of engine data: cache entries keyed by each
// object's UniqueResourceId, rebuilt at bind time when the object's version
// has moved on; the two dynamic rings; vertex declarations; vertex shaders.

#include <cstdint>

#include "core/dynamic_array.h"
#include "core/module_memory.h"
#include "kv/IImage.h"
#include "kv/IIndexBuffer.h"
#include "kv/IStreamDeclaration.h"
#include "kv/IVertexShaderConstants.h"
#include "kv/IVertexStream.h"
#include "kv/Ref.h"
#include "platform/gfx9/device.h"

namespace kv::render {

class Drawcore;
class CTextureResource;
class CVertexBufferResource;
class CIndexBufferResource;
class CVertexShaderResource;
class DXStreamDeclarator;
class CDynamicVertexBuffer;
class CDynamicIndexBuffer;

constexpr uint32_t RESOURCE_BUCKETS = 4096;

// The bucket of an id: only its low 32 bits take part.
uint32_t ResourceHash(uint64_t id);

class CResourceEntry : public CAllocated {
public:
    CResourceEntry(Drawcore* kernel, uint64_t id);
    virtual ~CResourceEntry();
    CResourceEntry(const CResourceEntry&) = delete;
    CResourceEntry& operator=(const CResourceEntry&) = delete;

    virtual CTextureResource* AsTexture() { return nullptr; }
    virtual CVertexBufferResource* AsVertexBuffer() { return nullptr; }
    virtual CIndexBufferResource* AsIndexBuffer() { return nullptr; }
    virtual uint32_t GetMemorySize() { return 0; }

    uint64_t GetId() const { return m_id; }
    uint32_t GetVersion() const { return m_version; }
    CResourceEntry* NextInBucket() const { return m_nextInBucket; }

protected:
    Drawcore* m_kernel;
    uint64_t m_id;
    uint32_t m_version = 0;

private:
    uint32_t m_bucket;
    CResourceEntry* m_next = nullptr;
    CResourceEntry* m_nextInBucket = nullptr;
    friend struct SResourceTables;
};

class CTextureResource final : public CResourceEntry {
public:
    using CResourceEntry::CResourceEntry;
    ~CTextureResource() override;
    CTextureResource* AsTexture() override { return this; }
    uint32_t GetMemorySize() override;

    void Upload(IImage* image);
    gfx9::Texture* GetTexture() const { return m_texture.Get(); }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }

private:
    void Release();
    void CopyLevels(IImage* image, uint32_t imageFormat);

    CRef<gfx9::Surface> m_surface;
    CRef<gfx9::Surface> m_depthStencil;
    CRef<gfx9::Texture> m_texture;
    uint32_t m_width = 0, m_height = 0, m_levels = 0;
    uint32_t m_format = 0;
};

class CVertexBufferResource : public CResourceEntry {
public:
    using CResourceEntry::CResourceEntry;
    ~CVertexBufferResource() override;
    CVertexBufferResource* AsVertexBuffer() override { return this; }
    uint32_t GetMemorySize() override { return m_size; }

    void Upload(IVertexStream* stream);
    gfx9::VertexBuffer* GetBuffer() const { return m_buffer.Get(); }

protected:
    CRef<gfx9::VertexBuffer> m_buffer;
    uint32_t m_size = 0;
};

class CIndexBufferResource : public CResourceEntry {
public:
    using CResourceEntry::CResourceEntry;
    ~CIndexBufferResource() override;
    CIndexBufferResource* AsIndexBuffer() override { return this; }
    uint32_t GetMemorySize() override { return m_size; }

    void Upload(IIndexBuffer* indices);
    gfx9::IndexBuffer* GetBuffer() const { return m_buffer.Get(); }

protected:
    CRef<gfx9::IndexBuffer> m_buffer;
    uint32_t m_size = 0;
};

class CDynamicVertexBuffer final : public CVertexBufferResource {
public:
    static constexpr uint32_t START_SIZE = 0x10000;
    explicit CDynamicVertexBuffer(Drawcore* kernel);
    void Regrow(uint32_t size);
    uint32_t Append(IVertexStream* stream);
    uint32_t GetPosition() const { return m_position; }

private:
    uint32_t m_position = 0;
};

class CDynamicIndexBuffer final : public CIndexBufferResource {
public:
    static constexpr uint32_t START_SIZE = 0x4000;
    explicit CDynamicIndexBuffer(Drawcore* kernel);
    void Regrow(uint32_t size);
    uint32_t Append(IIndexBuffer* indices);
    uint32_t GetPosition() const { return m_position; }

private:
    uint32_t m_position = 0;
};

// A device vertex declaration built once per distinct engine layout.
class DXStreamDeclarator final : public CAllocated {
public:
    DXStreamDeclarator(Drawcore* kernel, IStreamDeclaration* declaration);
    ~DXStreamDeclarator();
    DXStreamDeclarator(const DXStreamDeclarator&) = delete;
    DXStreamDeclarator& operator=(const DXStreamDeclarator&) = delete;

    gfx9::VertexDeclaration* GetDeviceDeclaration() const { return m_deviceDeclaration.Get(); }
    IStreamDeclaration* GetDeclaration() const { return m_declaration.Get(); }
    const CArrayOf<gfx9::VertexElement>& GetElements() const { return m_elements; }
    DXStreamDeclarator* Next() const { return m_next; }

private:
    Drawcore* m_kernel;
    DXStreamDeclarator* m_next = nullptr;
    CRef<gfx9::VertexDeclaration> m_deviceDeclaration;
    CRef<IStreamDeclaration> m_declaration;
    CArrayOf<gfx9::VertexElement> m_elements;
};

// A vertex-shader program found by its text. The layer's assembler answers
// "not available", so a resource of text has no device shader.
class CVertexShaderResource final : public CAllocated {
public:
    CVertexShaderResource(Drawcore* kernel, uint32_t kind, const char* text);
    ~CVertexShaderResource();
    CVertexShaderResource(const CVertexShaderResource&) = delete;
    CVertexShaderResource& operator=(const CVertexShaderResource&) = delete;

    void Build();
    gfx9::VertexShader* GetDeviceShader() const { return m_deviceShader.Get(); }
    const char* GetText() const { return m_text; }
    CVertexShaderResource* Next() const { return m_next; }

private:
    Drawcore* m_kernel;
    CRef<gfx9::VertexShader> m_deviceShader;
    CVertexShaderResource* m_next = nullptr;
    uint32_t m_kind;
    char* m_text = nullptr;
};

// The kernel's lists and hash chains of copies.
struct SResourceTables {
    CResourceEntry* entries = nullptr;
    CResourceEntry* buckets[RESOURCE_BUCKETS] = {};
    CVertexShaderResource* shaders = nullptr;
    DXStreamDeclarator* declarators = nullptr;
    CDynamicVertexBuffer* vertexRing = nullptr;
    CDynamicIndexBuffer* indexRing = nullptr;

    void Link(CResourceEntry* entry);
    void Unlink(CResourceEntry* entry);
};

} // namespace kv::render
