#include "platform/gfx9/gl/gl_device.h"
#include "platform/gfx9/gl/gl_draw.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kv::gfx9 {
namespace {

constexpr uint32_t ADAPTER_FORMATS[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
constexpr uint32_t RENDER_TARGET_FORMATS[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
constexpr uint32_t DEPTH_FORMATS[] = {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4};

template <size_t N>
bool Holds(const uint32_t (&formats)[N], uint32_t format)
{
    return std::find(std::begin(formats), std::end(formats), format) != std::end(formats);
}

// SDL reports almost no modes on Linux, so the adapter offers the classic
// sizes that fit the desktop, plus the desktop itself.
std::vector<DisplayMode> ListModes(const SDL_DisplayMode& desktop, uint32_t format)
{
    static constexpr uint32_t SIZES[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    std::vector<DisplayMode> modes;
    uint32_t refresh = uint32_t(std::max(desktop.refresh_rate, 0));
    for (const auto& size : SIZES)
        if (int(size[0]) <= desktop.w && int(size[1]) <= desktop.h &&
            !(int(size[0]) == desktop.w && int(size[1]) == desktop.h))
            modes.push_back({size[0], size[1], refresh, format});
    modes.push_back({uint32_t(desktop.w), uint32_t(desktop.h), refresh, format});
    return modes;
}

GLenum DepthStorage(uint32_t format)
{
    return format == D3DFMT_D16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8;
}

class GlDevice final : public Device {
public:
    GlDevice(int32_t* liveDefaultPool) : m_liveDefaultPool(liveDefaultPool) { RestoreDefaultState(); }

    ~GlDevice() override
    {
        if (m_context) {
            SDL_GL_MakeCurrent(m_window, m_context);
            m_renderer.reset();
            DropBackBuffer();
            SDL_GL_DeleteContext(m_context);
        }
        if (m_window && m_ownWindow)
            SDL_DestroyWindow(m_window);
        else if (m_window && m_madeFullscreen)
            SDL_SetWindowFullscreen(m_window, 0);
    }

    Result Create(WindowHandle window, PresentParameters* parameters)
    {
        m_window = window ? SDL_GetWindowFromID(window) : nullptr;
        if (!m_window) {
            // No game window (tests): a hidden window of our own carries the context.
            m_window = SDL_CreateWindow("gfx9", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        int(std::max(1u, parameters->backBufferWidth)),
                                        int(std::max(1u, parameters->backBufferHeight)),
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            m_ownWindow = true;
            if (!m_window)
                return D3DERR_NOTAVAILABLE;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context)
            return D3DERR_NOTAVAILABLE;
        GLuint vertexArray = 0; // core profile draws need one bound
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        m_renderer = std::make_unique<GlRenderer>(m_liveDefaultPool);
        return Apply(parameters);
    }

    Result TestCooperativeLevel() override { return D3D_OK; }

    Result Reset(PresentParameters* parameters) override
    {
        if (*m_liveDefaultPool > 0)
            return D3DERR_INVALIDCALL;
        m_inScene = false;
        // As on Direct3D, a reset device starts from the default state: a
        // caller that mirrors its states (lights switched off, for one)
        // would otherwise disagree with what the device draws.
        RestoreDefaultState();
        return Apply(parameters);
    }

    Result Present(const Rect* source, const Rect* destination, WindowHandle, const void*) override
    {
        int drawableWidth = 0, drawableHeight = 0;
        SDL_GL_GetDrawableSize(m_window, &drawableWidth, &drawableHeight);
        Rect from = source ? *source : Rect{0, 0, int32_t(m_width), int32_t(m_height)};
        Rect to = destination ? *destination
                  : m_windowed ? Rect{0, 0, int32_t(m_width), int32_t(m_height)}
                               : Rect{0, 0, drawableWidth, drawableHeight};
        // Direct3D rectangles count rows from the top, GL from the bottom.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT);
        glBlitFramebuffer(from.left, int(m_height) - from.bottom, from.right, int(m_height) - from.top, to.left,
                          drawableHeight - to.bottom, to.right, drawableHeight - to.top, GL_COLOR_BUFFER_BIT,
                          m_windowed ? GL_NEAREST : GL_LINEAR);
        SDL_GL_SwapWindow(m_window);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        CaptureFrame();
        return D3D_OK;
    }

    Result BeginScene() override
    {
        if (m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = true;
        return D3D_OK;
    }

    Result EndScene() override
    {
        if (!m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = false;
        return D3D_OK;
    }

    Result Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil) override
    {
        GLbitfield mask = 0;
        if (flags & D3DCLEAR_TARGET)
            mask |= GL_COLOR_BUFFER_BIT;
        if (flags & D3DCLEAR_ZBUFFER)
            mask |= GL_DEPTH_BUFFER_BIT;
        if (flags & D3DCLEAR_STENCIL)
            mask |= GL_STENCIL_BUFFER_BIT;
        if (!mask)
            return D3D_OK;
        // Direct3D clears whatever the write masks say, inside the viewport
        // (or the given rectangles). Draws set the masks again from the
        // kept states, so they are simply opened here.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                     float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
        glClearDepth(z);
        glClearStencil(GLint(stencil & 0xFF));
        glEnable(GL_SCISSOR_TEST);
        if (rectCount == 0 || !rects) {
            Scissor({int32_t(m_viewport.x), int32_t(m_viewport.y), int32_t(m_viewport.x + m_viewport.width),
                     int32_t(m_viewport.y + m_viewport.height)});
            glClear(mask);
        }
        for (uint32_t i = 0; rects && i < rectCount; ++i) {
            Scissor(rects[i]);
            glClear(mask);
        }
        glDisable(GL_SCISSOR_TEST);
        return D3D_OK;
    }

    Result SetViewport(const Viewport* viewport) override
    {
        if (uint64_t(viewport->x) + viewport->width > m_width || uint64_t(viewport->y) + viewport->height > m_height)
            return D3DERR_INVALIDCALL;
        m_viewport = *viewport;
        glViewport(GLint(viewport->x), GLint(m_height - viewport->y - viewport->height), GLsizei(viewport->width),
                   GLsizei(viewport->height));
        glDepthRange(viewport->minZ, viewport->maxZ);
        return D3D_OK;
    }

    Result SetRenderState(uint32_t state, uint32_t value) override
    {
        if (state >= RENDER_STATE_LIMIT)
            return D3DERR_INVALIDCALL;
        m_renderStates[state] = value;
        return D3D_OK;
    }
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        if (stage >= TEXTURE_STAGES || type >= TEXTURE_STAGE_STATE_LIMIT)
            return D3DERR_INVALIDCALL;
        m_stageStates[stage][type] = value;
        return D3D_OK;
    }
    Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override
    {
        if (sampler >= SAMPLERS || type >= SAMPLER_STATE_LIMIT)
            return D3DERR_INVALIDCALL;
        m_samplerStates[sampler][type] = value;
        return D3D_OK;
    }
    Result SetTransform(uint32_t state, const Matrix* matrix) override
    {
        Matrix* slot = state == D3DTS_WORLD        ? &m_world
                       : state == D3DTS_VIEW       ? &m_view
                       : state == D3DTS_PROJECTION ? &m_projection
                       : state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7 ? &m_textureTransforms[state - D3DTS_TEXTURE0]
                                                                            : nullptr;
        if (!slot)
            return D3DERR_INVALIDCALL;
        *slot = *matrix;
        return D3D_OK;
    }
    Result SetLight(uint32_t index, const Light* light) override
    {
        if (light->type < D3DLIGHT_POINT || light->type > D3DLIGHT_DIRECTIONAL)
            return D3DERR_INVALIDCALL;
        if (index >= m_lights.size())
            m_lights.resize(index + 1);
        m_lights[index].light = *light;
        return D3D_OK;
    }
    Result LightEnable(uint32_t index, int32_t enable) override
    {
        // As on Direct3D, enabling a light that was never set gives it the default light.
        if (index >= m_lights.size())
            m_lights.resize(index + 1);
        m_lights[index].enabled = enable != 0;
        return D3D_OK;
    }
    Result SetMaterial(const Material* material) override
    {
        m_material = *material;
        return D3D_OK;
    }
    Result ValidateDevice(uint32_t* passes) override
    {
        *passes = 1;
        return D3D_OK;
    }

    // Resources, bindings and draws: gl_draw.cpp.
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                         uint32_t pool, Texture** texture) override
    {
        return m_renderer->CreateTexture(width, height, levels, usage, format, pool, texture);
    }
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t, uint32_t, int32_t,
                                     Surface** surface) override
    {
        return m_renderer->CreateDepthStencilSurface(width, height, format, surface);
    }
    Result CreateVertexBuffer(uint32_t length, uint32_t, uint32_t, uint32_t pool, VertexBuffer** buffer) override
    {
        return m_renderer->CreateVertexBuffer(length, pool, buffer);
    }
    Result CreateIndexBuffer(uint32_t length, uint32_t, uint32_t format, uint32_t pool, IndexBuffer** buffer) override
    {
        return m_renderer->CreateIndexBuffer(length, format, pool, buffer);
    }
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) override
    {
        return m_renderer->SetStreamSource(stream, buffer, offset, stride);
    }
    Result SetIndices(IndexBuffer* buffer) override { return m_renderer->SetIndices(buffer); }
    Result SetTexture(uint32_t stage, Texture* texture) override { return m_renderer->SetTexture(stage, texture); }
    Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override
    {
        return m_renderer->DrawPrimitive(DrawState(), type, startVertex, primitiveCount);
    }
    Result DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minVertex, uint32_t vertexCount,
                                uint32_t startIndex, uint32_t primitiveCount) override
    {
        return m_renderer->DrawIndexedPrimitive(DrawState(), type, baseVertex, minVertex, vertexCount, startIndex,
                                                primitiveCount);
    }
    Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration) override
    {
        return m_renderer->CreateVertexDeclaration(elements, declaration);
    }
    Result SetVertexDeclaration(VertexDeclaration* declaration) override
    {
        return m_renderer->SetVertexDeclaration(declaration);
    }
    Result CreateVertexShader(const uint32_t*, VertexShader** shader) override
    {
        *shader = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    Result SetVertexShader(VertexShader*) override { return D3D_OK; }

    bool ReadBack(std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height)
    {
        pixels->assign(size_t(m_width) * m_height, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, GLsizei(m_width), GLsizei(m_height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels->data());
        // GL reads bottom row first; Direct3D callers count from the top.
        for (uint32_t row = 0; row < m_height / 2; ++row)
            std::swap_ranges(pixels->begin() + row * m_width, pixels->begin() + (row + 1) * m_width,
                             pixels->begin() + (m_height - 1 - row) * m_width);
        *width = m_width;
        *height = m_height;
        return glGetError() == GL_NO_ERROR;
    }

private:
    using SLightSlot = GlLightSlot;

    GlDrawState DrawState() const
    {
        return {m_renderStates, m_stageStates,   m_samplerStates, &m_world,          &m_view,
                &m_projection,  m_textureTransforms, m_lights.data(), m_lights.size(), &m_material,
                &m_viewport};
    }
    // Direct3D's state of a new or reset device: every render, stage and
    // sampler state at its default, identity transforms, no light, a zero
    // material and nothing bound.
    void RestoreDefaultState()
    {
        std::fill(std::begin(m_renderStates), std::end(m_renderStates), 0u);
        for (auto& stage : m_stageStates)
            stage.fill(0);
        for (auto& sampler : m_samplerStates)
            sampler.fill(0);
        DefaultRenderStates(m_renderStates);
        for (uint32_t stage = 0; stage < TEXTURE_STAGES; ++stage)
            DefaultStageStates(stage, &m_stageStates[stage]);
        for (auto& sampler : m_samplerStates)
            DefaultSamplerStates(&sampler);
        for (Matrix* matrix : {&m_world, &m_view, &m_projection})
            *matrix = Identity();
        for (Matrix& matrix : m_textureTransforms)
            matrix = Identity();
        m_lights.clear();
        m_material = Material{};
        if (m_renderer)
            m_renderer->Unbind();
    }
    static Matrix Identity()
    {
        Matrix identity{};
        identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
        return identity;
    }

    // Test hook: with KV_CAPTURE=DIR every presented back buffer is written
    // as DIR/frame00000.png, frame00001.png, ...
    void CaptureFrame()
    {
        const char* folder = std::getenv("KV_CAPTURE");
        if (!folder || !*folder)
            return;
        std::vector<uint32_t> pixels;
        uint32_t width = 0, height = 0;
        if (!ReadBack(&pixels, &width, &height))
            return;
        char name[32];
        std::snprintf(name, sizeof name, "/frame%05u.png", m_capturedFrames++);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = width;
        image.height = height;
        image.format = PNG_FORMAT_BGRA; // 0xAARRGGBB words are B, G, R, A bytes
        png_image_write_to_file(&image, (std::string(folder) + name).c_str(), 0, pixels.data(), 0, nullptr);
        png_image_free(&image);
    }

    Result Apply(PresentParameters* parameters)
    {
        m_width = std::max(1u, parameters->backBufferWidth);
        m_height = std::max(1u, parameters->backBufferHeight);
        m_windowed = parameters->windowed != 0;
        if (!m_ownWindow) {
            bool fullscreen = !m_windowed;
            if (fullscreen != m_madeFullscreen)
                SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            m_madeFullscreen = fullscreen;
        }
        bool vsync = !m_windowed && parameters->presentationInterval == D3DPRESENT_INTERVAL_ONE;
        SDL_GL_SetSwapInterval(vsync ? 1 : 0);
        DropBackBuffer();
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glGenRenderbuffers(1, &m_colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(m_width), GLsizei(m_height));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
        if (parameters->enableAutoDepthStencil) {
            GLenum storage = DepthStorage(parameters->autoDepthStencilFormat);
            glGenRenderbuffers(1, &m_depthBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, storage, GLsizei(m_width), GLsizei(m_height));
            glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                      storage == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                     : GL_DEPTH_ATTACHMENT,
                                      GL_RENDERBUFFER, m_depthBuffer);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return D3DERR_NOTAVAILABLE;
        Viewport full{0, 0, m_width, m_height, 0.0f, 1.0f};
        return SetViewport(&full);
    }

    void DropBackBuffer()
    {
        if (m_framebuffer)
            glDeleteFramebuffers(1, &m_framebuffer);
        if (m_colorBuffer)
            glDeleteRenderbuffers(1, &m_colorBuffer);
        if (m_depthBuffer)
            glDeleteRenderbuffers(1, &m_depthBuffer);
        m_framebuffer = m_colorBuffer = m_depthBuffer = 0;
    }

    void Scissor(const Rect& rect)
    {
        glScissor(rect.left, int(m_height) - rect.bottom, rect.right - rect.left, rect.bottom - rect.top);
    }

    int32_t* m_liveDefaultPool;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_ownWindow = false;
    bool m_madeFullscreen = false;
    bool m_windowed = true;
    bool m_inScene = false;
    uint32_t m_capturedFrames = 0;
    uint32_t m_width = 0, m_height = 0;
    GLuint m_framebuffer = 0, m_colorBuffer = 0, m_depthBuffer = 0;
    Viewport m_viewport{};

    uint32_t m_renderStates[RENDER_STATE_LIMIT];
    std::array<uint32_t, TEXTURE_STAGE_STATE_LIMIT> m_stageStates[TEXTURE_STAGES];
    std::array<uint32_t, SAMPLER_STATE_LIMIT> m_samplerStates[SAMPLERS];
    Matrix m_world{}, m_view{}, m_projection{};
    Matrix m_textureTransforms[TEXTURE_STAGES]{};
    std::vector<SLightSlot> m_lights;
    Material m_material{};
    std::unique_ptr<GlRenderer> m_renderer;
};

class GlDirect3D final : public Direct3D {
public:
    GlDirect3D()
    {
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0)
            desktop = {SDL_PIXELFORMAT_RGB888, 1024, 768, 0, nullptr};
        m_desktop = {uint32_t(desktop.w), uint32_t(desktop.h), uint32_t(std::max(desktop.refresh_rate, 0)),
                     D3DFMT_X8R8G8B8};
        m_modes[0] = ListModes(desktop, D3DFMT_X8R8G8B8);
        m_modes[1] = ListModes(desktop, D3DFMT_R5G6B5);
    }
    ~GlDirect3D() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    uint32_t GetAdapterCount() override { return 1; }

    Result GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* identifier) override
    {
        std::memset(identifier, 0, sizeof *identifier);
        if (adapter != 0)
            return D3DERR_INVALIDCALL;
        std::strncpy(identifier->driver, "OpenGL", sizeof identifier->driver - 1);
        std::strncpy(identifier->description, "OpenGL 3.3 core through SDL2", sizeof identifier->description - 1);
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
        caps->maxVertexBlendMatrixIndex = 0;
        caps->maxPrimitiveCount = 0xFFFFFF;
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
        auto* created = new GlDevice(&m_liveDefaultPool);
        if (Result result = created->Create(window, parameters); Failed(result)) {
            created->Release();
            return result;
        }
        *device = created;
        return D3D_OK;
    }

private:
    const std::vector<DisplayMode>* ModesOf(uint32_t adapter, uint32_t format) const
    {
        if (adapter != 0)
            return nullptr;
        return format == D3DFMT_X8R8G8B8 ? &m_modes[0] : format == D3DFMT_R5G6B5 ? &m_modes[1] : nullptr;
    }

    DisplayMode m_desktop{};
    std::vector<DisplayMode> m_modes[2];
    // Default-pool resources alive on any device of this object.
    int32_t m_liveDefaultPool = 0;
};

} // namespace

Direct3D* CreateGlDirect3D(uint32_t sdkVersion)
{
    if (sdkVersion != SDK_VERSION || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    return new GlDirect3D;
}

bool ReadBackBuffer(Device* device, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height)
{
    auto* glDevice = dynamic_cast<GlDevice*>(device);
    return glDevice && glDevice->ReadBack(pixels, width, height);
}

} // namespace kv::gfx9
