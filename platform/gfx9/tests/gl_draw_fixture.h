#pragma once
// A headless OpenGL device and helpers to draw small scenes on it and read
// the pixels back (SDL_VIDEODRIVER=offscreen on Mesa).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx9/gl/gl_device.h"

namespace kv::gfx9::testing {

struct SVertex {
    float x, y, z;
    uint32_t color; // D3DCOLOR, 0xAARRGGBB
    float u, v;
};
static_assert(sizeof(SVertex) == 24);

struct SLitVertex {
    float x, y, z;
    float nx, ny, nz;
};

// A window of the given size with a depth-stencil buffer, presented at once.
inline PresentParameters WindowedParameters(uint32_t width, uint32_t height)
{
    PresentParameters parameters{};
    parameters.backBufferWidth = width;
    parameters.backBufferHeight = height;
    parameters.backBufferFormat = D3DFMT_X8R8G8B8;
    parameters.backBufferCount = 1;
    parameters.swapEffect = D3DSWAPEFFECT_COPY;
    parameters.windowed = 1;
    parameters.enableAutoDepthStencil = 1;
    parameters.autoDepthStencilFormat = D3DFMT_D24S8;
    parameters.presentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return parameters;
}

constexpr VertexElement END_ELEMENT{0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
constexpr VertexElement COLORED_TEXTURED[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                              {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                              END_ELEMENT};
constexpr VertexElement LIT[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                 {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                 END_ELEMENT};

inline Matrix IdentityMatrix()
{
    return Matrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

inline uint8_t Channel(uint32_t argb, int shift) { return uint8_t(argb >> shift); }

// Largest difference of the four channels.
inline int ChannelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int(Channel(a, shift)) - int(Channel(b, shift))));
    return worst;
}

inline uint32_t Argb(float r, float g, float b, float a)
{
    auto byte = [](float value) { return uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

struct GlDrawFixture : ::testing::Test {
    Direct3D* direct3d = nullptr;
    Device* device = nullptr;
    VertexDeclaration* colored = nullptr;
    VertexDeclaration* lit = nullptr;
    uint32_t width = 0, height = 0;

    void SetUp() override
    {
        direct3d = CreateGlDirect3D(SDK_VERSION);
        ASSERT_NE(direct3d, nullptr);
    }
    void TearDown() override
    {
        if (colored)
            colored->Release();
        if (lit)
            lit->Release();
        if (device)
            device->Release();
        if (direct3d)
            direct3d->Release();
    }

    // A window of the fixture's size with a depth-stencil buffer.
    PresentParameters Windowed() const { return WindowedParameters(width, height); }

    // A device whose draws show vertex colours unlit, without culling.
    void Open(uint32_t w, uint32_t h)
    {
        width = w;
        height = h;
        PresentParameters parameters = Windowed();
        ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                         &device),
                  D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(COLORED_TEXTURED, &colored), D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(LIT, &lit), D3D_OK);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_CULLMODE, 1);
        device->SetTextureStageState(0, D3DTSS_COLOROP, 2); // select argument 1
        device->SetTextureStageState(0, D3DTSS_COLORARG1, 0); // diffuse
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, 2);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, 0);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }

    // Clip-space x, y of the Direct3D pixel coordinate (x, y): pixel centres are whole numbers.
    float ClipX(float x) const { return x / float(width) * 2.0f - 1.0f; }
    float ClipY(float y) const { return 1.0f - y / float(height) * 2.0f; }

    // Two triangles covering the pixel rectangle [left, right) x [top, bottom)
    // the way the 2D batch does: edges half a pixel before the centres.
    std::vector<SVertex> Quad(float left, float top, float right, float bottom, float z, uint32_t color) const
    {
        float l = ClipX(left - 0.5f), r = ClipX(right - 0.5f), t = ClipY(top - 0.5f), b = ClipY(bottom - 0.5f);
        return {{l, t, z, color, 0, 0}, {r, t, z, color, 1, 0}, {l, b, z, color, 0, 1},
                {r, t, z, color, 1, 0}, {r, b, z, color, 1, 1}, {l, b, z, color, 0, 1}};
    }
    std::vector<SVertex> FullScreen(float z, uint32_t color) const
    {
        return Quad(0, 0, float(width), float(height), z, color);
    }

    template <typename TVertex>
    VertexBuffer* Buffer(const std::vector<TVertex>& vertices)
    {
        VertexBuffer* buffer = nullptr;
        uint32_t bytes = uint32_t(vertices.size() * sizeof(TVertex));
        EXPECT_EQ(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
        void* data = nullptr;
        EXPECT_EQ(buffer->Lock(0, bytes, &data, 0), D3D_OK);
        std::memcpy(data, vertices.data(), bytes);
        EXPECT_EQ(buffer->Unlock(), D3D_OK);
        return buffer;
    }

    template <typename TVertex>
    Result Draw(const std::vector<TVertex>& vertices, uint32_t type, uint32_t primitives,
                VertexDeclaration* declaration = nullptr)
    {
        VertexBuffer* buffer = Buffer(vertices);
        device->SetVertexDeclaration(declaration ? declaration : colored);
        device->SetStreamSource(0, buffer, 0, sizeof(TVertex));
        Result result = device->DrawPrimitive(type, 0, primitives);
        buffer->Release();
        return result;
    }
    Result DrawTriangles(const std::vector<SVertex>& vertices)
    {
        return Draw(vertices, D3DPT_TRIANGLELIST, uint32_t(vertices.size() / 3));
    }

    std::vector<uint32_t> Pixels()
    {
        std::vector<uint32_t> pixels;
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(ReadBackBuffer(device, &pixels, &w, &h));
        return pixels;
    }
    uint32_t Pixel(uint32_t x, uint32_t y) { return Pixels()[y * width + x]; }

    Texture* MakeTexture(uint32_t format, uint32_t w, uint32_t h, const std::vector<uint8_t>& level0)
    {
        Texture* texture = nullptr;
        if (Failed(device->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &texture)))
            return nullptr;
        LockedRect locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        std::memcpy(locked.bits, level0.data(), level0.size());
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        return texture;
    }
};

} // namespace kv::gfx9::testing
