#pragma once
// Device resources of the OpenGL device: textures, vertex and index buffers
// and vertex declarations. Each keeps a system-memory copy that Lock hands
// out, as a managed Direct3D resource does, and sends what was locked to GL
// on Unlock.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx9/device.h"
#include "platform/gfx9/gl/gl_state.h"

namespace kv::gfx9 {

// How one Direct3D texture format is stored in GL.
struct GlTextureFormat {
    uint32_t format;
    GLenum internalFormat;
    GLenum pixelFormat; // 0 for compressed formats
    GLenum pixelType;
    uint32_t bytesPerPixel; // bytes per 4 x 4 block for compressed formats
    bool compressed;
    GLint swizzle[4];
};

// Null when the format cannot be a texture here (DXT without S3TC support).
const GlTextureFormat* FindTextureFormat(uint32_t format);
bool TextureFormatSupported(uint32_t format);
// Bytes of one row of pixels (of 4 x 4 blocks when compressed) and of a whole level.
uint32_t LevelPitch(const GlTextureFormat& format, uint32_t width);
uint32_t LevelBytes(const GlTextureFormat& format, uint32_t width, uint32_t height);

// Counts the resources that Reset must see released; shared with the device.
class DefaultPoolCounter {
public:
    DefaultPoolCounter(int32_t* live, uint32_t pool) : m_live(pool == D3DPOOL_DEFAULT ? live : nullptr)
    {
        if (m_live)
            ++*m_live;
    }
    ~DefaultPoolCounter()
    {
        if (m_live)
            --*m_live;
    }
    DefaultPoolCounter(const DefaultPoolCounter&) = delete;
    DefaultPoolCounter& operator=(const DefaultPoolCounter&) = delete;

private:
    int32_t* m_live;
};

// What the device has bound, and what it has sent to GL. A resource
// released while bound drops out of both, so a draw never reads a freed
// object and a reused GL name is bound again.
struct GlBindings {
    static constexpr uint32_t STREAMS = 16;
    struct SStream {
        const class GlVertexBuffer* buffer = nullptr;
        uint32_t offset = 0, stride = 0;
    };
    SStream streams[STREAMS];
    const class GlIndexBuffer* indices = nullptr;
    const class GlTexture* textures[SAMPLERS] = {};
    const class GlVertexDeclaration* declaration = nullptr;
    GlStateMirror gl;

    void Forget(const void* resource);
    // Nothing bound any more; GL keeps what it was sent.
    void Unbind();
};

// Held by each resource: removes it from the bindings when it goes.
class BindingLink {
public:
    BindingLink(std::shared_ptr<GlBindings> bindings, const void* resource)
        : m_bindings(std::move(bindings)), m_resource(resource)
    {
    }
    ~BindingLink()
    {
        if (m_bindings)
            m_bindings->Forget(m_resource);
    }
    BindingLink(const BindingLink&) = delete;
    BindingLink& operator=(const BindingLink&) = delete;
    GlStateMirror& Gl() const { return m_bindings->gl; }

private:
    std::shared_ptr<GlBindings> m_bindings;
    const void* m_resource;
};

class GlSurface final : public Surface {
public:
    GlSurface(int32_t* live, uint32_t pool) : m_pool(live, pool) {}

private:
    DefaultPoolCounter m_pool;
};

class GlTexture final : public Texture {
public:
    GlTexture(const std::shared_ptr<GlBindings>& bindings, int32_t* live, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
              const GlTextureFormat& format, uint32_t pool);
    ~GlTexture() override;

    Result GetSurfaceLevel(uint32_t level, Surface** surface) override;
    Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;

    GLuint Name() const { return m_texture; }
    uint32_t Levels() const { return uint32_t(m_levels.size()); }

private:
    struct SLevel {
        uint32_t width, height;
        std::vector<uint8_t> bytes;
        bool locked = false;
    };

    BindingLink m_link;
    DefaultPoolCounter m_pool;
    const GlTextureFormat& m_format;
    uint32_t m_usage;
    int32_t* m_live;
    std::vector<SLevel> m_levels;
    GLuint m_texture = 0;
};

// The system-memory copy and GL store of a vertex or index buffer. GL
// binds element buffers to the vertex array, so both are filled through
// the copy-write target.
class GlBufferStore {
public:
    GlBufferStore(uint32_t length, uint32_t pool, GlStateMirror& gl);
    ~GlBufferStore();
    GlBufferStore(const GlBufferStore&) = delete;
    GlBufferStore& operator=(const GlBufferStore&) = delete;
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    Result Unlock(GlStateMirror& gl);
    GLuint Name() const { return m_buffer; }

private:
    std::vector<uint8_t> m_bytes;
    GLuint m_buffer = 0;
    uint32_t m_lockOffset = 0, m_lockSize = 0;
    bool m_locked = false, m_discard = false;
};

class GlVertexBuffer final : public VertexBuffer {
public:
    GlVertexBuffer(const std::shared_ptr<GlBindings>& bindings, int32_t* live, uint32_t length, uint32_t pool)
        : m_link(bindings, this), m_pool(live, pool), m_store(length, pool, m_link.Gl())
    {
    }
    ~GlVertexBuffer() override { m_link.Gl().ForgetBuffer(Name()); }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override
    {
        return m_store.Lock(offset, size, data, flags);
    }
    Result Unlock() override { return m_store.Unlock(m_link.Gl()); }
    GLuint Name() const { return m_store.Name(); }

private:
    BindingLink m_link;
    DefaultPoolCounter m_pool;
    GlBufferStore m_store;
};

class GlIndexBuffer final : public IndexBuffer {
public:
    GlIndexBuffer(const std::shared_ptr<GlBindings>& bindings, int32_t* live, uint32_t length, uint32_t format,
                  uint32_t pool)
        : m_link(bindings, this), m_pool(live, pool), m_store(length, pool, m_link.Gl()),
          m_indexBytes(format == D3DFMT_INDEX32 ? 4 : 2)
    {
    }
    ~GlIndexBuffer() override { m_link.Gl().ForgetBuffer(Name()); }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override
    {
        return m_store.Lock(offset, size, data, flags);
    }
    Result Unlock() override { return m_store.Unlock(m_link.Gl()); }
    GLuint Name() const { return m_store.Name(); }
    uint32_t IndexBytes() const { return m_indexBytes; }

private:
    BindingLink m_link;
    DefaultPoolCounter m_pool;
    GlBufferStore m_store;
    uint32_t m_indexBytes;
};

// Attribute slots of the generated programs, by Direct3D usage.
enum AttributeSlot : uint32_t {
    SLOT_POSITION = 0,
    SLOT_NORMAL = 1,
    SLOT_DIFFUSE = 2,
    SLOT_SPECULAR = 3,
    SLOT_TEXCOORD0 = 4, // to 11
    SLOT_COUNT = 12,
};

class GlVertexDeclaration final : public VertexDeclaration {
public:
    struct SAttribute {
        uint32_t slot;
        uint32_t stream;
        uint32_t offset;
        GLint components;
        GLenum type;
        GLboolean normalized;
    };

    explicit GlVertexDeclaration(const std::shared_ptr<GlBindings>& bindings) : m_link(bindings, this) {}

    // False when an element has a type or usage this device cannot feed.
    bool Build(const VertexElement* elements);
    const std::vector<SAttribute>& Attributes() const { return m_attributes; }
    // Components given per slot (0 when the declaration lacks it).
    uint32_t ComponentsOf(uint32_t slot) const { return m_components[slot]; }

private:
    BindingLink m_link;
    std::vector<SAttribute> m_attributes;
    uint32_t m_components[SLOT_COUNT] = {};
};

} // namespace kv::gfx9
