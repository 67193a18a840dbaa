// Textures of every format the kernel creates, and the texture-stage
// operations against the formulas of Direct3D 9's fixed-function blender.

#include "platform/gfx9/tests/gl_draw_fixture.h"

#include <algorithm>
#include <functional>
#include <string>

namespace kv::gfx9::testing {
namespace {

using GlTexture = GlDrawFixture;

constexpr uint32_t BLACK = 0xFF000000;

void Put16(std::vector<uint8_t>* bytes, uint16_t value)
{
    bytes->push_back(uint8_t(value));
    bytes->push_back(uint8_t(value >> 8));
}

// A 4 x 4 level whose top row is one texel value and the other rows another.
std::vector<uint8_t> TwoRows(const std::vector<uint8_t>& top, const std::vector<uint8_t>& rest)
{
    std::vector<uint8_t> bytes;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            bytes.insert(bytes.end(), (y == 0 ? top : rest).begin(), (y == 0 ? top : rest).end());
    return bytes;
}

std::vector<uint8_t> Le16(uint16_t value)
{
    std::vector<uint8_t> bytes;
    Put16(&bytes, value);
    return bytes;
}

// A DXT colour block: colour 0 on the top row, colour 1 below (4-colour mode, c0 > c1).
std::vector<uint8_t> ColourBlock(uint16_t c0, uint16_t c1)
{
    std::vector<uint8_t> bytes;
    Put16(&bytes, c0);
    Put16(&bytes, c1);
    const uint8_t rows[4] = {0x00, 0x55, 0x55, 0x55}; // 2-bit indices: row 0 all 0, others all 1
    bytes.insert(bytes.end(), rows, rows + 4);
    return bytes;
}

struct SFormatCase {
    const char* name;
    uint32_t format;
    std::vector<uint8_t> level; // 4 x 4 texels
    uint32_t top, rest;        // expected samples
    int tolerance;
};

std::vector<SFormatCase> FormatCases()
{
    std::vector<SFormatCase> cases;
    cases.push_back({"A8R8G8B8", D3DFMT_A8R8G8B8, TwoRows({0x30, 0x20, 0x10, 0x80}, {0xFF, 0x00, 0x00, 0xFF}),
                     0x80102030, 0xFF0000FF, 0});
    cases.push_back({"X8R8G8B8 ignores the fourth byte", D3DFMT_X8R8G8B8,
                     TwoRows({0x30, 0x20, 0x10, 0x00}, {0x00, 0xFF, 0x00, 0x12}), 0xFF102030, 0xFF00FF00, 0});
    cases.push_back({"R8G8B8", D3DFMT_R8G8B8, TwoRows({0x00, 0x00, 0xFF}, {0x40, 0x80, 0xC0}), 0xFFFF0000,
                     0xFFC08040, 0});
    cases.push_back({"R5G6B5", D3DFMT_R5G6B5, TwoRows(Le16(0xF800), Le16(0x07E0)), 0xFFFF0000, 0xFF00FF00, 0});
    cases.push_back({"X1R5G5B5", D3DFMT_X1R5G5B5, TwoRows(Le16(0x7C00), Le16(0x001F)), 0xFFFF0000, 0xFF0000FF, 0});
    cases.push_back({"A1R5G5B5", D3DFMT_A1R5G5B5, TwoRows(Le16(0x83E0), Le16(0x7C00)), 0xFF00FF00, 0x00FF0000, 0});
    cases.push_back({"A4R4G4B4", D3DFMT_A4R4G4B4, TwoRows(Le16(0x8F00), Le16(0xF0F0)), 0x88FF0000, 0xFF00FF00, 0});
    cases.push_back({"X4R4G4B4", D3DFMT_X4R4G4B4, TwoRows(Le16(0x000F), Le16(0x0F00)), 0xFF0000FF, 0xFFFF0000, 0});
    cases.push_back({"R3G3B2", D3DFMT_R3G3B2, TwoRows({0xE0}, {0x03}), 0xFFFF0000, 0xFF0000FF, 0});
    cases.push_back({"A8R3G3B2", D3DFMT_A8R3G3B2, TwoRows(Le16(0x801C), Le16(0xFFE0)), 0x8000FF00, 0xFFFF0000, 0});
    cases.push_back({"A8 samples black with its alpha", D3DFMT_A8, TwoRows({0x40}, {0xFF}), 0x40000000, 0xFF000000,
                     0});
    // Blocks: red (0xF800) over blue (0x001F); 0xF800 > 0x001F keeps four-colour mode.
    std::vector<uint8_t> dxt1 = ColourBlock(0xF800, 0x001F);
    cases.push_back({"DXT1", D3DFMT_DXT1, dxt1, 0xFFFF0000, 0xFF0000FF, 1});
    std::vector<uint8_t> dxt3 = {0x88, 0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; // row 0 alpha 8/15, others 15
    dxt3.insert(dxt3.end(), dxt1.begin(), dxt1.end());
    cases.push_back({"DXT3", D3DFMT_DXT3, dxt3, 0x88FF0000, 0xFF0000FF, 1});
    cases.push_back({"DXT2", D3DFMT_DXT2, dxt3, 0x88FF0000, 0xFF0000FF, 1});
    // Alpha 0 = 0x20, alpha 1 = 0xF0; 3-bit indices: row 0 index 0, others index 1.
    std::vector<uint8_t> dxt5 = {0x20, 0xF0};
    uint64_t indices = 0;
    for (int texel = 4; texel < 16; ++texel)
        indices |= uint64_t(1) << (texel * 3);
    for (int i = 0; i < 6; ++i)
        dxt5.push_back(uint8_t(indices >> (8 * i)));
    dxt5.insert(dxt5.end(), dxt1.begin(), dxt1.end());
    cases.push_back({"DXT5", D3DFMT_DXT5, dxt5, 0x20FF0000, 0xF00000FF, 1});
    cases.push_back({"DXT4", D3DFMT_DXT4, dxt5, 0x20FF0000, 0xF00000FF, 1});
    return cases;
}

TEST_F(GlTexture, EveryKernelFormatSamplesItsTexelsTopRowFirst)
{
    Open(16, 16);
    // Texture colour and alpha as they are.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, 2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, 2);
    for (const SFormatCase& c : FormatCases()) {
        Texture* texture = MakeTexture(c.format, 4, 4, c.level);
        ASSERT_NE(texture, nullptr) << c.name;
        device->SetTexture(0, texture);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, BLACK, 1.0f, 0);
        ASSERT_EQ(DrawTriangles(FullScreen(0.5f, 0xFFFFFFFF)), D3D_OK);
        // Each texel covers 4 x 4 pixels; sample the middle of the first and last texel rows.
        EXPECT_LE(ChannelDistance(Pixel(6, 1), c.top), c.tolerance) << c.name << " " << std::hex << Pixel(6, 1);
        EXPECT_LE(ChannelDistance(Pixel(6, 14), c.rest), c.tolerance) << c.name << " " << std::hex << Pixel(6, 14);
        device->SetTexture(0, nullptr);
        texture->Release();
    }
}

TEST_F(GlTexture, S3tcIsOfferedOnThisDriverAndFormatsAnsweredMatchCreation)
{
    for (uint32_t format : {uint32_t(D3DFMT_DXT1), uint32_t(D3DFMT_DXT3), uint32_t(D3DFMT_DXT5),
                            uint32_t(D3DFMT_R3G3B2), uint32_t(D3DFMT_A8R3G3B2)})
        EXPECT_EQ(direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, format), D3D_OK)
            << format;
    Open(8, 8);
    Texture* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_P8),
              D3DERR_NOTAVAILABLE);
}

TEST_F(GlTexture, MipLevelsHoldTheirOwnSizesAndDxtPitchCountsBlocks)
{
    Open(8, 8);
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 4, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture), D3D_OK);
    const int32_t pitches[] = {32, 16, 8, 8, 8}; // 16, 8, 4, 2, 1 texels wide: at least one block
    for (uint32_t level = 0; level < 5; ++level) {
        LockedRect locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK) << level;
        EXPECT_EQ(locked.pitch, pitches[level]) << level;
        EXPECT_EQ(texture->UnlockRect(level), D3D_OK);
    }
    LockedRect locked{};
    EXPECT_EQ(texture->LockRect(5, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    texture->Release();
}

TEST_F(GlTexture, AnUnboundStageSamplesOpaqueWhite)
{
    Open(8, 8);
    device->SetTextureStageState(0, D3DTSS_COLOROP, 4); // modulate texture and diffuse
    device->SetTextureStageState(0, D3DTSS_COLORARG1, 2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, 0);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, 4);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, 2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, 0);
    ASSERT_EQ(DrawTriangles(FullScreen(0.5f, 0xC0336699)), D3D_OK);
    EXPECT_EQ(Pixel(4, 4), 0xC0336699u);
}

// The stage blender on the CPU, per channel.
struct SColor {
    float r, g, b, a;
};

SColor FromArgb(uint32_t argb)
{
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
            float(argb >> 24) / 255.0f};
}

TEST_F(GlTexture, StageColourOperationsMatchTheirFormulas)
{
    const uint32_t diffuseArgb = 0x80C04020, factorArgb = 0x40608090, textureArgb = 0xC0204080;
    const SColor d = FromArgb(diffuseArgb), f = FromArgb(factorArgb), t = FromArgb(textureArgb);
    using Formula = std::function<float(float a0, float a1, float a2)>;
    struct SCase {
        const char* name;
        uint32_t op, arg0, arg1, arg2; // D3DTA_: 0 diffuse, 2 texture, 3 factor; 0x10 complement, 0x20 alpha
        Formula channel;
        uint32_t alphaOp = 0; // 0: the colour operation
    };
    // The signed dot product of diffuse and the complemented texture, the
    // same in every channel.
    auto dot3 = [d, t](float, float, float) {
        float sum = (d.r - 0.5f) * (0.5f - t.r) + (d.g - 0.5f) * (0.5f - t.g) + (d.b - 0.5f) * (0.5f - t.b);
        return std::clamp(4.0f * sum, 0.0f, 1.0f);
    };
    const SCase cases[] = {
        {"select 1", 2, 1, 2, 0, [](float, float a1, float) { return a1; }},
        {"select 2 complement", 3, 1, 2, 0x10, [](float, float, float a2) { return a2; }},
        {"modulate", 4, 1, 2, 0, [](float, float a1, float a2) { return a1 * a2; }},
        {"modulate 2x", 5, 1, 2, 0, [](float, float a1, float a2) { return a1 * a2 * 2; }},
        {"modulate 4x", 6, 1, 2, 3, [](float, float a1, float a2) { return a1 * a2 * 4; }},
        {"add", 7, 1, 2, 0, [](float, float a1, float a2) { return a1 + a2; }},
        {"add signed", 8, 1, 2, 0, [](float, float a1, float a2) { return a1 + a2 - 0.5f; }},
        {"add signed 2x", 9, 1, 2, 3, [](float, float a1, float a2) { return (a1 + a2 - 0.5f) * 2; }},
        {"subtract", 10, 1, 2, 3, [](float, float a1, float a2) { return a1 - a2; }},
        {"add smooth", 11, 1, 2, 0, [](float, float a1, float a2) { return a1 + a2 - a1 * a2; }},
        {"blend diffuse alpha", 12, 1, 2, 3, [d](float, float a1, float a2) { return a1 * d.a + a2 * (1 - d.a); }},
        {"blend texture alpha", 13, 1, 3, 0, [t](float, float a1, float a2) { return a1 * t.a + a2 * (1 - t.a); }},
        {"blend factor alpha", 14, 1, 2, 0, [f](float, float a1, float a2) { return a1 * f.a + a2 * (1 - f.a); }},
        {"multiply add", 25, 3, 2, 0, [](float a0, float a1, float a2) { return a0 + a1 * a2; }},
        {"lerp", 26, 3, 2, 0, [](float a0, float a1, float a2) { return a0 * a1 + (1 - a0) * a2; }},
        {"modulate texture alpha replicated", 4, 1, 0x22, 0, [](float, float a1, float a2) { return a1 * a2; }},
        // Direct3D puts the dot product in alpha too, whatever the alpha operation says.
        {"dot product 3 fills alpha too", 24, 1, 0, 0x12, dot3, 2},
    };
    Open(8, 8);
    std::vector<uint8_t> texel = {uint8_t(textureArgb), uint8_t(textureArgb >> 8), uint8_t(textureArgb >> 16),
                                  uint8_t(textureArgb >> 24)};
    std::vector<uint8_t> level;
    for (int i = 0; i < 16; ++i)
        level.insert(level.end(), texel.begin(), texel.end());
    Texture* texture = MakeTexture(D3DFMT_A8R8G8B8, 4, 4, level);
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, factorArgb);
    auto value = [&](uint32_t argument, int channel) {
        SColor source = (argument & 0xF) == 0 ? d : (argument & 0xF) == 2 ? t : f;
        float values[4] = {source.r, source.g, source.b, source.a};
        float v = (argument & 0x20) ? source.a : values[channel];
        return (argument & 0x10) ? 1 - v : v;
    };
    for (const SCase& c : cases) {
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        device->SetTextureStageState(0, D3DTSS_COLORARG0, c.arg0);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp ? c.alphaOp : c.op);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG0, c.arg0);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.arg1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.arg2);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, BLACK, 1.0f, 0);
        ASSERT_EQ(DrawTriangles(FullScreen(0.5f, diffuseArgb)), D3D_OK) << c.name;
        float expected[4];
        for (int channel = 0; channel < 4; ++channel)
            expected[channel] = c.channel(value(c.arg0, channel), value(c.arg1, channel), value(c.arg2, channel));
        uint32_t want = Argb(expected[0], expected[1], expected[2], expected[3]);
        EXPECT_LE(ChannelDistance(Pixel(4, 4), want), 2) << c.name << ": " << std::hex << Pixel(4, 4) << " want " << want;
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GlTexture, TwoStagesChainThroughCurrentAndADisabledStageEndsTheChain)
{
    Open(8, 8);
    // Stage 0: diffuse; stage 1: current times the factor; stage 2 disabled; stage 3 would add white.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080);
    device->SetTextureStageState(1, D3DTSS_COLOROP, 4);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, 1);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, 3);
    device->SetTextureStageState(3, D3DTSS_COLOROP, 7);
    device->SetTextureStageState(3, D3DTSS_COLORARG1, 3 | 0x10);
    device->SetTextureStageState(3, D3DTSS_COLORARG2, 1);
    ASSERT_EQ(DrawTriangles(FullScreen(0.5f, 0xFFFF8040)), D3D_OK);
    EXPECT_LE(ChannelDistance(Pixel(4, 4), Argb(0.5f * 1.0f, 0.502f * 0.502f, 0.251f * 0.502f, 1.0f)), 2)
        << std::hex << Pixel(4, 4);
}

} // namespace
} // namespace kv::gfx9::testing

namespace kv::gfx9::testing {
namespace {

TEST_F(GlTexture, TextureTransformsMoveTwoDimensionalCoordinatesByTheirThirdRow)
{
    Open(16, 16);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, 2);
    Texture* texture = MakeTexture(D3DFMT_X8R8G8B8, 4, 4, TwoRows({0, 0, 0xFF, 0}, {0xFF, 0, 0, 0}));
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    // (u, v) is taken as (u, v, 1, 0): the third row translates. v + 0.75
    // brings the texture's top row (red) to pixel rows 4 to 7.
    Matrix shift = IdentityMatrix();
    shift.m[9] = 0.75f;
    device->SetTransform(D3DTS_TEXTURE0, &shift);
    struct SCase {
        uint32_t flags;
        uint32_t atRow5;
    } const cases[] = {{0, 0xFF0000FF}, {2, 0xFFFF0000}}; // transform off; two coordinates transformed
    for (const SCase& c : cases) {
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
        ASSERT_EQ(DrawTriangles(FullScreen(0.5f, 0xFFFFFFFF)), D3D_OK);
        EXPECT_EQ(Pixel(6, 5), c.atRow5) << "flags " << c.flags;
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

} // namespace
} // namespace kv::gfx9::testing
