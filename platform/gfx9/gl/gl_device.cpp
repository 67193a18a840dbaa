#include "platform/gfx9/gl/gl_device.h"
#include "platform/gfx9/gl/gl_device_create.h"
#include "platform/gfx9/gl/gl_draw.h"
#include "platform/gfx9/gl/gl_window_size.h"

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

#include "kv/Ref.h"

namespace kv::gfx9 {
namespace {

// Devices made or reset while this is set draw into a framebuffer object
// even where the window's own back buffer would do.
bool g_framebufferBackBuffer = false;

// The depth and stencil bits of a depth-stencil format, and its storage
// when the back buffer is a framebuffer object.
struct SDepthStencil {
    int depthBits, stencilBits;
    GLenum storage;
};

SDepthStencil DepthStencilOf(const PresentParameters& parameters)
{
    if (!parameters.enableAutoDepthStencil)
        return {0, 0, GL_NONE};
    switch (parameters.autoDepthStencilFormat) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return {16, 0, GL_DEPTH_COMPONENT16};
    case D3DFMT_D24X8:
    case D3DFMT_D32: return {24, 0, GL_DEPTH_COMPONENT24};
    default: return {24, 8, GL_DEPTH24_STENCIL8}; // D24S8, D24X4S4, D15S1
    }
}

// What a context is asked for: the attributes hold for the windows created
// after them as well, so the game's window, made after the Direct3D object,
// gets a back buffer the device can draw into directly.
void RequestContext(const SDepthStencil& depthStencil)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // An alpha channel as the framebuffer object has, so destination alpha
    // blends and reads back the same on both back buffers.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthStencil.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depthStencil.stencilBits);
}

// Bits of the default framebuffer's attachment (GL_DEPTH or GL_STENCIL); 0 without one.
int DefaultFramebufferBits(GLenum attachment, GLenum size)
{
    GLint type = GL_NONE, bits = 0;
    KV_GL(glGetFramebufferAttachmentParameteriv)(GL_DRAW_FRAMEBUFFER, attachment,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_NONE)
        KV_GL(glGetFramebufferAttachmentParameteriv)(GL_DRAW_FRAMEBUFFER, attachment, size, &bits);
    while (KV_GL(glGetError)() != GL_NO_ERROR) {
    }
    return type == GL_NONE ? 0 : bits;
}

class GlDevice final : public Device {
public:
    GlDevice(int32_t* liveDefaultPool) : m_liveDefaultPool(liveDefaultPool) { RestoreDefaultState(); }

    ~GlDevice() override
    {
        if (m_context) {
            SDL_GL_MakeCurrent(m_window, m_context);
            DropBackBuffer();
            m_renderer.reset();
            SDL_GL_DeleteContext(m_context);
        }
        if (m_window && m_ownWindow)
            SDL_DestroyWindow(m_window);
        else if (m_window && m_madeFullscreen)
            SetWindowFullscreen(m_window, false, &m_placement);
    }

    Result Create(WindowHandle window, PresentParameters* parameters)
    {
        m_window = window ? SDL_GetWindowFromID(window) : nullptr;
        RequestContext(DepthStencilOf(*parameters));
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
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context && !m_ownWindow) {
            // A window made with SDL's default framebuffer attributes: a
            // context of its kind; the back buffer then is a framebuffer
            // object where the window's lacks what the device was asked for.
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            m_context = SDL_GL_CreateContext(m_window);
        }
        if (!m_context)
            return D3DERR_NOTAVAILABLE;
        m_windowAlphaBits = DefaultFramebufferBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
        m_windowDepthBits = DefaultFramebufferBits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
        m_windowStencilBits = DefaultFramebufferBits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
        GLuint vertexArray = 0; // core profile draws need one bound
        KV_GL(glGenVertexArrays)(1, &vertexArray);
        KV_GL(glBindVertexArray)(vertexArray);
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
        if (m_framebuffer)
            CopyToWindow(source, destination);
        CaptureFrame();
        SDL_GL_SwapWindow(m_window);
        // A headless swap hands nothing to the rasteriser: the flush ends the frame.
        KV_GL(glFlush)();
        return D3D_OK;
    }

    Result BeginScene() override
    {
        if (m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = true;
        // The window may have changed size (full screen took effect late):
        // the back buffer follows between frames.
        MeasureWindow();
        if (WindowFits() != (m_framebuffer == 0))
            MakeBackBuffer();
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
        GlStateMirror& gl = m_renderer->Gl();
        gl.ColorMask(15);
        gl.DepthMask(true);
        gl.StencilMask(0xFF);
        gl.ClearColor(color);
        gl.ClearDepth(z);
        gl.ClearStencil(GLint(stencil & 0xFF));
        if (rectCount == 0 || !rects) {
            Rect viewport{int32_t(m_viewport.x), int32_t(m_viewport.y), int32_t(m_viewport.x + m_viewport.width),
                          int32_t(m_viewport.y + m_viewport.height)};
            ClearRect(viewport, mask);
        }
        for (uint32_t i = 0; rects && i < rectCount; ++i)
            ClearRect(rects[i], mask);
        gl.Enable(GL_SCISSOR_TEST, false);
        return D3D_OK;
    }

    Result SetViewport(const Viewport* viewport) override
    {
        if (uint64_t(viewport->x) + viewport->width > m_width || uint64_t(viewport->y) + viewport->height > m_height)
            return D3DERR_INVALIDCALL;
        m_viewport = *viewport;
        GlStateMirror& gl = m_renderer->Gl();
        gl.Viewport(GLint(viewport->x), GLint(m_height - viewport->y - viewport->height), GLsizei(viewport->width),
                    GLsizei(viewport->height));
        gl.DepthRange(viewport->minZ, viewport->maxZ);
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
        if (slot == &m_world)
            m_derived.SetWorld(*matrix);
        else if (slot == &m_view)
            m_derived.SetView(*matrix);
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
        *width = m_width;
        *height = m_height;
        return ReadPixels(m_framebuffer, m_width, m_height, pixels);
    }

    bool ReadWindow(std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height)
    {
        int drawableWidth = 0, drawableHeight = 0;
        DrawableSize(&drawableWidth, &drawableHeight);
        *width = uint32_t(std::max(0, drawableWidth));
        *height = uint32_t(std::max(0, drawableHeight));
        bool read = ReadPixels(0, *width, *height, pixels);
        m_renderer->Gl().BindReadFramebuffer(m_framebuffer);
        return read;
    }

    bool DrawsIntoWindow() const { return m_framebuffer == 0; }
    void ForgetGlState() { m_renderer->Gl().Forget(); }

private:
    using SLightSlot = GlLightSlot;

    GlDrawState DrawState() const
    {
        return {m_renderStates, m_stageStates,   m_samplerStates, &m_world,          &m_view,
                &m_projection,  m_textureTransforms, m_lights.data(), m_lights.size(), &m_material,
                &m_viewport,    &m_derived};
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
        m_derived = GlDerivedTransforms{};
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

    // The pixels of a framebuffer, top row first as Direct3D callers count.
    bool ReadPixels(GLuint framebuffer, uint32_t width, uint32_t height, std::vector<uint32_t>* pixels)
    {
        pixels->assign(size_t(width) * height, 0);
        m_renderer->Gl().BindReadFramebuffer(framebuffer);
        KV_GL(glPixelStorei)(GL_PACK_ALIGNMENT, 4);
        KV_GL(glReadPixels)(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                            pixels->data());
        // GL reads bottom row first.
        for (uint32_t row = 0; row < height / 2; ++row)
            std::swap_ranges(pixels->begin() + row * width, pixels->begin() + (row + 1) * width,
                             pixels->begin() + (height - 1 - row) * width);
        return KV_GL(glGetError)() == GL_NO_ERROR;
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
        m_depthStencil = DepthStencilOf(*parameters);
        if (!m_ownWindow) {
            bool fullscreen = !m_windowed;
            if (fullscreen != m_madeFullscreen)
                SetWindowFullscreen(m_window, fullscreen, &m_placement);
            m_madeFullscreen = fullscreen;
        }
        bool vsync = !m_windowed && parameters->presentationInterval == D3DPRESENT_INTERVAL_ONE;
        SDL_GL_SetSwapInterval(vsync ? 1 : 0);
        m_framebufferForced = g_framebufferBackBuffer;
        MeasureWindow();
        if (!MakeBackBuffer())
            return D3DERR_NOTAVAILABLE;
        Viewport full{0, 0, m_width, m_height, 0.0f, 1.0f};
        return SetViewport(&full);
    }

    // The window's own back buffer serves when it has the mode's size and
    // the depth and stencil bits asked for. A lockable back buffer needs no
    // more here: the window's back buffer reads back until the swap.
    bool WindowFits() const
    {
        if (m_framebufferForced)
            return false;
        return uint32_t(m_windowPixelWidth) == m_width && uint32_t(m_windowPixelHeight) == m_height &&
               m_windowAlphaBits >= 8 && m_windowDepthBits >= m_depthStencil.depthBits &&
               m_windowStencilBits >= m_depthStencil.stencilBits;
    }

    bool MakeBackBuffer()
    {
        GlStateMirror& gl = m_renderer->Gl();
        DropBackBuffer();
        if (WindowFits()) {
            gl.BindDrawFramebuffer(0);
            gl.BindReadFramebuffer(0);
            return true;
        }
        KV_GL(glGenFramebuffers)(1, &m_framebuffer);
        gl.BindDrawFramebuffer(m_framebuffer);
        KV_GL(glGenRenderbuffers)(1, &m_colorBuffer);
        KV_GL(glBindRenderbuffer)(GL_RENDERBUFFER, m_colorBuffer);
        KV_GL(glRenderbufferStorage)(GL_RENDERBUFFER, GL_RGBA8, GLsizei(m_width), GLsizei(m_height));
        KV_GL(glFramebufferRenderbuffer)(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
        if (m_depthStencil.storage != GL_NONE) {
            KV_GL(glGenRenderbuffers)(1, &m_depthBuffer);
            KV_GL(glBindRenderbuffer)(GL_RENDERBUFFER, m_depthBuffer);
            KV_GL(glRenderbufferStorage)(GL_RENDERBUFFER, m_depthStencil.storage, GLsizei(m_width),
                                         GLsizei(m_height));
            KV_GL(glFramebufferRenderbuffer)(GL_DRAW_FRAMEBUFFER,
                                             m_depthStencil.stencilBits ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                        : GL_DEPTH_ATTACHMENT,
                                             GL_RENDERBUFFER, m_depthBuffer);
        }
        return KV_GL(glCheckFramebufferStatus)(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    void DropBackBuffer()
    {
        if (m_framebuffer) {
            m_renderer->Gl().ForgetFramebuffer(m_framebuffer);
            KV_GL(glDeleteFramebuffers)(1, &m_framebuffer);
        }
        if (m_colorBuffer)
            KV_GL(glDeleteRenderbuffers)(1, &m_colorBuffer);
        if (m_depthBuffer)
            KV_GL(glDeleteRenderbuffers)(1, &m_depthBuffer);
        m_framebuffer = m_colorBuffer = m_depthBuffer = 0;
    }

    // Full screen that did not get the mode's size (a desktop-sized window,
    // or one the display left as it was) is measured by the display.
    void DrawableSize(int* width, int* height) const { WindowPixelSize(m_window, !m_windowed, width, height); }

    // Once a frame, at BeginScene, and when the back buffer is made: the
    // back buffer's kind and the copy to the window go by the same size,
    // and full screen asks the display once, not twice, a frame.
    void MeasureWindow() { DrawableSize(&m_windowPixelWidth, &m_windowPixelHeight); }

    // The framebuffer object onto the window: 1:1 in a window; in full
    // screen as large as it fits with its aspect kept, centred, as a
    // display showing another mode does. Only what the copy leaves
    // uncovered is cleared, to black.
    void CopyToWindow(const Rect* source, const Rect* destination)
    {
        GlStateMirror& gl = m_renderer->Gl();
        const int drawableWidth = m_windowPixelWidth, drawableHeight = m_windowPixelHeight;
        Rect from = source ? *source : Rect{0, 0, int32_t(m_width), int32_t(m_height)};
        Rect to = destination ? *destination
                  : m_windowed ? Rect{0, 0, int32_t(m_width), int32_t(m_height)}
                               : LetterboxRect(m_width, m_height, drawableWidth, drawableHeight);
        gl.BindReadFramebuffer(m_framebuffer);
        gl.BindDrawFramebuffer(0);
        gl.Enable(GL_SCISSOR_TEST, false);
        bool covered = to.left <= 0 && to.top <= 0 && to.right >= drawableWidth && to.bottom >= drawableHeight;
        if (!covered) {
            gl.ClearColor(0xFF000000);
            gl.ColorMask(15);
            KV_GL(glClear)(GL_COLOR_BUFFER_BIT);
        }
        // Direct3D rectangles count rows from the top, GL from the bottom.
        KV_GL(glBlitFramebuffer)(from.left, int(m_height) - from.bottom, from.right, int(m_height) - from.top,
                                 to.left, drawableHeight - to.bottom, to.right, drawableHeight - to.top,
                                 GL_COLOR_BUFFER_BIT, m_windowed ? GL_NEAREST : GL_LINEAR);
        gl.BindDrawFramebuffer(m_framebuffer);
    }

    // Direct3D's rectangle in the back buffer's rows; the whole buffer needs no scissor.
    void ClearRect(const Rect& rect, GLbitfield mask)
    {
        GlStateMirror& gl = m_renderer->Gl();
        bool whole = rect.left <= 0 && rect.top <= 0 && rect.right >= int32_t(m_width) &&
                     rect.bottom >= int32_t(m_height);
        gl.Enable(GL_SCISSOR_TEST, !whole);
        if (!whole)
            gl.Scissor(rect.left, int(m_height) - rect.bottom, rect.right - rect.left, rect.bottom - rect.top);
        KV_GL(glClear)(mask);
    }

    int32_t* m_liveDefaultPool;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_ownWindow = false;
    bool m_madeFullscreen = false;
    SWindowPlacement m_placement;
    bool m_windowed = true;
    // The window's size in pixels, as MeasureWindow last found it.
    int m_windowPixelWidth = 0, m_windowPixelHeight = 0;
    bool m_inScene = false;
    uint32_t m_capturedFrames = 0;
    uint32_t m_width = 0, m_height = 0;
    // 0 while the device draws into the window's own back buffer.
    GLuint m_framebuffer = 0, m_colorBuffer = 0, m_depthBuffer = 0;
    bool m_framebufferForced = false;
    int m_windowAlphaBits = 0, m_windowDepthBits = 0, m_windowStencilBits = 0;
    SDepthStencil m_depthStencil{};
    GlDerivedTransforms m_derived;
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

} // namespace

void RequestDeviceContext() { RequestContext({24, 8, GL_DEPTH24_STENCIL8}); }

Result CreateGlDevice(WindowHandle window, PresentParameters* parameters, int32_t* liveDefaultPool, Device** device)
{
    *device = nullptr;
    CRef<GlDevice> created(new GlDevice(liveDefaultPool));
    if (Result result = created->Create(window, parameters); Failed(result))
        return result;
    *device = created.Detach();
    return D3D_OK;
}

bool ReadBackBuffer(Device* device, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height)
{
    auto* glDevice = dynamic_cast<GlDevice*>(device);
    return glDevice && glDevice->ReadBack(pixels, width, height);
}

bool ReadWindowPixels(Device* device, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height)
{
    auto* glDevice = dynamic_cast<GlDevice*>(device);
    return glDevice && glDevice->ReadWindow(pixels, width, height);
}

bool UseFramebufferBackBuffer(bool use)
{
    bool previous = g_framebufferBackBuffer;
    g_framebufferBackBuffer = use;
    return previous;
}

bool DrawsIntoWindow(Device* device)
{
    auto* glDevice = dynamic_cast<GlDevice*>(device);
    return glDevice && glDevice->DrawsIntoWindow();
}

void ForgetGlState(Device* device)
{
    if (auto* glDevice = dynamic_cast<GlDevice*>(device))
        glDevice->ForgetGlState();
}

uint64_t GlCallCount() { return GlCallLog().count; }

void RecordGlCalls(std::vector<std::string>* record) { GlCallLog().record = record; }

} // namespace kv::gfx9
