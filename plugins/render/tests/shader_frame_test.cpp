// The game's shipped shader scripts drawn through the kernel on the OpenGL
// device, headless, read back pixel by pixel.

#include "plugins/render/tests/shader_frame_fixture.h"

namespace kv::render::testing {
namespace {

struct SScreenVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(SScreenVertex) == 24);

struct SPointVertex {
    float x, y, z;
    uint32_t color;
};
static_assert(sizeof(SPointVertex) == 16);

// Two triangles from (left, top) to (right, bottom) in clip units.
void Quad(SScreenVertex (&out)[6], float left, float top, float right, float bottom, uint32_t color)
{
    const SScreenVertex corners[4] = {
        {left, top, 0.5f, color, 0, 0}, {right, top, 0.5f, color, 1, 0},
        {right, bottom, 0.5f, color, 1, 1}, {left, bottom, 0.5f, color, 0, 1}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        out[i] = corners[order[i]];
}

TEST_F(ShaderFrameFixture, ScreenShaderBlendsByVertexAlphaAndModulatesItsTexture)
{
    CShader* shader = LoadShipped("2d.sha");
    ASSERT_EQ(shader->GetPassCount(), 1u);
    CStreamDeclaration* declaration = Declaration(
        {{COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_COLOR, USAGE_DIFFUSE}, {COMPONENT_FLOAT2, USAGE_TEX1}});
    // Opaque green, stored B, G, R, A; 8 x 8 so that the texture holds
    // nothing but the image.
    std::vector<uint8_t> green;
    for (int i = 0; i < 64; ++i)
        green.insert(green.end(), {0x00, 0xFF, 0x00, 0xFF});
    FakeImage texture(0x411, 8, 8, FORMAT_A8R8G8B8, {green});
    SScreenVertex left[6], right[6];
    Quad(left, -1.0f, 1.0f, 0.0f, -1.0f, 0x80FF0000u); // half-transparent red, no texture
    Quad(right, 0.0f, 1.0f, 1.0f, -1.0f, 0xFFFFFFFFu); // white under the green texture
    FakeStream leftStream = Stream(0x451, left, sizeof left, 24);
    FakeStream rightStream = Stream(0x551, right, sizeof right, 24);

    ASSERT_TRUE(BeginClipSpaceFrame(0xFF0000FFu, declaration));
    const std::pair<FakeStream*, IImage*> draws[] = {{&leftStream, nullptr}, {&rightStream, &texture}};
    for (const auto& [stream, image] : draws) {
        ASSERT_EQ(shader->SetTexture("tflr", image), 1);
        EXPECT_EQ(shader->ApplyPass(0), 1);
        IVertexStream* streams[] = {stream};
        kernel->SetStreams(1, streams);
        EXPECT_EQ(kernel->Draw(PRIMITIVE_TRIANGLE_LIST, 0, 0, 2, 0, 6), 0);
    }
    shader->EndPass();
    kernel->EndFrame();
    const std::vector<uint32_t> pixels = BackBuffer();
    ASSERT_EQ(pixels.size(), 64u * 64u);

    const uint32_t blended = pixels[32 * 64 + 16];
    EXPECT_NEAR(int((blended >> 16) & 0xFF), 128, 2);
    EXPECT_EQ((blended >> 8) & 0xFF, 0u);
    EXPECT_NEAR(int(blended & 0xFF), 127, 2);
    EXPECT_EQ(pixels[32 * 64 + 48] & 0xFFFFFF, 0x00FF00u);

    shader->SetTexture("tflr", nullptr);
    shader->Release();
    declaration->Release();
    EXPECT_EQ(texture.references, 1);
}

TEST_F(ShaderFrameFixture, StarShaderDrawsPointsInTheirVertexColour)
{
    CShader* shader = LoadShipped("Star.sha");
    CStreamDeclaration* declaration =
        Declaration({{COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_COLOR, USAGE_DIFFUSE}});
    const SPointVertex stars[] = {
        {ClipX(10), ClipY(12), 0.5f, 0xFFFFFFFFu},
        {ClipX(40), ClipY(50), 0.5f, 0xFF808080u},
    };
    FakeStream stream = Stream(0x651, stars, sizeof stars, 16);

    ASSERT_TRUE(BeginClipSpaceFrame(0xFF000000u, declaration));
    const uint32_t first = kernel->SetDynamicVertices(&stream);
    for (uint32_t pass = 0; pass < shader->GetPassCount(); ++pass) {
        shader->ApplyPass(pass);
        EXPECT_EQ(kernel->Draw(PRIMITIVE_POINT_LIST, 0, first, 2, 0, 1), 0);
    }
    shader->EndPass();
    kernel->EndFrame();
    const std::vector<uint32_t> pixels = BackBuffer();
    ASSERT_EQ(pixels.size(), 64u * 64u);
    EXPECT_EQ(pixels[12 * 64 + 10] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixels[50 * 64 + 40] & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(pixels[30 * 64 + 30] & 0xFFFFFF, 0u);

    shader->Release();
    declaration->Release();
}

} // namespace
} // namespace kv::render::testing
