// Whole frames drawn through the kernel on the OpenGL device, headless,
// compared with small reference images (KV_UPDATE_GOLDEN=1 rewrites them).

#include "platform/gfx9/gl/gl_device.h"
#include "platform/gfx9/tests/golden.h"
#include "plugins/render/tests/board_scene.h"
#include "plugins/render/tests/gl_frame_fixture.h"
#include "plugins/render/tests/kernel_fixture.h"

namespace kv::render::testing {
namespace {

using namespace gfx9;
using gfx9::testing::MatchesGolden;

struct SGoldenCase {
    const char* name;
    SBoardSceneOptions options;
};

TEST_F(GlFrameFixture, LitTexturedFramesMatchTheirReferences)
{
    const SGoldenCase cases[] = {
        {"point_lit_board", {4, 3, 12, LIGHT_POINT, 0, true}},
        {"spot_lit_boxes_in_fog", {6, 8, 0, LIGHT_SPOT, 3, false}},
        {"directional_board_with_overlay", {4, 4, 40, LIGHT_DIRECTIONAL, 0, true}},
    };
    for (const SGoldenCase& c : cases) {
        BoardScene scene(c.options);
        std::vector<uint32_t> pixels = Frame(scene);
        EXPECT_TRUE(MatchesGolden(std::string(KV_RENDER_GOLDEN_DIR) + "/" + c.name + ".png", pixels, 64, 64))
            << c.name;
    }
}

TEST_F(GlFrameFixture, ASecondIdenticalFrameUploadsNothingAndLooksTheSame)
{
    BoardScene scene({4, 3, 12, LIGHT_POINT, 0, true});
    std::vector<uint32_t> first = Frame(scene);
    CResourceEntry* floor = kernel->LookupResource(0x151);
    ASSERT_NE(floor, nullptr);
    std::vector<uint32_t> second = Frame(scene);
    EXPECT_EQ(kernel->LookupResource(0x151), floor);
    EXPECT_EQ(first, second);
}

TEST_F(GlFrameFixture, AnEnlargedTextureHoldsTheImageInItsCornerAndZerosElsewhere)
{
    // 4 x 4 opaque white becomes an 8 x 8 texture; drawn over the whole
    // target with texture colour and alpha, only the top-left quarter is white.
    FakeImage image(0x111, 4, 4, FORMAT_A8R8G8B8, {std::vector<uint8_t>(64, 0xFF)});
    FakeStream quad(0x151, 6 * 24, 24);
    struct SVertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    const float e = 1.0f / 64.0f; // half a pixel in clip units puts edges between pixels
    const SVertex corners[6] = {{-1 - e, 1 + e, 0.5f, ~0u, 0, 0}, {1 - e, 1 + e, 0.5f, ~0u, 1, 0},
                                {1 - e, -1 + e, 0.5f, ~0u, 1, 1}, {-1 - e, 1 + e, 0.5f, ~0u, 0, 0},
                                {1 - e, -1 + e, 0.5f, ~0u, 1, 1}, {-1 - e, -1 + e, 0.5f, ~0u, 0, 1}};
    std::memcpy(quad.bytes.data(), corners, sizeof corners);
    auto* declaration = new CStreamDeclaration;
    const SStreamComponent components[] = {
        {COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_COLOR, USAGE_DIFFUSE}, {COMPONENT_FLOAT2, USAGE_TEX1}};
    declaration->AddComponents(0, 3, components);
    ASSERT_EQ(kernel->BeginFrame(), 1);
    kernel->Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF0000FF, 1.0f, 0);
    kernel->SetLighting(0, 1);
    kernel->SetCullMode(1);
    kernel->SetColorOp(0, 2, 1, 2, 0);
    kernel->SetAlphaOp(0, 2, 1, 2, 0);
    kernel->SetStreamDeclaration(declaration);
    kernel->SetTexture(0, &image);
    IVertexStream* streams[] = {&quad};
    kernel->SetStreams(1, streams);
    EXPECT_EQ(kernel->Draw(3, 0, 0, 2, 0, 6), 0);
    kernel->EndFrame();
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(ReadBackBuffer(kernel->GetDevice(), &pixels, &width, &height));
    EXPECT_EQ(pixels[8 * 64 + 8] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixels[8 * 64 + 48] & 0xFFFFFF, 0u);
    EXPECT_EQ(pixels[48 * 64 + 8] & 0xFFFFFF, 0u);
    declaration->Release();
}

bool IsDraw(const std::string& call) { return call.rfind("glDraw", 0) == 0; }

TEST_F(GlFrameFixture, DrawsOfTheSameStatesSendGlOnlyTheBindingsThatChange)
{
    BoardScene scene({8, 6, 20, LIGHT_POINT, 0, true});
    Frame(scene);
    Frame(scene);
    std::vector<std::string> calls;
    gfx9::RecordGlCalls(&calls);
    Frame(scene);
    gfx9::RecordGlCalls(nullptr);
    // The calls before each draw, draw by draw.
    std::vector<std::vector<std::string>> draws(1);
    for (const std::string& call : calls) {
        draws.back().push_back(call);
        if (IsDraw(call))
            draws.emplace_back();
    }
    draws.pop_back(); // what follows the last draw: the swap's flush
    ASSERT_EQ(draws.size(), scene.DrawCount());
    // The floor and box strips share their states: between them only the
    // vertex buffer and the texture change (with OpenGL 3.3 alone, a new
    // buffer is bound by giving each attribute its pointer again).
    for (size_t i = 1; i + 1 < draws.size(); ++i)
        for (const std::string& call : draws[i])
            EXPECT_TRUE(IsDraw(call) || call.rfind("glBindVertexBuffer(", 0) == 0 ||
                        call.rfind("glBindBuffer(", 0) == 0 || call.rfind("glVertexAttribPointer(", 0) == 0 ||
                        call.rfind("glBindTexture(", 0) == 0)
                << "draw " << i << ": " << call;
}

} // namespace
} // namespace kv::render::testing
