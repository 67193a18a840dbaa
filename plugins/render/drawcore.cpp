// The kernel's life, its reference count, the module-wide values and
// IDrawcore::Init.

#include "plugins/render/drawcore.h"

#include <new>

#include "core/module_memory.h"
#include "kv/IConfig.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/ISystem.h"
#include "kv/Ref.h"
#include "kv/Types.h"
#include "platform/os/os.h"

namespace kv::render {

using namespace gfx9;

namespace {

// Creates, shares and ends the one render kernel, and prepares Direct3D for it. CreateKernel lets
// the module entry judge a request, then MakeKernel hands out the existing kernel or places a new
// one in the manager's memory. The shared pointer in SModuleState is set there and cleared by the
// destructor, while references are counted by the module entry. Init then reads the settings,
// creates Direct3D, reads the capabilities and lists the modes, which the display methods depend
// on.
SPlugInDescriptor s_descriptor{FourCC("IRKL"),
                               FourCC("d3d "),
                               PLUGIN_KIND_INTERFACE,
                               PLUGIN_API_VERSION,
                               "Tovrick 3D developers",
                               "Drawcore Modul",
                               "Drawcore Module of the KV engine",
                               "Direct X Implementation of the 3D module",
                               20};
SPlugInDescriptor* s_plugInList[] = {&s_descriptor, nullptr};

// The formats whose modes the adapter is asked for, in this order.
constexpr uint32_t MODE_FORMATS[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                                     D3DFMT_A4R4G4B4, D3DFMT_R8G8B8, D3DFMT_A8R8G8B8};
// The position here is the index into m_dxtSupported, so DXT1 is 0 and DXT5 is 4.
constexpr uint32_t DXT_FORMATS[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};

} // namespace

SModuleState::SModuleState() : entry(s_plugInList) {}

SModuleState& Module()
{
    // Built at the first call, so it is ready regardless of the order in which other statics are
    // set up.
    static SModuleState state;
    return state;
}

SPlugInDescriptor** PlugInList()
{
    return s_plugInList;
}

IDrawcore* CreateKernel(ISystem* system, const SPlugInDescriptor* descriptor, CreateDirect3DFunction createDirect3D)
{
    // Enter has to come first, because MakeKernel takes its memory manager from the entry.
    return Module().entry.Enter(system, descriptor) ? MakeKernel(system, createDirect3D) : nullptr;
}

IDrawcore* MakeKernel(ISystem* system, CreateDirect3DFunction createDirect3D)
{
    SModuleState& module = Module();
    IMemory* memory = module.entry.Memory();
    // A later request gets the kernel as it stands; its own system and createDirect3D arguments
    // are not used.
    if (module.kernel) {
        module.kernel->AddRef();
        return module.kernel;
    }
    // The kernel holds its own reference to the manager.
    memory->AddRef();
    void* block = memory->Alloc(sizeof(Drawcore));
    if (!block) {
        // No kernel exists to give back the reference taken above, so it is released here.
        memory->Release();
        return nullptr;
    }
    // Constructed in the manager's block, which is why the class has its own operator delete to
    // return it there.
    module.kernel = new (block) Drawcore(system, memory, createDirect3D);
    return module.kernel;
}

CModuleCount::CModuleCount()
{
    Module().entry.Acquire();
}

int32_t CModuleCount::Add()
{
    return Module().entry.Acquire();
}

int32_t CModuleCount::Drop()
{
    // The drop is done outside the check, so it does not depend on how KV_CHECK expands.
    const int32_t left = Module().entry.Drop();
    KV_CHECK(left >= 0);
    return left;
}

int32_t CModuleCount::Get() const
{
    return Module().entry.Count();
}

Drawcore::Drawcore(ISystem* system, IMemory* memory, CreateDirect3DFunction createDirect3D)
    : m_system(system), m_memory(memory), m_createDirect3D(createDirect3D)
{
}

Drawcore::~Drawcore()
{
    // Destroying a kernel with an open device would leave the device, its
    // window context and the Direct3D object behind for good.
    if (m_device || m_direct3d)
        Shutdown();
    m_modes.Clear();
    m_adapters.Clear();
    // The kernel's reference can go now: its storage is freed afterwards through the module
    // entry's manager, not through this member.
    m_memory.Reset();
    // Makes the next MakeKernel build a new kernel instead of returning this one.
    Module().kernel = nullptr;
}

void Drawcore::operator delete(void* block) noexcept
{
    // The module keeps the manager it bound while anything of it was alive.
    Module().entry.Memory()->Free(block);
}

// Code 0 and "IRKL" both give this object with a reference added, which the caller must release.
// Any other code gives null and adds none.
void* Drawcore::QueryInterface(uint32_t code)
{
    if (code != 0 && code != FourCC("IRKL"))
        return nullptr;
    AddRef();
    return this;
}

// Returns 0 only when the file system or the configuration reader is missing; later failures go to
// FatalError. It can run again after Shutdown.
int32_t Drawcore::Init()
{
    ISystem* system = m_system;
    {
        // The block ends this reference before the Direct3D work starts.
        const CRef<IFileSystem> fileSystem(static_cast<IFileSystem*>(system->GetInterface(FourCC("FSYS"), 1)));
        if (!fileSystem) {
            os::ShowMessageBox("Serious error.", "(Drawcore::Init) Couldn't create important component (IFileSystem).",
                               os::BoxIcon::Error);
            return 0;
        }
        // Held as a plain pointer because ReadConfiguration releases it.
        auto* config = static_cast<IConfig*>(system->GetInterface(FourCC("ICFG"), 3));
        if (!config) {
            os::ShowMessageBox("Serious error.", "Couldn't load important component (IConfig).", os::BoxIcon::Error);
            return 0;
        }
        ReadConfiguration(fileSystem.Get(), config);
    }

    // An object from an earlier Init is kept.
    if (!m_direct3d)
        CreateDirect3DObject();

    // Capabilities are read from the hardware device whatever "refdriver" says.
    if (Result result = m_direct3d->GetDeviceCaps(m_adapterIndex, D3DDEVTYPE_HAL, &m_caps); Failed(result))
        system->FatalError("GetDeviceCaps failed(%s) on adapter %i.", ResultName(result).GetText(),
                           int32_t(m_adapterIndex));

    for (uint32_t i = 0; i < 5; ++i)
        m_dxtSupported[i] = !Failed(m_direct3d->CheckDeviceFormat(m_adapterIndex, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0,
                                                                  D3DRTYPE_TEXTURE, DXT_FORMATS[i]));

    // Settings are lowered to what the hardware can filter. With point mip filtering only,
    // mipmapping stays on and trifilter is turned off. With neither kind, a mipmapping setting
    // that was on is turned off and trifilter keeps its value.
    if (m_settings.mipmapping &&
        !(m_caps.textureFilterCaps & (D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR)))
        m_settings.mipmapping = 0;
    else if (!(m_caps.textureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR))
        m_settings.trifilter = 0;

    // Leaves the ratio at 1 or more. Square-only hardware gets 1, and a reported 0 becomes the
    // larger side: 2048 for a limit of 2048 by 1024.
    if (m_caps.textureCaps & D3DPTEXTURECAPS_SQUAREONLY)
        m_caps.maxTextureAspectRatio = 1;
    else if (m_caps.maxTextureAspectRatio == 0) {
        uint32_t larger = m_caps.maxTextureWidth > m_caps.maxTextureHeight ? m_caps.maxTextureWidth
                                                                           : m_caps.maxTextureHeight;
        m_caps.maxTextureAspectRatio = larger ? larger : 1;
    }

    BuildModeList();
    return 1;
}

void Drawcore::CreateDirect3DObject()
{
    ISystem* system = m_system;
    // A null creation function ends in the same fatal error as one that returns null.
    m_direct3d.Reset(m_createDirect3D ? m_createDirect3D(SDK_VERSION) : nullptr);
    if (!m_direct3d)
        system->FatalError("Direct3DCreate8 failed.");
    uint32_t adapterCount = m_direct3d->GetAdapterCount();
    m_adapters.Reset(adapterCount);
    for (uint32_t i = 0; i < adapterCount; ++i) {
        AdapterIdentifier identifier;
        if (Result result = m_direct3d->GetAdapterIdentifier(i, 0, &identifier); Failed(result))
            system->FatalError("GetAdapterIdentifier failed(%s).", ResultName(result).GetText());
        m_adapters.Add(identifier);
    }
    if (m_adapters.GetCount() == 0)
        system->FatalError("No adapters found.");
}

void Drawcore::BuildModeList()
{
    // Counted before the depth filter below, so this is the most that can be added.
    uint32_t total = 0;
    for (uint32_t format : MODE_FORMATS)
        total += m_direct3d->GetAdapterModeCount(m_adapterIndex, format);
    m_modes.Reset(total);
    for (uint32_t format : MODE_FORMATS) {
        uint32_t count = m_direct3d->GetAdapterModeCount(m_adapterIndex, format);
        for (uint32_t index = 0; index < count; ++index) {
            DisplayMode mode{};
            m_direct3d->EnumAdapterModes(m_adapterIndex, format, index, &mode);
            // Only modes of the depth current at Init are listed. SetDisplayMode does not rebuild
            // the list, so a fullscreen request for another depth still chooses among these.
            if (FormatBits(m_system, mode.format) == m_bitsPerPixel) {
                SDisplayMode entry{mode.width, mode.height, mode.refreshRate, mode.format};
                m_modes.Add(entry);
            }
        }
    }
}

// Answers from the capabilities as Init adjusted them; before Init they are zero. An unknown index
// also gives 0.
uint32_t Drawcore::GetCapability(uint32_t index)
{
    switch (index) {
    case CAPABILITY_MAX_SIMULTANEOUS_TEXTURES:
        return m_caps.maxSimultaneousTextures;
    case CAPABILITY_MAX_TEXTURE_BLEND_STAGES:
        return m_caps.maxTextureBlendStages;
    case CAPABILITY_MAX_ACTIVE_LIGHTS:
        return m_caps.maxActiveLights;
    case CAPABILITY_MAX_USER_CLIP_PLANES:
        return m_caps.maxUserClipPlanes;
    case CAPABILITY_MAX_VERTEX_BLEND_MATRICES:
        return m_caps.maxVertexBlendMatrices;
    case CAPABILITY_MAX_VERTEX_BLEND_MATRIX_INDEX:
    case CAPABILITY_MAX_VERTEX_BLEND_MATRIX_INDEX_AGAIN:
        return m_caps.maxVertexBlendMatrixIndex;
    case CAPABILITY_MAX_STREAMS:
        return m_caps.maxStreams;
    case CAPABILITY_VERTEX_SHADER_VERSION:
        return m_caps.vertexShaderVersion;
    case CAPABILITY_VERTEX_SHADER_CONSTANTS:
        return m_caps.maxVertexShaderConst;
    case CAPABILITY_PIXEL_SHADER_VERSION:
        return m_caps.pixelShaderVersion;
    // This is the kernel's own constant, not a device limit.
    case CAPABILITY_CACHED_TEXTURE_STAGES:
        return KERNEL_TEXTURE_STAGES;
    default:
        return 0;
    }
}

int32_t Drawcore::ReservedA(uint32_t)
{
    return 1;
}

void Drawcore::ReservedB(uint32_t) {}

int32_t Drawcore::ReservedC(uint32_t, uint32_t)
{
    return 0;
}

} // namespace kv::render
