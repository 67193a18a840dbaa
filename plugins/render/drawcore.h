#pragma once
// The render kernel: the one IDrawcore object of the render module, on the
// Direct3D-shaped device of platform/gfx9. The kernel decides what reaches
// the device; the device layer alone talks to OpenGL.

#include <cstdint>

#include "core/dynamic_array.h"
#include "core/plugin_module.h"
#include "engine/base/engine_string.h"
#include "kv/IDrawcore.h"
#include "kv/PlugIn.h"
#include "kv/Ref.h"
#include "kv/RefCounted.h"
#include "platform/gfx9/device.h"
#include "plugins/render/resource_cache.h"
#include "plugins/render/state_block.h"

struct IConfig;
struct IConfigNode;
struct IFileSystem;
struct IMemory;
struct ISystem;

namespace kv::render {

// The six switches of "Drawcore.cfg" (booleans as 0 or 1).
struct SDrawcoreSwitches {
    int32_t refdriver = 0;
    int32_t mipmapping = 1;
    int32_t trifilter = 1;
    int32_t triplebuffer = 0;
    int32_t usevsync = 0;
    int32_t usestencil = 0;
};

// Bits per pixel of a Direct3D format; any other format is fatal through
// the system object.
uint32_t FormatBits(ISystem* system, uint32_t format);
// The text of a Direct3D result: its name for the five the kernel names,
// else its signed decimal value.
CEngineString ResultName(gfx9::Result result);
// The setting becomes the boolean "value" of the section's child element
// named key, when there is one.
void ReadConfigBool(IConfigNode* section, const char* key, int32_t* setting, int32_t defaultValue);

// The kernel's count is its module's (Module().entry): one kernel is shared
// by every request, and the module can be unloaded exactly when no
// reference to it is left.
class CModuleCount {
public:
    CModuleCount();
    CModuleCount(const CModuleCount&) = delete;
    CModuleCount& operator=(const CModuleCount&) = delete;

    int32_t Add();
    int32_t Drop();
    int32_t Get() const;
};

class Drawcore final : public CCounted<IDrawcore, CModuleCount> {
public:
    Drawcore(ISystem* system, IMemory* memory, gfx9::CreateDirect3DFunction createDirect3D);
    ~Drawcore() override;
    // The storage MakeKernel took from the module's manager goes back to it.
    static void operator delete(void* block) noexcept;

    void* QueryInterface(uint32_t code) override;

    int32_t Init() override;
    int32_t Shutdown() override;
    uint32_t GetCapability(uint32_t index) override;
    int32_t SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t refreshRate,
                           int32_t fullscreen, uint32_t window) override;
    int32_t GetDisplayModes(CDynamicArray* modes) override;
    int32_t BeginFrame() override;
    int32_t EndFrame() override;
    int32_t Present() override;
    int32_t ReservedA(uint32_t value) override;
    void SetViewport(const SScreenRect* rect) override;
    int32_t Clear(uint32_t flags, uint32_t color, float depth, uint32_t stencil) override;
    int32_t PickRay(uint32_t x, uint32_t y, SRay* ray, float originX, float originY, float originZ) override;

    void SetCullMode(uint32_t mode) override;
    void SetShading(uint32_t mode) override;
    void SetAmbient(uint32_t color) override;
    void ForceTextureFactor(uint32_t color) override;
    void SetLighting(int32_t lighting, int32_t vertexColors) override;
    void SetLight(uint32_t index, const SLight* light) override;
    void SetFog(uint32_t mode, float start, float end, uint32_t color) override;
    void SetColorOp(uint32_t stage, uint32_t operation, uint32_t argument0, uint32_t argument1,
                    uint32_t argument2) override;
    void SetAlphaOp(uint32_t stage, uint32_t operation, uint32_t argument0, uint32_t argument1,
                    uint32_t argument2) override;
    void SetStencil(uint32_t compare, uint32_t reference, uint32_t mask, uint32_t passOp, uint32_t failOp,
                    uint32_t depthFailOp, uint32_t writeMask) override;
    void SetTransform(uint32_t kind, const CMatrix4* matrix) override;
    void SetFillMode(uint32_t mode) override;
    void SetDepth(int32_t test, int32_t write, uint32_t compare) override;
    void SetAlphaTestBlend(int32_t test, int32_t blend, uint32_t reference, uint32_t compare) override;
    void SetWrap(uint32_t stage, uint32_t u, uint32_t v, uint32_t w) override;
    void SetFilter(uint32_t stage, uint32_t minification, uint32_t magnification, uint32_t mip) override;
    void SetTexCoords(uint32_t stage, uint32_t transformFlags, uint32_t coordinateIndex) override;
    void SetTextureFactor(uint32_t color) override;
    void SetResultArg(uint32_t stage, uint32_t argument) override;
    void SetBlend(uint32_t source, uint32_t destination) override;
    void SetVertexShader(IVertexShaderConstants* constants) override;
    void ReservedB(uint32_t value) override;
    int32_t ValidateDevice() override;

    void SetStreamDeclaration(IStreamDeclaration* declaration) override;
    void SetStreams(uint32_t count, IVertexStream* const* streams) override;
    uint32_t SetDynamicVertices(IVertexStream* stream) override;
    void SetIndices(IIndexBuffer* indices) override;
    uint32_t SetDynamicIndices(IIndexBuffer* indices) override;
    void SetTexture(uint32_t stage, IImage* image) override;
    int32_t Draw(uint32_t type, int32_t baseVertex, uint32_t start, uint32_t primitiveCount, uint32_t minimumVertex,
                 uint32_t vertexEnd) override;

    int32_t IsFormatSupported(ImageFormat format) override;
    int32_t CheckTextureFormat(ImageFormat format) override;
    int32_t ReservedC(uint32_t a, uint32_t b) override;

    // Read-only views for tests and the benchmark.
    const SDrawcoreSwitches& GetSettings() const { return m_settings; }
    const SStateBlock& GetStateBlock() const { return m_states; }
    const gfx9::Caps& GetCaps() const { return m_caps; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetRefreshRate() const { return m_refreshRate; }
    int32_t IsFullscreen() const { return m_fullscreen; }
    uint32_t GetBackBufferFormat() const { return m_backBufferFormat; }
    uint32_t GetDepthStencilFormat() const { return m_depthStencilFormat; }
    gfx9::Device* GetDevice() const { return m_device.Get(); }
    // The system object the kernel was created with; its fatal errors go there.
    ISystem* GetSystem() const { return m_system; }
    // A device failure: fatal, with the result's name for the format's "%s".
    [[noreturn]] void FailWithResult(const char* format, gfx9::Result result) const;

    // Device copies of engine data (resource_cache.cpp, bindings.cpp, declarations.cpp).
    CResourceEntry* LookupResource(uint64_t id);
    DXStreamDeclarator* FindDeclarator(IStreamDeclaration* declaration);
    CVertexShaderResource* FindVertexShader(IVertexShaderConstants* constants);
    SResourceTables& Resources() { return m_resources; }

private:
    // Reads the settings and releases the reader.
    void ReadConfiguration(IFileSystem* fileSystem, IConfig* config);
    void CreateDirect3DObject();
    void BuildModeList();
    void ChooseFullscreenMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t refresh);
    uint32_t ChooseDepthStencil(uint32_t adapterFormat, const uint32_t (&candidates)[3]);
    void SendDefaultState();
    void ReleaseAllResources();
    void SendRenderState(uint32_t state, uint32_t value) { m_device->SetRenderState(state, value); }
    void SendStageState(uint32_t stage, uint32_t type, uint32_t value)
    {
        m_device->SetTextureStageState(stage, type, value);
    }

    uint32_t m_adapterIndex = 0;
    gfx9::Caps m_caps{};
    CRef<gfx9::Direct3D> m_direct3d;
    CRef<gfx9::Device> m_device;
    SDrawcoreSwitches m_settings;
    int32_t m_hardwareTransformAndLighting = 0;
    int32_t m_hardwareVertexShaders = 0;
    uint32_t m_bitsPerPixel = 32;
    int32_t m_dxtSupported[5] = {};
    int32_t m_resetPending = 0;
    int32_t m_fullscreen = 0;
    uint32_t m_refreshRate = 0;
    uint32_t m_backBufferFormat = 0;
    uint32_t m_depthStencilFormat = 0;
    uint32_t m_width = 0, m_height = 0;
    gfx9::WindowHandle m_window = 0;
    CArrayOf<gfx9::AdapterIdentifier> m_adapters;
    CArrayOf<SDisplayMode> m_modes;
    SStateBlock m_states;
    SResourceTables m_resources;
    // BeginScene failures over the kernel's life: after one, the next is fatal.
    int32_t m_beginSceneFailures = 0;

    CBorrowed<ISystem> m_system; // the program keeps it while the module is loaded
    CRef<IMemory> m_memory;
    gfx9::CreateDirect3DFunction m_createDirect3D;
};

// The module-wide values: one set per loaded render module. The kernel's
// references are the entry state's count.
struct SModuleState {
    SModuleState();
    CPlugInModule entry;
    Drawcore* kernel = nullptr;
};
SModuleState& Module();

// CreatePlugIn's work, with the Direct3D the kernel is to use: the shared
// kernel with a reference added, or a new one; null for a request the
// module's entry refuses.
IDrawcore* CreateKernel(ISystem* system, const SPlugInDescriptor* descriptor,
                        gfx9::CreateDirect3DFunction createDirect3D);
// The same once Module().entry.Enter has accepted the request.
IDrawcore* MakeKernel(ISystem* system, gfx9::CreateDirect3DFunction createDirect3D);

// GetPlugInList's array: the one descriptor and a null.
SPlugInDescriptor** PlugInList();

} // namespace kv::render
