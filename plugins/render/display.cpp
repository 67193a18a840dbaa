// Display modes, the device and frames.

#include <cstdlib>
#include <cstring>

#include "kv/ISystem.h"
#include "kv/ScreenRect.h"
#include "plugins/render/drawcore.h"

namespace kv::render {

using namespace gfx9;

namespace {

// Picks a display mode and surface formats, makes or resets the device, and runs the frame from
// BeginFrame to Present. SetDisplayMode is the centre: it releases device resources, settles size
// and formats, resets or creates the device and sends it the default state. BeginFrame calls it
// again with the stored size, depth, rate and window when the device is missing or needs a reset,
// and sets m_resetPending so that the call does not return early. Init must come first, since it
// supplies the Direct3D object, the capabilities and the mode list used here.
struct SSurfaceChoice {
    uint32_t bits;
    uint32_t backBufferFormat;
    uint32_t depthCandidates[3]; // tried in order, D16 always last
};

constexpr SSurfaceChoice SURFACE_CHOICES[] = {
    {16, D3DFMT_R5G6B5, {D3DFMT_D16, D3DFMT_D16, D3DFMT_D16}},
    {24, D3DFMT_R8G8B8, {D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D16}},
    {0, D3DFMT_X8R8G8B8, {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16}}, // any other depth
};

// A depth of 32 matches no row and gets the last one: an X8R8G8B8 back buffer with D24S8 tried
// first. The fallback is a fixed index, so a row added to the table must keep it pointing at the
// catch-all.
const SSurfaceChoice& SurfacesFor(uint32_t bits)
{
    for (const SSurfaceChoice& choice : SURFACE_CHOICES)
        if (choice.bits == bits)
            return choice;
    return SURFACE_CHOICES[2];
}

struct SRenderStateDefault {
    uint32_t state;
    uint32_t value;
};

// Render states travel as 32-bit integers, so a float state needs the bit pattern of its value. A
// plain integer 1 would be read as a float close to zero.
constexpr uint32_t ONE = 0x3F800000;  // 1.0f
constexpr uint32_t SIXTY_FOUR = 0x42800000; // 64.0f

// The complete default state a new or reset device is sent, in this order.
constexpr SRenderStateDefault DEFAULT_RENDER_STATES[] = {
    {D3DRS_ZENABLE, 1}, {D3DRS_FILLMODE, D3DFILL_SOLID}, {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, 1}, {D3DRS_ALPHATESTENABLE, 0}, {D3DRS_LASTPIXEL, 1}, {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAREF, 0}, {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRS_DITHERENABLE, 0}, {D3DRS_ALPHABLENDENABLE, 0},
    {D3DRS_FOGENABLE, 0}, {D3DRS_SPECULARENABLE, 0}, {D3DRS_FOGCOLOR, 0}, {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
    {D3DRS_FOGSTART, 0}, {D3DRS_FOGEND, ONE}, {D3DRS_FOGDENSITY, ONE}, {D3DRS_RANGEFOGENABLE, 0},
    {D3DRS_STENCILENABLE, 0}, {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP}, {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP}, {D3DRS_STENCILFUNC, D3DCMP_ALWAYS}, {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFF}, {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF}, {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRS_WRAP0 + 0, 0}, {D3DRS_WRAP0 + 1, 0}, {D3DRS_WRAP0 + 2, 0}, {D3DRS_WRAP0 + 3, 0},
    {D3DRS_WRAP0 + 4, 0}, {D3DRS_WRAP0 + 5, 0}, {D3DRS_WRAP0 + 6, 0}, {D3DRS_WRAP0 + 7, 0},
    {D3DRS_WRAP8 + 0, 0}, {D3DRS_WRAP8 + 1, 0}, {D3DRS_WRAP8 + 2, 0}, {D3DRS_WRAP8 + 3, 0},
    {D3DRS_WRAP8 + 4, 0}, {D3DRS_WRAP8 + 5, 0}, {D3DRS_WRAP8 + 6, 0}, {D3DRS_WRAP8 + 7, 0},
    {D3DRS_CLIPPING, 1}, {D3DRS_LIGHTING, 1}, {D3DRS_AMBIENT, 0}, {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
    {D3DRS_COLORVERTEX, 1}, {D3DRS_LOCALVIEWER, 1}, {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2}, {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRS_VERTEXBLEND, 0}, {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_POINTSIZE, ONE}, {D3DRS_POINTSIZE_MIN, 0}, {D3DRS_POINTSPRITEENABLE, 0}, {D3DRS_POINTSCALEENABLE, 0},
    {D3DRS_POINTSCALE_A, ONE}, {D3DRS_POINTSCALE_B, 0}, {D3DRS_POINTSCALE_C, 0}, {D3DRS_POINTSIZE_MAX, SIXTY_FOUR},
    {D3DRS_MULTISAMPLEANTIALIAS, 1}, {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF}, {D3DRS_PATCHEDGESTYLE, 0},
    {D3DRS_DEBUGMONITORTOKEN, 0}, {D3DRS_INDEXEDVERTEXBLENDENABLE, 0}, {D3DRS_COLORWRITEENABLE, 15},
    {D3DRS_TWEENFACTOR, 0}, {D3DRS_BLENDOP, D3DBLENDOP_ADD}, {D3DRS_POSITIONDEGREE, 3}, {D3DRS_NORMALDEGREE, 1},
    {D3DRS_SCISSORTESTENABLE, 0}, {D3DRS_SLOPESCALEDEPTHBIAS, 0}, {D3DRS_ANTIALIASEDLINEENABLE, 0},
    {D3DRS_MINTESSELLATIONLEVEL, ONE}, {D3DRS_MAXTESSELLATIONLEVEL, ONE}, {D3DRS_ADAPTIVETESS_X, 0},
    {D3DRS_ADAPTIVETESS_Y, 0}, {D3DRS_ADAPTIVETESS_Z, ONE}, {D3DRS_ADAPTIVETESS_W, 0},
    {D3DRS_TWOSIDEDSTENCILMODE, 0}, {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP}, {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS}, {D3DRS_COLORWRITEENABLE1, 15}, {D3DRS_COLORWRITEENABLE2, 15},
    {D3DRS_COLORWRITEENABLE3, 15}, {D3DRS_BLENDFACTOR, 0xFFFFFFFF}, {D3DRS_SRGBWRITEENABLE, 0},
    {D3DRS_DEPTHBIAS, 0}, {D3DRS_SEPARATEALPHABLENDENABLE, 0}, {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO}, {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD}, {D3DRS_NORMALIZENORMALS, 0},
};

constexpr Material DEFAULT_MATERIAL{{0.5f, 0.5f, 0.5f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f},
                                    {0.0f, 0.0f, 0.0f, 0.0f}, 20.0f};

// Marks a value that differs for each stage, so that one table row can serve them all.
constexpr uint32_t STAGE_NUMBER = 0xFFFFFFFF; // the stage's own number

struct SStageDefault {
    uint32_t type;
    uint32_t value;          // of stages 1 to 7, or STAGE_NUMBER
    uint32_t stageZeroValue; // where stage 0 starts differently
};

// Stage 0 starts by modulating and the later stages start disabled. Direct3D stops at the first
// stage whose colour operation is DISABLE, so by default only stage 0 adds to the pixel.
constexpr SStageDefault STAGE_DEFAULTS[] = {
    {D3DTSS_COLOROP, D3DTOP_DISABLE, D3DTOP_MODULATE},
    {D3DTSS_ALPHAOP, D3DTOP_DISABLE, D3DTOP_SELECTARG1},
    {D3DTSS_COLORARG1, D3DTA_TEXTURE, D3DTA_TEXTURE},
    {D3DTSS_COLORARG2, D3DTA_CURRENT, D3DTA_CURRENT},
    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE, D3DTA_TEXTURE},
    {D3DTSS_ALPHAARG2, D3DTA_CURRENT, D3DTA_CURRENT},
    {D3DTSS_BUMPENVMAT00, 0, 0},
    {D3DTSS_BUMPENVMAT01, 0, 0},
    {D3DTSS_BUMPENVMAT10, 0, 0},
    {D3DTSS_BUMPENVMAT11, 0, 0},
    {D3DTSS_BUMPENVLSCALE, 0, 0},
    {D3DTSS_BUMPENVLOFFSET, 0, 0},
    {D3DTSS_TEXCOORDINDEX, STAGE_NUMBER, 0},
    {D3DTSS_BUMPENVLSCALE, 0, 0},
    {D3DTSS_BUMPENVLOFFSET, 0, 0},
    {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE, D3DTTFF_DISABLE},
    {D3DTSS_COLORARG0, D3DTA_CURRENT, D3DTA_CURRENT},
    {D3DTSS_ALPHAARG0, D3DTA_CURRENT, D3DTA_CURRENT},
    {D3DTSS_RESULTARG, D3DTA_CURRENT, D3DTA_CURRENT},
    {D3DTSS_CONSTANT, 1, 1},
};

// Rows are state, then value. With MIPFILTER at NONE only the top mip level in use is sampled
// until a filter is set.
constexpr uint32_t SAMPLER_DEFAULTS[][2] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
    {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
    {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
    {D3DSAMP_BORDERCOLOR, 0},
    {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
    {D3DSAMP_MINFILTER, D3DTEXF_POINT},
    {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
    {D3DSAMP_MIPMAPLODBIAS, 0},
    {D3DSAMP_MAXMIPLEVEL, 0},
    {D3DSAMP_MAXANISOTROPY, 1},
    {D3DSAMP_SRGBTEXTURE, 0},
    {D3DSAMP_ELEMENTINDEX, 0},
    {D3DSAMP_DMAPOFFSET, 0},
};

// The subtraction is signed because an unsigned 600 - 768 would wrap to a huge number; this gives
// 168.
uint32_t Distance(uint32_t a, uint32_t b)
{
    return uint32_t(std::abs(int32_t(a) - int32_t(b)));
}

} // namespace

// Serves both the engine's request and BeginFrame's recovery. A bits value of 0 keeps the current
// depth, and the depth is stored even when the call goes no further than the early return.
int32_t Drawcore::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t refresh,
                                 int32_t fullscreen, uint32_t window)
{
    ISystem* system = m_system;
    if (bits == 0)
        bits = m_bitsPerPixel;
    m_bitsPerPixel = bits;
    // This comes before any device reset: Direct3D refuses to reset a device while resources in
    // its default pool are still held.
    ReleaseAllResources();
    // A working device is kept as it is unless m_resetPending is set; in that case the mode values
    // below stay unchanged too.
    if (m_device && !m_resetPending)
        return 1;

    m_resetPending = 0;
    // Direct3D takes a zero size in windowed mode to mean the window's client area, so at least 1
    // is stored. In fullscreen, ChooseFullscreenMode replaces both values with those of the chosen
    // mode.
    m_width = width < 1 ? 1 : width;
    m_height = height < 1 ? 1 : height;

    const SSurfaceChoice& surfaces = SurfacesFor(bits);
    uint32_t adapterFormat;
    if (fullscreen) {
        ChooseFullscreenMode(width, height, bits, refresh);
        m_backBufferFormat = adapterFormat = surfaces.backBufferFormat;
    } else {
        // A window shares the desktop's format, so bits then decides only the depth candidates.
        // Asking for 16 on an X8R8G8B8 desktop gives an X8R8G8B8 back buffer with D16.
        DisplayMode desktop{};
        if (Result result = m_direct3d->GetAdapterDisplayMode(m_adapterIndex, &desktop); Failed(result))
            system->FatalError("Failed GetAdapterDisplayMode : %d.", result);
        m_fullscreen = 0;
        m_backBufferFormat = adapterFormat = desktop.format;
    }

    if (Failed(m_direct3d->CheckDeviceFormat(m_adapterIndex, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_RENDERTARGET,
                                             D3DRTYPE_SURFACE, m_backBufferFormat)))
        system->FatalError("CheckDeviceFormat");
    // Needs m_backBufferFormat to be set already, as candidates are matched against it.
    m_depthStencilFormat = ChooseDepthStencil(adapterFormat, surfaces.depthCandidates);

    PresentParameters parameters{};
    parameters.backBufferWidth = m_width;
    parameters.backBufferHeight = m_height;
    parameters.backBufferFormat = m_backBufferFormat;
    // Two back buffers and the front buffer make three. A window stays at one, which the COPY swap
    // effect below requires.
    parameters.backBufferCount = m_fullscreen && m_settings.triplebuffer ? 2 : 1;
    parameters.multiSampleType = D3DMULTISAMPLE_NONE;
    parameters.multiSampleQuality = 0;
    // COPY is what allows Present to pass rectangles in windowed mode; with DISCARD they must be
    // null.
    parameters.swapEffect = m_fullscreen ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_COPY;
    parameters.deviceWindow = window;
    parameters.windowed = m_fullscreen ? 0 : 1;
    parameters.enableAutoDepthStencil = 1;
    parameters.autoDepthStencilFormat = m_depthStencilFormat;
    parameters.flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    // Direct3D accepts only 0 here for a windowed device.
    parameters.fullScreenRefreshRate = m_fullscreen ? m_refreshRate : 0;
    parameters.presentationInterval =
        m_fullscreen && m_settings.usevsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;

    // Reset is tried first because it keeps the device object. If it fails, the reference is
    // dropped and the block below creates a new device with the same parameters.
    if (m_device && Failed(m_device->Reset(&parameters))) {
        // A failed reset is not fatal: the device is made anew.
        m_device.Reset();
    }
    if (!m_device) {
        // Hardware processing needs both transform and lighting and vertex shaders of version 1 or
        // higher. Transform and lighting alone gives mixed processing, and neither gives software.
        // The capabilities are those Init read.
        m_hardwareTransformAndLighting = (m_caps.devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
        m_hardwareVertexShaders = m_hardwareTransformAndLighting && ShaderMajor(m_caps.vertexShaderVersion) >= 1;
        uint32_t processing = m_hardwareVertexShaders           ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                              : m_hardwareTransformAndLighting ? D3DCREATE_MIXED_VERTEXPROCESSING
                                                               : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        // The refdriver switch changes only the device type created here; the format checks above
        // ask about the hardware device either way.
        Result result = m_direct3d->CreateDevice(m_adapterIndex, m_settings.refdriver ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL,
                                                 window, processing, &parameters, m_device.Put());
        if (Failed(result) || !m_device)
            system->FatalError("Failed device creation : %d", result);
    }

    // Kept so that BeginFrame can repeat this call with the same window.
    m_window = window;
    // A created or reset device has lost its earlier settings, so both paths end here.
    SendDefaultState();
    return 1;
}

// Scores each listed mode by its summed distance from the request, lowest winning. For 1024x768 at
// a matching depth, an 800x600 mode scores 224 + 168 = 392 and an exact one 0. The refresh rate
// counts only when one is asked for.
void Drawcore::ChooseFullscreenMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t refresh)
{
    ISystem* system = m_system;
    uint32_t count = m_modes.GetCount();
    if (count == 0)
        system->FatalError("No display modes found.");
    // Doubles as the mark for "nothing found": a mode has to score below 65535 to be accepted.
    uint32_t bestScore = 65535;
    uint32_t best = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const SDisplayMode& mode = m_modes.At(i);
        uint32_t modeBits = FormatBits(m_system, mode.format);
        uint32_t score = Distance(modeBits, bits) + Distance(mode.height, height) + Distance(mode.width, width);
        if (refresh != 0)
            score += Distance(mode.refreshRate, refresh);
        // On equal scores the higher refresh rate wins. With 70 requested, modes at 60 and 80 both
        // score 10 and the one at 80 is taken.
        bool taken = score < bestScore ||
                     (score == bestScore && mode.refreshRate > m_modes.At(best).refreshRate);
        if (taken && modeBits != 0) {
            bestScore = score;
            best = i;
        }
    }
    if (bestScore == 65535)
        system->FatalError("No acceptable display mode found.");
    const SDisplayMode& chosen = m_modes.At(best);
    m_width = chosen.width < 1 ? 1 : chosen.width;
    m_height = chosen.height < 1 ? 1 : chosen.height;
    m_fullscreen = 1;
    // Zero asks Direct3D for its default rate. BeginFrame passes the stored value back in, so a
    // repeated choice runs under the same rule.
    m_refreshRate = refresh != 0 ? chosen.refreshRate : 0;
}

// Returns the first candidate that passes two tests: the adapter can use it for depth, and it
// works together with the current back buffer format. The order of the candidates is therefore the
// order of preference.
uint32_t Drawcore::ChooseDepthStencil(uint32_t adapterFormat, const uint32_t (&candidates)[3])
{
    Result lastFailure = D3D_OK;
    for (uint32_t candidate : candidates) {
        Result result = m_direct3d->CheckDeviceFormat(m_adapterIndex, D3DDEVTYPE_HAL, adapterFormat,
                                                      D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, candidate);
        if (!Failed(result))
            result = m_direct3d->CheckDepthStencilMatch(m_adapterIndex, D3DDEVTYPE_HAL, adapterFormat,
                                                        m_backBufferFormat, candidate);
        if (!Failed(result))
            return candidate;
        lastFailure = result;
    }
    // The code reported belongs to the last candidate, D16, and not to the earlier ones.
    m_system->FatalError("Failed CheckDepthStencilMatch : %d.", lastFailure);
    return 0;
}

void Drawcore::SendDefaultState()
{
    for (const SRenderStateDefault& entry : DEFAULT_RENDER_STATES)
        SendRenderState(entry.state, entry.value);
    // The kernel's own state block starts over along with the device, whose previous settings are
    // gone.
    m_states.Reset();
    m_device->SetMaterial(&DEFAULT_MATERIAL);
    // The stage's own number is tested first, then stage 0. COLOROP becomes MODULATE on stage 0
    // and DISABLE on stage 1, while TEXCOORDINDEX becomes 2 on stage 2.
    for (uint32_t stage = 0; stage < TEXTURE_STAGES; ++stage)
        for (const SStageDefault& entry : STAGE_DEFAULTS)
            SendStageState(stage, entry.type,
                           entry.value == STAGE_NUMBER ? stage : stage == 0 ? entry.stageZeroValue : entry.value);
    for (uint32_t sampler = 0; sampler < SAMPLERS; ++sampler)
        for (const auto& entry : SAMPLER_DEFAULTS)
            m_device->SetSamplerState(sampler, entry[0], entry[1]);
}

// Adds the modes to the caller's array without clearing it first. Returns 0, adding nothing, when
// the list is empty or the array does not fit the mode type.
int32_t Drawcore::GetDisplayModes(CDynamicArray* modes)
{
    uint32_t count = m_modes.GetCount();
    CArrayView<SDisplayMode> out(*modes);
    if (count == 0 || !out.IsValid())
        return 0;
    for (uint32_t i = 0; i < count; ++i)
        out.Add(m_modes.At(i));
    return 1;
}

// Returns 1 with a scene open, or 0 when the device is lost and the caller has to skip the frame.
// The loop allows a reset or one failed BeginScene to be followed by another try.
int32_t Drawcore::BeginFrame()
{
    ISystem* system = m_system;
    // After Shutdown (or without Init) there is no Direct3D object to make a
    // device from: a frame then is a caller's error, not a lost device.
    if (!m_direct3d)
        system->FatalError("BeginFrame without Direct3D: the render kernel is shut down or not initialised.");
    if (!m_device) {
        m_resetPending = 1;
        if (!SetDisplayMode(m_width, m_height, m_bitsPerPixel, m_refreshRate, m_fullscreen, m_window))
            system->FatalError("Failed resetting mode");
    }
    Result result = m_device->TestCooperativeLevel();
    for (;;) {
        if (!Failed(result)) {
            // Set for each frame, since SetViewport may have narrowed it during the one before.
            Viewport full{0, 0, m_width, m_height, 0.0f, 1.0f};
            m_device->SetViewport(&full);
            result = m_device->BeginScene();
            if (!Failed(result))
                return 1;
            // A first failure falls through to the tests below, which may find that the device was
            // lost after the cooperative level was read.
            if (++m_beginSceneFailures > 1)
                system->FatalError("BeginScene failed (%s)", ResultName(result).GetText());
        }
        // A lost device cannot be reset yet; a later frame asks again.
        if (result == D3DERR_DEVICELOST)
            return 0;
        // The device can be reset now. The pending flag is needed because m_device still exists
        // and SetDisplayMode would otherwise return early.
        if (result == D3DERR_DEVICENOTRESET) {
            m_resetPending = 1;
            if (!SetDisplayMode(m_width, m_height, m_bitsPerPixel, m_refreshRate, m_fullscreen, m_window))
                system->FatalError("Failed resetting mode");
        }
        // Any other code: go on and try the scene.
        result = D3D_OK;
    }
}

// Pairs with a BeginFrame that returned 1.
int32_t Drawcore::EndFrame()
{
    m_device->EndScene();
    return 1;
}

int32_t Drawcore::Present()
{
    if (m_fullscreen) {
        m_device->Present(nullptr, nullptr, 0, nullptr);
    } else {
        // Source and destination are the same rectangle, so the picture is copied unscaled to the
        // top left of the window's client area.
        Rect whole{0, 0, int32_t(m_width), int32_t(m_height)};
        m_device->Present(&whole, &whole, m_window, nullptr);
    }
    return 1;
}

// The rectangle gives width and height, not right and bottom edges. The depth range is always the
// full 0 to 1.
void Drawcore::SetViewport(const SScreenRect* rect)
{
    Viewport viewport{uint32_t(rect->left), uint32_t(rect->top), uint32_t(rect->width), uint32_t(rect->height),
                      0.0f, 1.0f};
    m_device->SetViewport(&viewport);
}

int32_t Drawcore::Clear(uint32_t flags, uint32_t color, float depth, uint32_t stencil)
{
    // Flag bits other than target, depth and stencil are dropped, and stencil passes only with
    // usestencil on. Flags of 7 with the switch off reach the device as 3.
    uint32_t deviceFlags = flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    if ((flags & D3DCLEAR_STENCIL) && m_settings.usestencil)
        deviceFlags |= D3DCLEAR_STENCIL;
    m_device->Clear(0, nullptr, deviceFlags, color, depth, stencil & 0xFF);
    return 1;
}

// Resources go before the device they were made on, and the device before Direct3D. BeginFrame is
// fatal from here on until Init has created a new Direct3D object.
int32_t Drawcore::Shutdown()
{
    ReleaseAllResources();
    m_device.Reset();
    m_direct3d.Reset();
    return 1;
}

} // namespace kv::render
