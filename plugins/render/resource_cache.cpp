// Cache entries, their hash table, the uploads of textures, vertex buffers
// and index buffers, and dropping every copy.

#include "plugins/render/resource_cache.h"

#include <algorithm>
#include <cstring>

#include "engine/image/pixel_format.h"
#include "kv/ISystem.h"
#include "kv/Types.h"
#include "plugins/render/drawcore.h"

namespace kv::render {

using namespace gfx9;

namespace {

// The upload's Direct3D format of an ImageFormat. P8 has no palette here:
// it is given no texture rather than four bytes read from one.
uint32_t UploadFormat(uint32_t format)
{
    static constexpr uint32_t FORMATS[] = {
        D3DFMT_UNKNOWN,  D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
        D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8,       D3DFMT_UNKNOWN, D3DFMT_A8R3G3B2,
        D3DFMT_X4R4G4B4, D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,   D3DFMT_DXT5};
    return format < std::size(FORMATS) ? FORMATS[format] : D3DFMT_UNKNOWN;
}

bool IsDxt(uint32_t format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

// Bytes of one row of a level (a row of 4 x 4 blocks for DXT) and its row count.
void LevelRows(ISystem* system, uint32_t format, uint32_t width, uint32_t height, uint32_t* rowBytes, uint32_t* rows)
{
    if (IsDxt(format)) {
        *rowBytes = std::max(1u, width / 4) * (format == D3DFMT_DXT1 ? 8 : 16);
        *rows = std::max(1u, height / 4);
    } else {
        *rowBytes = FormatBits(system, format) * width / 8;
        *rows = height;
    }
}

} // namespace

void Drawcore::FailWithResult(const char* format, Result result) const
{
    m_system->FatalError(format, ResultName(result).GetText());
    __builtin_unreachable();
}

uint32_t ResourceHash(uint64_t id)
{
    uint32_t low = uint32_t(id);
    return (((low >> 4) & 0xFF0) + ((low >> 16) & 0xF)) ^ (low & 0xFFF);
}

void SResourceTables::Link(CResourceEntry* entry)
{
    entry->m_next = entries;
    entries = entry;
    entry->m_nextInBucket = buckets[entry->m_bucket];
    buckets[entry->m_bucket] = entry;
}

void SResourceTables::Unlink(CResourceEntry* entry)
{
    for (CResourceEntry** link = &entries; *link; link = &(*link)->m_next)
        if (*link == entry) {
            *link = entry->m_next;
            break;
        }
    for (CResourceEntry** link = &buckets[entry->m_bucket]; *link; link = &(*link)->m_nextInBucket)
        if (*link == entry) {
            *link = entry->m_nextInBucket;
            break;
        }
}

CResourceEntry::CResourceEntry(Drawcore* kernel, uint64_t id) : m_kernel(kernel), m_id(id), m_bucket(ResourceHash(id))
{
    kernel->Resources().Link(this);
}

CResourceEntry::~CResourceEntry()
{
    m_kernel->Resources().Unlink(this);
}

CResourceEntry* Drawcore::LookupResource(uint64_t id)
{
    for (CResourceEntry* entry = m_resources.buckets[ResourceHash(id)]; entry; entry = entry->NextInBucket())
        if (entry->GetId() == id)
            return entry;
    return nullptr;
}

void Drawcore::ReleaseAllResources()
{
    m_resources.vertexRing = nullptr;
    m_resources.indexRing = nullptr;
    while (m_resources.entries)
        delete m_resources.entries;
    while (m_resources.shaders)
        delete m_resources.shaders;
    while (m_resources.declarators)
        delete m_resources.declarators;
    m_states.ClearBindings();
}

CTextureResource::~CTextureResource()
{
    Release();
}

void CTextureResource::Release()
{
    m_surface.Reset();
    m_depthStencil.Reset();
    m_texture.Reset();
}

uint32_t CTextureResource::GetMemorySize()
{
    if (m_format == D3DFMT_UNKNOWN)
        return 0;
    uint32_t total = 0;
    for (uint32_t i = 0; i < m_levels && i < 32; ++i)
        total += FormatBits(m_kernel->GetSystem(), m_format) * (m_width >> i) / 8 * (m_height >> i);
    return total;
}

void CTextureResource::Upload(IImage* image)
{
    uint32_t width = image->GetWidth(), height = image->GetHeight(), levels = image->GetMipCount();
    uint32_t imageFormat = image->GetFormat();
    uint32_t format = UploadFormat(imageFormat);
    const Caps& caps = m_kernel->GetCaps();
    if (width > caps.maxTextureWidth || height > caps.maxTextureHeight)
        m_kernel->GetSystem()->FatalError("Used texture to big (%ux%u - %u).", width, height, levels);
    m_version = image->GetVersion();
    // A format the kernel cannot create, or an empty image, binds no texture.
    if (format == D3DFMT_UNKNOWN || width == 0 || height == 0 || levels == 0 ||
        !m_kernel->IsFormatSupported(ImageFormat(imageFormat))) {
        Release();
        m_format = D3DFMT_UNKNOWN;
        return;
    }
    uint32_t aspect = caps.maxTextureAspectRatio;
    for (;;) {
        if (uint64_t(aspect) * width < height)
            width *= 2;
        else if (uint64_t(aspect) * height < width)
            height *= 2;
        else if (width < 8)
            width *= 2;
        else if (height < 8)
            height *= 2;
        else
            break;
    }
    Device* device = m_kernel->GetDevice();
    void* renderTarget = image->QueryInterface(FourCC("IRTG"));
    if (renderTarget) {
        // No image of this system is a render target; the reference is not kept.
        static_cast<IImage*>(renderTarget)->Release();
        if (!m_texture || m_width != width || m_height != height || m_levels != levels || m_format != format) {
            m_surface.Reset();
            m_texture.Reset();
            if (Result result = device->CreateTexture(width, height, levels, D3DUSAGE_RENDERTARGET, format,
                                                      D3DPOOL_DEFAULT, m_texture.Put());
                Failed(result))
                m_kernel->FailWithResult("CreateTexture failed (%s).", result);
            if (Result result = m_texture->GetSurfaceLevel(0, m_surface.Put()); Failed(result))
                m_kernel->FailWithResult("GetSurfaceLevel failed (%s).", result);
        }
        if (!m_depthStencil || m_width != width || m_height != height || m_levels != levels) {
            m_depthStencil.Reset();
            if (Result result = device->CreateDepthStencilSurface(width, height, m_kernel->GetDepthStencilFormat(),
                                                                  D3DMULTISAMPLE_NONE, 0, 1, m_depthStencil.Put());
                Failed(result))
                m_kernel->FailWithResult("CreateDepthStencilSurface failed (%s).", result);
        }
    } else {
        if (!m_texture || m_width != width || m_height != height || m_levels != levels || m_format != format) {
            // The new texture is made before the old one goes, so that it never
            // takes the old one's address: bindings compare device objects. The
            // buffers below are replaced the same way.
            Texture* created = nullptr;
            if (Result result = device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &created);
                Failed(result))
                m_kernel->FailWithResult("CreateTexture failed (%s).", result);
            m_texture.Reset(created);
        }
    }
    m_width = width;
    m_height = height;
    m_levels = levels;
    m_format = format;
    if (!renderTarget) // a render target's pixels are drawn, not copied
        CopyLevels(image, imageFormat);
}

// Each level gets the image's own level in its top-left corner and zeros
// elsewhere; never more is read than the engine's level holds.
void CTextureResource::CopyLevels(IImage* image, uint32_t imageFormat)
{
    uint32_t imageWidth = image->GetWidth(), imageHeight = image->GetHeight();
    for (uint32_t i = 0; i < m_levels; ++i) {
        LockedRect locked{};
        if (Result result = m_texture->LockRect(i, &locked, nullptr, 0); Failed(result))
            m_kernel->FailWithResult("LockRect failed (%s).", result);
        uint32_t textureRowBytes, textureRows;
        LevelRows(m_kernel->GetSystem(), m_format, std::max(1u, m_width >> std::min(i, 31u)), std::max(1u, m_height >> std::min(i, 31u)),
                  &textureRowBytes, &textureRows);
        uint32_t pitch = uint32_t(std::max(locked.pitch, 0));
        auto* target = static_cast<uint8_t*>(locked.bits);
        for (uint32_t row = 0; row < textureRows; ++row)
            std::memset(target + uint64_t(row) * pitch, 0, std::min(textureRowBytes, pitch));
        uint32_t levelWidth = i < 32 ? imageWidth >> i : 0, levelHeight = i < 32 ? imageHeight >> i : 0;
        uint64_t held = ImageLevelBytes(imageFormat, levelWidth, levelHeight);
        uint32_t rowBytes, rows;
        LevelRows(m_kernel->GetSystem(), m_format, std::max(1u, levelWidth), std::max(1u, levelHeight), &rowBytes, &rows);
        const auto* source = static_cast<const uint8_t*>(image->GetMip(i));
        for (uint32_t row = 0; source && row < rows && row < textureRows; ++row) {
            uint64_t start = uint64_t(row) * rowBytes;
            if (start >= held)
                break;
            uint64_t bytes = std::min<uint64_t>({rowBytes, pitch, held - start});
            std::memcpy(target + uint64_t(row) * pitch, source + start, size_t(bytes));
        }
        m_texture->UnlockRect(i);
    }
}

CVertexBufferResource::~CVertexBufferResource() = default;

void CVertexBufferResource::Upload(IVertexStream* stream)
{
    uint32_t size = stream->GetByteSize(), stride = stream->GetStride();
    m_version = stream->GetVersion();
    // Nothing to copy (an empty stream, or no stride to count vertices by).
    if (size == 0 || stride == 0) {
        m_buffer.Reset();
        m_size = 0;
        return;
    }
    if (!m_buffer || m_size != size) {
        VertexBuffer* created = nullptr;
        if (Result result =
                m_kernel->GetDevice()->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &created);
            Failed(result))
            m_kernel->FailWithResult("CreateVertexBuffer failed (%s).", result);
        m_buffer.Reset(created);
    }
    void* data = nullptr;
    if (Result result = m_buffer->Lock(0, size, &data, 0); Failed(result))
        m_kernel->FailWithResult("Lock failed (%s).", result);
    stream->GetData(data, 0, size / stride);
    if (Result result = m_buffer->Unlock(); Failed(result))
        m_kernel->FailWithResult("Unlock failed (%s).", result);
    m_size = size;
}

CIndexBufferResource::~CIndexBufferResource() = default;

void CIndexBufferResource::Upload(IIndexBuffer* indices)
{
    uint32_t size = std::max(2u, indices->GetByteSize());
    if (!m_buffer || m_size != size) {
        IndexBuffer* created = nullptr;
        if (Result result = m_kernel->GetDevice()->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                                     D3DPOOL_MANAGED, &created);
            Failed(result))
            m_kernel->FailWithResult("CreateIndexBuffer failed (%s).", result);
        m_buffer.Reset(created);
    }
    if (m_version != indices->GetVersion() || m_size != size) {
        void* data = nullptr;
        if (Result result = m_buffer->Lock(0, size, &data, 0); Failed(result))
            m_kernel->FailWithResult("Lock failed (%s).", result);
        std::memset(data, 0, size);
        if (indices->GetByteSize())
            indices->GetData(data);
        if (Result result = m_buffer->Unlock(); Failed(result))
            m_kernel->FailWithResult("Unlock failed (%s).", result);
    }
    m_size = size;
    m_version = indices->GetVersion();
}

} // namespace kv::render
