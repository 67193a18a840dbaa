// The Direct3D 9 object on OpenGL: one adapter, its modes and formats, and
// the devices it makes.

#include "platform/gfx9/gl/gl_device.h"
#include "platform/gfx9/gl/gl_device_create.h"
#include "platform/gfx9/gl/gl_display_modes.h"
#include "platform/gfx9/gl/gl_resources.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace kv::gfx9 {
namespace {

// Creation starts SDL's video and sets the context attributes, then the constructor reads the
// desktop's mode and builds one mode list for each adapter format. Mode queries answer from those
// stored lists, so they keep to what the desktop was at construction. Format queries look the
// format up in the fixed tables below, except for plain textures, which go to
// TextureFormatSupported. CreateDevice passes each device the address of one counter, which is how
// the devices of one object share their tally of default-pool resources.
constexpr uint32_t ADAPTER_FORMATS[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
constexpr uint32_t RENDER_TARGET_FORMATS[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
constexpr uint32_t DEPTH_FORMATS[] = {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4};

template <size_t N>
bool Holds(const uint32_t (&formats)[N], uint32_t format)
{
    return std::find(std::begin(formats), std::end(formats), format) != std::end(formats);
}

// The refresh rate is clamped at 0 before the cast, since a negative rate such as -1 would turn
// into 4294967295.
std::vector<DisplayMode> ListModes(const SDL_DisplayMode& desktop, uint32_t format)
{
    return ListDisplayModes(uint32_t(desktop.w), uint32_t(desktop.h), uint32_t(std::max(desktop.refresh_rate, 0)),
                            format);
}

class GlDirect3D final : public Direct3D {
public:
    GlDirect3D()
    {
        SDL_DisplayMode desktop{};
        // Only display 0 is asked. If SDL fails or gives an empty size, 1024x768 with refresh rate
        // 0 stands in, so the mode lists below are never built from a zero size.
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0)
            desktop = {SDL_PIXELFORMAT_RGB888, 1024, 768, 0, nullptr};
        m_desktop = {uint32_t(desktop.w), uint32_t(desktop.h), uint32_t(std::max(desktop.refresh_rate, 0)),
                     D3DFMT_X8R8G8B8};
        // The order is fixed: ModesOf takes index 0 for X8R8G8B8 and index 1 for R5G6B5.
        m_modes[0] = ListModes(desktop, D3DFMT_X8R8G8B8);
        m_modes[1] = ListModes(desktop, D3DFMT_R5G6B5);
    }
    // Pairs with the SDL_InitSubSystem in CreateGlDirect3D. SDL counts the starts of a subsystem,
    // so video stays up for anyone else who started it.
    ~GlDirect3D() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    uint32_t GetAdapterCount() override { return 1; }

    Result GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* identifier) override
    {
        // Clearing comes first because the copies below stop one byte short of each field and rely
        // on the zero already there as terminator. A wrong adapter also leaves the structure
        // zeroed.
        std::memset(identifier, 0, sizeof *identifier);
        if (adapter != 0)
            return D3DERR_INVALIDCALL;
        std::strncpy(identifier->driver, "OpenGL", sizeof identifier->driver - 1);
        std::strncpy(identifier->description, "OpenGL 3.3 core through SDL2", sizeof identifier->description - 1);
        // SDL gives null when no video driver is running, and strncpy must not be handed null.
        std::strncpy(identifier->deviceName, SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "",
                     sizeof identifier->deviceName - 1);
        return D3D_OK;
    }

    uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) override
    {
        const std::vector<DisplayMode>* modes = ModesOf(adapter, format);
        return modes ? uint32_t(modes->size()) : 0;
    }

    Result EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index, DisplayMode* mode) override
    {
        const std::vector<DisplayMode>* modes = ModesOf(adapter, format);
        // A format without a list and an index past the end fail alike, and *mode is left
        // untouched.
        if (!modes || index >= modes->size())
            return D3DERR_INVALIDCALL;
        *mode = (*modes)[index];
        return D3D_OK;
    }

    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override
    {
        if (adapter != 0)
            return D3DERR_INVALIDCALL;
        *mode = m_desktop;
        return D3D_OK;
    }

    Result CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                             uint32_t resourceType, uint32_t format) override
    {
        if (adapter != 0 || deviceType == D3DDEVTYPE_SW || !Holds(ADAPTER_FORMATS, adapterFormat))
            return D3DERR_INVALIDCALL;
        // The order of the tests decides: depth-stencil usage wins over render target usage, and
        // the resource type counts only when neither is set. D24S8 with depth-stencil usage is
        // supported, but with usage 0 and a type other than texture it is looked up among the
        // render target formats and refused.
        bool supported = (usage & D3DUSAGE_DEPTHSTENCIL)   ? Holds(DEPTH_FORMATS, format)
                         : (usage & D3DUSAGE_RENDERTARGET) ? Holds(RENDER_TARGET_FORMATS, format)
                         : resourceType == D3DRTYPE_TEXTURE ? TextureFormatSupported(format)
                                                            : Holds(RENDER_TARGET_FORMATS, format);
        return supported ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    Result CheckDepthStencilMatch(uint32_t adapter, uint32_t, uint32_t, uint32_t renderTargetFormat,
                                  uint32_t depthStencilFormat) override
    {
        if (adapter != 0)
            return D3DERR_INVALIDCALL;
        // Each format is checked on its own, so any listed pair matches, even R5G6B5 with D24S8.
        return Holds(RENDER_TARGET_FORMATS, renderTargetFormat) && Holds(DEPTH_FORMATS, depthStencilFormat)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }

    Result GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* caps) override
    {
        if (adapter != 0)
            return D3DERR_INVALIDCALL;
        // What OpenGL 3.3 guarantees or Mesa offers, told in Direct3D's terms.
        *caps = Caps{};
        caps->deviceType = deviceType;
        caps->devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        caps->textureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                                  D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR;
        caps->maxTextureWidth = 8192;
        caps->maxTextureHeight = 8192;
        caps->maxTextureAspectRatio = 8192;
        caps->maxActiveLights = 8;
        caps->maxUserClipPlanes = 6;
        caps->maxVertexBlendMatrices = 4;
        // In Direct3D's terms 0 means no indexed vertex blending; the four matrices above are for
        // blending by weights alone.
        caps->maxVertexBlendMatrixIndex = 0;
        caps->maxPrimitiveCount = 0xFFFFFF;
        // A value above 0xFFFF tells the game that 32-bit indices can be used.
        caps->maxVertexIndex = 0xFFFFFF;
        caps->maxStreams = 16;
        caps->maxTextureBlendStages = TEXTURE_STAGES;
        caps->maxSimultaneousTextures = TEXTURE_STAGES;
        caps->vertexShaderVersion = VertexShaderVersion(2, 0);
        caps->maxVertexShaderConst = 256;
        caps->pixelShaderVersion = PixelShaderVersion(2, 0);
        return D3D_OK;
    }

    Result CreateDevice(uint32_t adapter, uint32_t deviceType, WindowHandle window, uint32_t,
                        PresentParameters* parameters, Device** device) override
    {
        *device = nullptr;
        if (adapter != 0 || deviceType == D3DDEVTYPE_SW)
            return D3DERR_INVALIDCALL;
        // The counter is a member of this object, so the pointer is good only while the object
        // lives.
        return CreateGlDevice(window, parameters, &m_liveDefaultPool, device);
    }

private:
    const std::vector<DisplayMode>* ModesOf(uint32_t adapter, uint32_t format) const
    {
        if (adapter != 0)
            return nullptr;
        // Null stands for a format or adapter without modes; GetAdapterModeCount turns it into 0
        // and EnumAdapterModes into an error.
        return format == D3DFMT_X8R8G8B8 ? &m_modes[0] : format == D3DFMT_R5G6B5 ? &m_modes[1] : nullptr;
    }

    DisplayMode m_desktop{};
    std::vector<DisplayMode> m_modes[2];
    // Default-pool resources alive on any device of this object.
    int32_t m_liveDefaultPool = 0;
};

} // namespace

std::vector<DisplayMode> ListDisplayModes(uint32_t desktopWidth, uint32_t desktopHeight, uint32_t refreshRate,
                                          uint32_t format)
{
    static constexpr uint32_t SIZES[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    std::vector<DisplayMode> modes;
    // A size equal to the desktop's is skipped here because it is added after the loop, which
    // keeps it from appearing twice. A 1280x1024 desktop gives three smaller modes and then
    // itself; 1920x1080 gives all four and then itself. A desktop smaller than 640x480 still gets
    // its own mode, so the list is never empty.
    for (const auto& size : SIZES)
        if (size[0] <= desktopWidth && size[1] <= desktopHeight &&
            !(size[0] == desktopWidth && size[1] == desktopHeight))
            modes.push_back({size[0], size[1], refreshRate, format});
    modes.push_back({desktopWidth, desktopHeight, refreshRate, format});
    return modes;
}

Direct3D* CreateGlDirect3D(uint32_t sdkVersion)
{
    // The version is compared first, so a mismatch returns before SDL's video is started and
    // leaves nothing to shut down.
    if (sdkVersion != SDK_VERSION || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    // The game makes its window after this object: with these attributes
    // the window's own back buffer serves the usual depth-stencil formats.
    RequestDeviceContext();
    return new GlDirect3D;
}

} // namespace kv::gfx9
