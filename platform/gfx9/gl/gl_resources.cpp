/*
 * Keeps Direct3D 9 textures, buffers and vertex declarations as GL objects. Textures and buffers
 * hold a copy of their contents in main memory: a lock hands out a pointer into that copy, and the
 * matching unlock sends it on to GL, so data reaches GL at creation and at unlock, not while the
 * caller writes. One format table decides how a texture level is sized, uploaded and swizzled, and
 * its compressed entries count only where GL offers S3TC. The GL calls need a current context, and
 * bindings made for uploads go through the shared state mirror.
 */
#include "platform/gfx9/gl/gl_resources.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace kv::gfx9 {
namespace {

// Direct3D names channels from the most significant bit; the GL packed
// types below read the same bits. A8R3G3B2 has no GL type and is widened
// to 32 bits on upload.
const GlTextureFormat FORMATS[] = {
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {D3DFMT_R8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {D3DFMT_R5G6B5, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {D3DFMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, false,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, false,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_X4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {D3DFMT_R3G3B2, GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, 1, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {D3DFMT_A8R3G3B2, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 2, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    // Alpha-only textures sample black with their alpha, luminance ones grey.
    {D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}},
    {D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, {GL_RED, GL_RED, GL_RED, GL_ONE}},
    {D3DFMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, {GL_RED, GL_RED, GL_RED, GL_GREEN}},
    {D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 8, true, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_DXT2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 16, true, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 16, true, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_DXT4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 16, true, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 16, true, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
};

// Needs a current context. Extensions are asked for one by one because a core profile no longer
// accepts the single GL_EXTENSIONS string. The count starts at 0, so a failed query reads as no
// support.
bool CurrentContextHasS3tc()
{
    GLint count = 0;
    KV_GL(glGetIntegerv)(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* name = reinterpret_cast<const char*>(KV_GL(glGetStringi)(GL_EXTENSIONS, GLuint(i)));
        if (name && std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0)
            return true;
    }
    return false;
}

// The DXT probes run before any device exists, so the answer is taken
// once from a context of a hidden window when no context is current.
bool S3tcAvailable()
{
    // -1 means not yet known, 0 no, 1 yes. Only an answer from a real context is stored; when the
    // window or context cannot be made it stays -1, the call returns false and the next call tries
    // again.
    static int known = -1;
    if (known >= 0)
        return known == 1;
    if (SDL_GL_GetCurrentContext()) {
        known = CurrentContextHasS3tc() ? 1 : 0;
        return known == 1;
    }
    SDL_Window* window = SDL_CreateWindow("gfx9 probe", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context) {
        known = CurrentContextHasS3tc() ? 1 : 0;
        // The context is released before it is deleted, so the probe leaves none current behind
        // it.
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    return known == 1;
}

// A8R3G3B2 to B, G, R, A bytes.
void WidenA8R3G3B2(const uint8_t* from, uint32_t pixels, std::vector<uint8_t>* to)
{
    // Four output bytes per source pixel, with each field stretched to the full 0 to 255 range.
    // The bytes E0 80 form the value 0x80E0: red is 7, green and blue are 0 and alpha is 0x80,
    // which gives 0, 0, 255, 128.
    to->resize(size_t(pixels) * 4);
    for (uint32_t i = 0; i < pixels; ++i) {
        uint16_t value = uint16_t(from[i * 2] | from[i * 2 + 1] << 8);
        uint32_t red = (value >> 5) & 7, green = (value >> 2) & 7, blue = value & 3;
        (*to)[i * 4 + 0] = uint8_t(blue * 255 / 3);
        (*to)[i * 4 + 1] = uint8_t(green * 255 / 7);
        (*to)[i * 4 + 2] = uint8_t(red * 255 / 7);
        (*to)[i * 4 + 3] = uint8_t(value >> 8);
    }
}

// Direct3D's Lock takes size 0 as "to the end of the buffer".
bool LockRange(uint32_t length, uint32_t offset, uint32_t* size)
{
    // This test comes first so that length - offset below cannot wrap around. An offset equal to
    // the length passes and yields an empty range when the size is 0.
    if (offset > length)
        return false;
    if (*size == 0)
        *size = length - offset;
    // Added in 64 bits, since a large size plus the offset could overflow 32 bits and appear to
    // fit. With length 100 and offset 40, size 0 becomes 60 and passes, while size 61 is refused.
    return uint64_t(offset) + *size <= length;
}

} // namespace

// The result points into the static table, so it stays valid and is not the caller's to free.
// S3tcAvailable is asked only for compressed entries, so looking up a plain format never opens the
// probe window.
const GlTextureFormat* FindTextureFormat(uint32_t format)
{
    for (const auto& entry : FORMATS)
        if (entry.format == format)
            return entry.compressed && !S3tcAvailable() ? nullptr : &entry;
    return nullptr;
}

bool TextureFormatSupported(uint32_t format) { return FindTextureFormat(format) != nullptr; }

// For compressed formats bytesPerPixel holds the bytes of a 4 x 4 block, and the pitch covers one
// row of blocks: DXT1 at width 10 takes 3 blocks of 8 bytes, 24 in all. Plain rows are packed
// without padding, so R8G8B8 at width 5 has a pitch of 15.
uint32_t LevelPitch(const GlTextureFormat& format, uint32_t width)
{
    return format.compressed ? std::max(1u, (width + 3) / 4) * format.bytesPerPixel : width * format.bytesPerPixel;
}

// Counts rows of blocks for compressed formats: DXT1 at 10 x 10 has 3 block rows of 24 bytes, 72
// in all.
uint32_t LevelBytes(const GlTextureFormat& format, uint32_t width, uint32_t height)
{
    uint32_t rows = format.compressed ? std::max(1u, (height + 3) / 4) : height;
    return LevelPitch(format, width) * rows;
}

// Clears the slots that hold this address. The loops run to the end because one resource can be
// bound to several streams or texture stages at once.
void GlBindings::Forget(const void* resource)
{
    for (auto& stream : streams)
        if (stream.buffer == resource)
            stream = {};
    if (indices == resource)
        indices = nullptr;
    for (auto& texture : textures)
        if (texture == resource)
            texture = nullptr;
    if (declaration == resource)
        declaration = nullptr;
}

void GlBindings::Unbind()
{
    for (auto& stream : streams)
        stream = {};
    indices = nullptr;
    for (auto& texture : textures)
        texture = nullptr;
    declaration = nullptr;
}

GlTexture::GlTexture(const std::shared_ptr<GlBindings>& bindings, int32_t* live, uint32_t width, uint32_t height,
                     uint32_t levels, uint32_t usage, const GlTextureFormat& format, uint32_t pool)
    : m_link(bindings, this), m_pool(live, pool), m_format(format), m_usage(usage), m_live(live)
{
    // Level count 0 asks for the whole chain down to 1 x 1.
    uint32_t full = 1;
    // Counts levels until both sides have shifted down to 0, so the longer side decides: 8 x 2
    // gives 4 levels (8 x 2, 4 x 1, 2 x 1, 1 x 1). A request for more than that is cut to the full
    // chain.
    while ((width >> full) || (height >> full))
        ++full;
    levels = levels == 0 ? full : std::min(levels, full);
    KV_GL(glGenTextures)(1, &m_texture);
    m_link.Gl().BindTextureForUpload(m_texture);
    KV_GL(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is far beyond a short chain; without this limit a texture with
    // fewer levels than the full chain would be incomplete under mipmap filtering.
    KV_GL(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    KV_GL(glTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
    // Rows are tightly packed, while GL by default expects each to start on a 4-byte boundary.
    // R8G8B8 at width 5 would be read skewed without this.
    KV_GL(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    KV_GL(glPixelStorei)(GL_UNPACK_ROW_LENGTH, 0);
    for (uint32_t i = 0; i < levels; ++i) {
        SLevel level{std::max(1u, width >> i), std::max(1u, height >> i), {}};
        // This is the copy that LockRect hands out. It lives as long as the texture, so a later
        // lock still sees what was written before.
        level.bytes.assign(LevelBytes(format, level.width, level.height), 0);
        // Storage for every level now, so the texture samples (black) before its first upload.
        if (format.compressed)
            KV_GL(glCompressedTexImage2D)(GL_TEXTURE_2D, GLint(i), format.internalFormat, GLsizei(level.width),
                                   GLsizei(level.height), 0, GLsizei(level.bytes.size()), level.bytes.data());
        else if (format.format == D3DFMT_A8R3G3B2)
            KV_GL(glTexImage2D)(GL_TEXTURE_2D, GLint(i), GLint(format.internalFormat), GLsizei(level.width),
                         GLsizei(level.height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        else
            KV_GL(glTexImage2D)(GL_TEXTURE_2D, GLint(i), GLint(format.internalFormat), GLsizei(level.width),
                         GLsizei(level.height), 0, format.pixelFormat, format.pixelType, level.bytes.data());
        m_levels.push_back(std::move(level));
    }
}

GlTexture::~GlTexture()
{
    // The mirror is told before the name is deleted, because GL may give the same name to a later
    // texture.
    m_link.Gl().ForgetTexture(m_texture);
    KV_GL(glDeleteTextures)(1, &m_texture);
}

Result GlTexture::GetSurfaceLevel(uint32_t level, Surface** surface)
{
    *surface = nullptr;
    // The caller's pointer is already null here, so a refused call does not leave an old value in
    // it.
    if (level >= m_levels.size() || !(m_usage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    *surface = new GlSurface(m_live, D3DPOOL_MANAGED);
    return D3D_OK;
}

Result GlTexture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t)
{
    // The level is checked first because the next test indexes with it. Only whole levels can be
    // locked, so a rectangle is refused, as is a second lock before the unlock.
    if (level >= m_levels.size() || m_levels[level].locked || rect)
        return D3DERR_INVALIDCALL;
    SLevel& entry = m_levels[level];
    entry.locked = true;
    // For compressed formats this is the distance between rows of blocks, not rows of pixels.
    locked->pitch = int32_t(LevelPitch(m_format, entry.width));
    locked->bits = entry.bytes.data();
    return D3D_OK;
}

Result GlTexture::UnlockRect(uint32_t level)
{
    if (level >= m_levels.size() || !m_levels[level].locked)
        return D3DERR_INVALIDCALL;
    SLevel& entry = m_levels[level];
    // Cleared before the upload, so the level can be locked again even when GL reports an error.
    entry.locked = false;
    m_link.Gl().BindTextureForUpload(m_texture);
    // Pixel store settings belong to the context, not the texture, so they are set again for each
    // upload.
    KV_GL(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    KV_GL(glPixelStorei)(GL_UNPACK_ROW_LENGTH, 0);
    if (m_format.compressed) {
        // The whole level is sent from 0, 0, which GL accepts even when the sides are not
        // multiples of the 4-pixel block.
        KV_GL(glCompressedTexSubImage2D)(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(entry.width), GLsizei(entry.height),
                                  m_format.internalFormat, GLsizei(entry.bytes.size()), entry.bytes.data());
    } else if (m_format.format == D3DFMT_A8R3G3B2) {
        std::vector<uint8_t> wide;
        WidenA8R3G3B2(entry.bytes.data(), entry.width * entry.height, &wide);
        KV_GL(glTexSubImage2D)(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(entry.width), GLsizei(entry.height), GL_BGRA,
                        GL_UNSIGNED_BYTE, wide.data());
    } else {
        KV_GL(glTexSubImage2D)(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(entry.width), GLsizei(entry.height),
                        m_format.pixelFormat, m_format.pixelType, entry.bytes.data());
    }
    return KV_GL(glGetError)() == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
}

GlBufferStore::GlBufferStore(uint32_t length, uint32_t pool, GlStateMirror& gl) : m_bytes(length, 0)
{
    KV_GL(glGenBuffers)(1, &m_buffer);
    // The copy-write target is used for uploads because binding an index buffer to its own target
    // would change the current vertex array object.
    gl.BindCopyWriteBuffer(m_buffer);
    KV_GL(glBufferData)(GL_COPY_WRITE_BUFFER, GLsizeiptr(length), m_bytes.data(),
                 pool == D3DPOOL_DEFAULT ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
}

GlBufferStore::~GlBufferStore() { KV_GL(glDeleteBuffers)(1, &m_buffer); }

Result GlBufferStore::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    // LockRange replaces a size of 0 in the local copy, so the stored size is the real one: length
    // 256 at offset 64 with size 0 locks 192 bytes. One lock at a time is allowed.
    if (m_locked || !LockRange(uint32_t(m_bytes.size()), offset, &size))
        return D3DERR_INVALIDCALL;
    m_locked = true;
    m_lockOffset = offset;
    m_lockSize = size;
    // Discard does not clear the bytes or move the pointer; it only changes how Unlock uploads.
    m_discard = (flags & D3DLOCK_DISCARD) != 0;
    *data = m_bytes.data() + offset;
    return D3D_OK;
}

Result GlBufferStore::Unlock(GlStateMirror& gl)
{
    if (!m_locked)
        return D3DERR_INVALIDCALL;
    m_locked = false;
    gl.BindCopyWriteBuffer(m_buffer);
    if (m_discard) { // the whole store goes back to GL, as a discard lock hands it back
        // New storage lets the driver keep the old one for draws still using it. It starts without
        // the old contents, so every byte is sent, not just the locked range.
        KV_GL(glBufferData)(GL_COPY_WRITE_BUFFER, GLsizeiptr(m_bytes.size()), m_bytes.data(), GL_DYNAMIC_DRAW);
        return D3D_OK;
    }
    KV_GL(glBufferSubData)(GL_COPY_WRITE_BUFFER, GLintptr(m_lockOffset), GLsizeiptr(m_lockSize), m_bytes.data() + m_lockOffset);
    return D3D_OK;
}

bool GlVertexDeclaration::Build(const VertexElement* elements)
{
    // Walks the elements up to the end marker, stream 0xFF, which the array must contain. The type
    // is checked before the usage, so an unsupported type fails the declaration even in an element
    // that would be skipped.
    for (const VertexElement* element = elements; element->stream != 0xFF; ++element) {
        SAttribute attribute{0, element->stream, element->offset, 0, GL_FLOAT, GL_FALSE};
        switch (element->type) {
        case D3DDECLTYPE_FLOAT1: attribute.components = 1; break;
        case D3DDECLTYPE_FLOAT2: attribute.components = 2; break;
        case D3DDECLTYPE_FLOAT3: attribute.components = 3; break;
        case D3DDECLTYPE_FLOAT4: attribute.components = 4; break;
        case D3DDECLTYPE_D3DCOLOR: // B, G, R, A bytes, read as red, green, blue, alpha
            // GL takes GL_BGRA in place of a component count to swap red and blue, and with
            // unsigned bytes requires the values to be normalized.
            attribute.components = GL_BGRA;
            attribute.type = GL_UNSIGNED_BYTE;
            attribute.normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_UBYTE4: attribute.components = 4; attribute.type = GL_UNSIGNED_BYTE; break;
        case D3DDECLTYPE_SHORT2: attribute.components = 2; attribute.type = GL_SHORT; break;
        case D3DDECLTYPE_SHORT4: attribute.components = 4; attribute.type = GL_SHORT; break;
        case DECLTYPE_USHORT1: attribute.components = 1; attribute.type = GL_UNSIGNED_SHORT; break;
        case DECLTYPE_UINT1: attribute.components = 1; attribute.type = GL_UNSIGNED_INT; break;
        default: return false;
        }
        switch (element->usage) {
        case D3DDECLUSAGE_POSITION: attribute.slot = SLOT_POSITION; break;
        case D3DDECLUSAGE_NORMAL: attribute.slot = SLOT_NORMAL; break;
        case D3DDECLUSAGE_COLOR:
            // Further colours are left out, while a texture coordinate set above 7 fails the whole
            // declaration.
            if (element->usageIndex > 1)
                continue;
            attribute.slot = element->usageIndex == 0 ? SLOT_DIFFUSE : SLOT_SPECULAR;
            break;
        case D3DDECLUSAGE_TEXCOORD:
            if (element->usageIndex > 7)
                return false;
            attribute.slot = SLOT_TEXCOORD0 + element->usageIndex;
            break;
        default: // blend weights and indices: no vertex blending here
            continue;
        }
        // Applies to slots numbered below SLOT_DIFFUSE, where only usage index 0 is taken. Colours
        // and texture coordinates have already turned their index into a slot.
        if (element->usageIndex != 0 && attribute.slot < SLOT_DIFFUSE)
            continue;
        // GL_BGRA is an enum value, not a count, so it is recorded as 4 components.
        m_components[attribute.slot] = attribute.components == GL_BGRA ? 4 : uint32_t(attribute.components);
        m_attributes.push_back(attribute);
    }
    return true;
}

} // namespace kv::gfx9
