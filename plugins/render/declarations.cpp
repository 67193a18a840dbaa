// Engine stream declarations as device vertex declarations, one per
// distinct layout, and vertex-shader resources found by their text.

#include <cstring>

#include "kv/IMemory.h"
#include "kv/Ref.h"
#include "plugins/render/drawcore.h"

namespace kv::render {

using namespace gfx9;

namespace {

// Turns engine stream declarations into device vertex declarations and vertex-shader text into
// device shaders, keeping both for reuse. A setter asks the matching Find method, which walks a
// linked list headed in the kernel's SResourceTables and builds a new object only on a miss.
// Constructors link the object in at the head and destructors unlink it, so the kernel must
// outlive both kinds of object. For a layout, each component passes through DeviceType for its
// size and DeviceUsage for its meaning while the byte offset adds up.
struct SComponentType {
    uint8_t type;
    uint16_t bytes;
};

// "ushort" and "ulong" take the layer's own 2- and 4-byte types, so the
// device reads exactly the bytes the engine's stride counts for them.
SComponentType DeviceType(uint32_t type)
{
    switch (type) {
    case COMPONENT_FLOAT4: return {D3DDECLTYPE_FLOAT4, 16};
    case COMPONENT_FLOAT3: return {D3DDECLTYPE_FLOAT3, 12};
    case COMPONENT_FLOAT2: return {D3DDECLTYPE_FLOAT2, 8};
    case COMPONENT_FLOAT1: return {D3DDECLTYPE_FLOAT1, 4};
    case COMPONENT_COLOR: return {D3DDECLTYPE_D3DCOLOR, 4};
    case COMPONENT_USHORT: return {DECLTYPE_USHORT1, 2};
    case COMPONENT_ULONG: return {DECLTYPE_UINT1, 4};
    // An unknown type counts no bytes, so the component after it gets the same offset.
    default: return {D3DDECLTYPE_FLOAT1, 0};
    }
}

// Engine usages that share one device usage are told apart by the index: diffuse is COLOR 0 and
// specular COLOR 1.
void DeviceUsage(uint32_t usage, uint8_t* deviceUsage, uint8_t* index)
{
    *index = 0;
    switch (usage) {
    case USAGE_POSITION: *deviceUsage = D3DDECLUSAGE_POSITION; return;
    case USAGE_NORMAL: *deviceUsage = D3DDECLUSAGE_NORMAL; return;
    case USAGE_DIFFUSE: *deviceUsage = D3DDECLUSAGE_COLOR; return;
    case USAGE_SPECULAR: *deviceUsage = D3DDECLUSAGE_COLOR; *index = 1; return;
    case USAGE_BLEND: *deviceUsage = D3DDECLUSAGE_BLENDWEIGHT; return;
    case 0x2000: *deviceUsage = D3DDECLUSAGE_BLENDINDICES; return;
    default: break;
    }
    // Texture coordinate usages are eight successive bits from USAGE_TEX1, so USAGE_TEX1 << 3
    // becomes TEXCOORD 3. The test is for equality: a value with several bits set matches nothing
    // here and ends as POSITION.
    for (uint8_t set = 0; set < 8; ++set)
        if (usage == (uint32_t(USAGE_TEX1) << set)) {
            *deviceUsage = D3DDECLUSAGE_TEXCOORD;
            *index = set;
            return;
        }
    *deviceUsage = D3DDECLUSAGE_POSITION;
}

} // namespace

DXStreamDeclarator::DXStreamDeclarator(Drawcore* kernel, IStreamDeclaration* declaration)
    : m_kernel(kernel), m_declaration(declaration)
{
    // Held until the destructor, because FindDeclarator compares later requests with this object.
    declaration->AddRef();
    SResourceTables& tables = kernel->Resources();
    m_next = tables.declarators;
    tables.declarators = this;
    uint32_t streams = declaration->GetStreamCount();
    for (uint32_t stream = 0; stream < streams; ++stream) {
        CArrayOf<SStreamComponent> components;
        declaration->GetStream(&components.Untyped(), stream);
        // Offsets count from the start of their own stream. FLOAT3, COLOR, FLOAT2 land at 0, 12
        // and 16, which makes 24 bytes.
        uint16_t offset = 0;
        for (uint32_t i = 0; i < components.GetCount(); ++i) {
            const SStreamComponent& component = components.At(i);
            SComponentType type = DeviceType(component.type);
            VertexElement element{uint16_t(stream), offset, type.type, 0, 0, 0};
            DeviceUsage(component.usage, &element.usage, &element.usageIndex);
            m_elements.Add(element);
            offset = uint16_t(offset + type.bytes);
        }
    }
    // The device is given no element count and reads up to this end marker, so it must come last.
    m_elements.Add(VertexElement{0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0});
    if (Result result = kernel->GetDevice()->CreateVertexDeclaration(
            m_elements.GetData(), &m_deviceDeclaration);
        Failed(result))
        m_kernel->FailWithResult("DXStreamDeclarator failed (%s).", result);
}

DXStreamDeclarator::~DXStreamDeclarator()
{
    // Walking the links rather than the objects lets the head be removed the same way as any later
    // entry.
    for (DXStreamDeclarator** link = &m_kernel->Resources().declarators; *link; link = &(*link)->m_next)
        if (*link == this) {
            *link = m_next;
            break;
        }
    if (m_deviceDeclaration)
        m_deviceDeclaration->Release();
    m_declaration->Release();
}

// Matches by Equals, not by address, so separate engine objects with one layout share a device
// declaration. A new declarator has already linked itself in when it is returned.
DXStreamDeclarator* Drawcore::FindDeclarator(IStreamDeclaration* declaration)
{
    for (DXStreamDeclarator* found = m_resources.declarators; found; found = found->Next())
        if (found->GetDeclaration()->Equals(declaration))
            return found;
    return new DXStreamDeclarator(this, declaration);
}

void Drawcore::SetStreamDeclaration(IStreamDeclaration* declaration)
{
    m_device->SetVertexDeclaration(FindDeclarator(declaration)->GetDeviceDeclaration());
}

CVertexShaderResource::CVertexShaderResource(Drawcore* kernel, uint32_t kind, const char* text)
    : m_kernel(kernel), m_kind(kind)
{
    SResourceTables& tables = kernel->Resources();
    m_next = tables.shaders;
    tables.shaders = this;
    // The text is copied with its terminator, as FindVertexShader runs strcmp on it after the
    // caller's string may be gone.
    size_t length = std::strlen(text);
    m_text = static_cast<char*>(ModuleMemory()->Alloc(uint32_t(length + 1)));
    std::memcpy(m_text, text, length + 1);
}

CVertexShaderResource::~CVertexShaderResource()
{
    for (CVertexShaderResource** link = &m_kernel->Resources().shaders; *link; link = &(*link)->m_next)
        if (*link == this) {
            *link = m_next;
            break;
        }
    ModuleMemory()->Free(m_text);
    if (m_deviceShader)
        m_deviceShader->Release();
}

void CVertexShaderResource::Build()
{
    // Only kind 1 is assembled; a resource of kind 0 stays in the list without a device shader.
    if (m_kind != 1)
        return;
    // An assembler failure leaves the resource without a device shader,
    // which selects none.
    CRef<Buffer> code;
    if (Failed(AssembleShader(m_text, uint32_t(std::strlen(m_text)), code.Put())) || !code)
        return;
    m_kernel->GetDevice()->CreateVertexShader(static_cast<const uint32_t*>(code->GetBufferPointer()),
                                              &m_deviceShader);
}

CVertexShaderResource* Drawcore::FindVertexShader(IVertexShaderConstants* constants)
{
    uint32_t kind = constants->GetShaderKind();
    const char* text = constants->GetShaderText();
    if (!text)
        return nullptr;
    // The text alone decides a match, and it is looked up before the kind is tested.
    for (CVertexShaderResource* found = m_resources.shaders; found; found = found->Next())
        if (std::strcmp(found->GetText(), text) == 0)
            return found;
    if (kind > 1)
        return nullptr;
    auto* created = new CVertexShaderResource(this, kind, text);
    // Built once, at creation. A text that failed to assemble stays in the list too and is not
    // tried again at the next request.
    created->Build();
    return created;
}

void Drawcore::SetVertexShader(IVertexShaderConstants* constants)
{
    CVertexShaderResource* found = constants ? FindVertexShader(constants) : nullptr;
    // A null shader puts the device back on fixed-function vertex processing.
    m_device->SetVertexShader(found ? found->GetDeviceShader() : nullptr);
}

} // namespace kv::render
