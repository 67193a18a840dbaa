// The 2D batch and the bitmap font drawn through the kernel on the OpenGL
// device with the game's 2D shader, headless, read back pixel by pixel.

#include <string>
#include <vector>

#include "engine/draw2d/batch2d.h"
#include "engine/draw2d/font.h"
#include "platform/font/fake/fake_font.h"
#include "plugins/render/tests/shader_frame_fixture.h"

namespace kv::render::testing {
namespace {

constexpr uint32_t BLUE = 0xFF0000FFu;

struct Batch2DFrameFixture : ShaderFrameFixture {
    // Drawn by the callback between the clear and the batch's flush.
    template <class Fill>
    std::vector<uint32_t> DrawFrame(Fill fill)
    {
        CShader* shader = LoadShipped("2d.sha");
        CBatch2D* batch = new CBatch2D(kernel, SScreenRect{0, 0, 64, 64}, shader);
        std::vector<uint32_t> pixels;
        if (kernel->BeginFrame() == 1) {
            kernel->Clear(CLEAR_TARGET | CLEAR_DEPTH, BLUE, 1.0f, 0);
            fill(*batch);
            batch->Flush(0);
            kernel->EndFrame();
            pixels = BackBuffer();
        }
        batch->Release();
        shader->SetTexture("tflr", nullptr);
        shader->Release();
        return pixels;
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y)
    {
        return pixels.at(y * 64 + x) & 0xFFFFFF;
    }
};

TEST_F(Batch2DFrameFixture, TexturedRectCoversExactlyItsPixels)
{
    std::vector<uint8_t> green;
    for (int i = 0; i < 64; ++i)
        green.insert(green.end(), {0x00, 0xFF, 0x00, 0xFF});
    FakeImage texture(0x711, 8, 8, FORMAT_A8R8G8B8, {green});
    const std::vector<uint32_t> pixels = DrawFrame([&](CBatch2D& batch) {
        EXPECT_EQ(batch.DrawTexturedRect(&texture, 8, 12, 16, 20, 0.0f, 0, 1.0f, 0, 0, 8, 8), 1);
    });
    ASSERT_EQ(pixels.size(), 64u * 64u);
    const struct {
        uint32_t x, y, color;
    } cases[] = {{8, 12, 0x00FF00}, {23, 31, 0x00FF00}, {15, 20, 0x00FF00}, {7, 20, 0x0000FF},
                 {24, 20, 0x0000FF}, {15, 11, 0x0000FF}, {15, 32, 0x0000FF}};
    for (const auto& c : cases)
        EXPECT_EQ(At(pixels, c.x, c.y), c.color) << c.x << ", " << c.y;
}

TEST_F(Batch2DFrameFixture, TextDrawsItsGlyphCellsInTheTextColourOverTheScene)
{
    // Solid cells 10 x 16: "A B" covers x 30 to 40 and 50 to 60 from y 20.
    font::CFakeFontSystem fonts(10, 16);
    CFont* font = new CFont(&fonts);
    ASSERT_EQ(font->Build("Verdana", 8, 0), 1);
    STextParams params{};
    params.x = 30;
    params.y = 20;
    params.topColor = params.bottomColor = 0xFFFF0000u;
    const std::vector<uint32_t> pixels = DrawFrame([&](CBatch2D& batch) { font->DrawText("A B", params, batch); });
    ASSERT_EQ(pixels.size(), 64u * 64u);
    const struct {
        uint32_t x, y, color;
    } cases[] = {{31, 21, 0xFF0000}, {38, 34, 0xFF0000}, {52, 28, 0xFF0000}, {45, 28, 0x0000FF},
                 {34, 18, 0x0000FF}, {34, 38, 0x0000FF}, {28, 28, 0x0000FF}, {62, 28, 0x0000FF}};
    for (const auto& c : cases)
        EXPECT_EQ(At(pixels, c.x, c.y), c.color) << c.x << ", " << c.y;
    font->Release();
}

} // namespace
} // namespace kv::render::testing
