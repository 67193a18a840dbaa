// The bitmap font on faces of fixed metrics: the texture and glyph records
// a build makes, and text measured, wrapped and laid out into the 2D batch.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/draw2d/batch2d.h"
#include "engine/draw2d/font.h"
#include "engine/tests/fake_shader.h"
#include "engine/base/testing/recording_drawcore.h"
#include "kv/IMemory.h"
#include "platform/font/fake/fake_font.h"
#include "platform/font/freetype/freetype_font.h"

namespace kv::testing {
namespace {

// Every character 10 pixels wide and 16 high: 21 cells a row on a
// 256-pixel texture, each 12 pixels from the last.
struct FontTest : ::testing::Test {
    font::CFakeFontSystem fonts{10, 16};
    CFont* font = new CFont(&fonts);
    CRecordingDrawcore kernel;
    CFakeShader shader{1};
    CBatch2D* batch = new CBatch2D(&kernel, SScreenRect{0, 0, 640, 480}, &shader);

    void SetUp() override { ASSERT_EQ(font->Build("Verdana", 8, 0), 1); }
    void TearDown() override
    {
        batch->Release();
        font->Release();
    }
    std::vector<SVertex2D> Gathered() const
    {
        std::vector<SVertex2D> vertices(batch->GetVertexCount());
        batch->GetData(vertices.data(), 0, uint32_t(vertices.size()));
        return vertices;
    }
    std::string Wrapped(const char* text, const STextParams& params) const
    {
        char* wrapped = font->WrapText(text, params);
        std::string out = wrapped ? wrapped : "(null)";
        ModuleMemory()->Free(wrapped);
        return out;
    }
    static STextParams Params()
    {
        STextParams params{};
        params.topColor = 0xFFFFFFFFu;
        params.bottomColor = 0xFF000000u;
        return params;
    }
};

TEST_F(FontTest, BuildLaysTheCharactersOutInRowsOfCellsWithAlphaOnlyWhereInked)
{
    EXPECT_EQ(fonts.Requests().back().name, "Verdana");
    EXPECT_EQ(font->GetFormat(), FORMAT_A4R4G4B4);
    EXPECT_EQ(font->GetWidth(), 256u);
    EXPECT_EQ(font->GetLineHeight(), 16);
    const SGlyph a = font->GetGlyph('A'); // the 34th cell: row 1, column 12
    EXPECT_EQ(a.left, 144.0f);
    EXPECT_EQ(a.top, 17.0f);
    EXPECT_EQ(a.right, 154.0f);
    EXPECT_EQ(a.bottom, 33.0f);
    EXPECT_EQ(a.advance, 10);
    EXPECT_EQ(a.preAdvance, 0);
    const SGlyph tab = font->GetGlyph('\t'), space = font->GetGlyph(' ');
    EXPECT_EQ(std::memcmp(&tab, &space, sizeof(SGlyph)), 0);
    const auto* texels = static_cast<const uint16_t*>(font->GetMip(0));
    EXPECT_EQ(texels[20 * 256 + 150], 0xFFFFu);
    EXPECT_EQ(texels[5 * 256 + 5], 0u) << "the space's cell";
    EXPECT_EQ(texels[20 * 256 + 155], 0u) << "between cells";
}

TEST_F(FontTest, TextureSideFollowsTheSizeAndGrowsUntilEveryCellFits)
{
    const struct {
        int32_t advance, height, size;
        uint32_t side;
    } cases[] = {{10, 16, 19, 256}, {10, 16, 20, 512}, {10, 16, 39, 512}, {10, 16, 40, 1024}, {60, 70, 10, 1024}};
    for (const auto& c : cases) {
        font::CFakeFontSystem own(c.advance, c.height);
        CFont* sized = new CFont(&own);
        const uint32_t version = sized->GetVersion();
        EXPECT_EQ(sized->Build("Face", c.size, 0), 1);
        EXPECT_EQ(sized->GetWidth(), c.side) << c.size;
        EXPECT_EQ(sized->GetHeight(), c.side) << c.size;
        EXPECT_LE(sized->GetGlyph(255).bottom, float(c.side)) << c.size;
        EXPECT_GT(sized->GetVersion(), version);
        sized->Release();
    }
}

TEST_F(FontTest, BuildWithoutAFaceFailsAndKeepsTheFont)
{
    EXPECT_EQ(font->Build("Verdana", 0, 1), 0);
    EXPECT_EQ(fonts.Requests().back().flags, 1u);
    EXPECT_EQ(font->GetLineHeight(), 16);
    EXPECT_EQ(font->GetWidth(), 256u);
    CFont* orphan = new CFont(nullptr);
    EXPECT_EQ(orphan->Build("Verdana", 8, 0), 0);
    orphan->Release();
}

TEST_F(FontTest, MeasureTakesTheWidestLineAndOneLineHeightPerLine)
{
    const struct {
        const char* text;
        float scaleX, scaleY, width, height;
    } cases[] = {{"", 1, 1, 0, 16},       {"\n", 1, 1, 0, 32},         {"ab\ncde", 1, 1, 30, 32},
                 {"ab\ncde", 2, 0.5f, 60, 16}, {"\tab\x01", 1, 1, 20, 16}, {nullptr, 1, 1, 0, 16}};
    for (const auto& c : cases) {
        float width = -1, height = -1;
        font->MeasureText(c.text, &width, &height, c.scaleX, c.scaleY);
        EXPECT_EQ(width, c.width) << (c.text ? c.text : "null");
        EXPECT_EQ(height, c.height) << (c.text ? c.text : "null");
    }
}

TEST_F(FontTest, WrapBreaksAtTheLastSpaceOrAfterTheCharacterReachingTheWidth)
{
    const struct {
        const char* text;
        float clipWidth, clipHeight, scale;
        const char* wrapped;
    } cases[] = {
        {"aaa bbb", 35, 1000, 0, "aaa\nbbb"},
        {"abcdefgh", 35, 1000, 0, "abcd\nefgh\n"},
        {"ab cd", 70, 1000, 0, "ab cd"},
        {"ab cd", 70, 1000, 2, "ab\ncd"},
        // The third line reaches the clip height: the walk stops at its end.
        {"aaa bbb ccc ddd", 35, 40, 0, "aaa\nbbb\nccc"},
        {"a\nb\nc\nd", 1000, 40, 0, "a\nb\nc"},
        {"", 35, 40, 0, ""},
    };
    for (const auto& c : cases) {
        STextParams params = Params();
        params.options = TEXT_CLIP | (c.scale ? uint32_t(TEXT_SCALE) : 0u);
        params.scaleX = params.scaleY = c.scale;
        params.clipWidth = c.clipWidth;
        params.clipHeight = c.clipHeight * (c.scale ? c.scale : 1);
        EXPECT_EQ(Wrapped(c.text, params), c.wrapped) << c.text;
    }
    EXPECT_EQ(font->WrapText(nullptr, Params()), nullptr);
}

TEST_F(FontTest, WrapOfALongTextAtAWidthBelowOneCharacterBreaksAfterEach)
{
    const std::string text(3000, 'x');
    STextParams params = Params();
    params.options = TEXT_CLIP;
    params.clipWidth = 0;
    params.clipHeight = 1e9f;
    const std::string wrapped = Wrapped(text.c_str(), params);
    ASSERT_EQ(wrapped.size(), 6000u);
    EXPECT_EQ(wrapped.substr(0, 4), "x\nx\n");
}

TEST_F(FontTest, DrawTextPlacesTwoTrianglesPerCharacterWithTheGradient)
{
    STextParams params = Params();
    params.x = 5;
    params.y = 7;
    EXPECT_EQ(font->DrawText("A\nB", params, *batch), 1);
    const std::vector<SVertex2D> v = Gathered();
    ASSERT_EQ(v.size(), 12u);
    const SGlyph a = font->GetGlyph('A');
    // top-left, top-right, bottom-left, bottom-left, top-right, bottom-right
    const float corners[6][2] = {{5, 7}, {15, 7}, {5, 23}, {5, 23}, {15, 7}, {15, 23}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, corners[i][0]) << i;
        EXPECT_EQ(v[i].y, corners[i][1]) << i;
        EXPECT_EQ(v[i].color, corners[i][1] == 7 ? 0xFFFFFFFFu : 0xFF000000u) << i;
    }
    EXPECT_EQ(v[0].u, (a.left + 0.5f) / 256.0f);
    EXPECT_EQ(v[5].v, (a.bottom + 0.5f) / 256.0f);
    EXPECT_EQ(v[6].x, 5.0f) << "the line break returns to the start";
    EXPECT_EQ(v[6].y, 23.0f);
    EXPECT_EQ(shader.texture, nullptr);
    batch->Flush(0);
    EXPECT_EQ(shader.texture, font);
}

TEST_F(FontTest, DrawTextCentresAndClipsWithinTheClipRectangle)
{
    const struct {
        const char* name;
        const char* text;
        uint32_t alignment, options;
        int32_t x, y;
        float clip[4];
        // The first quad's top-left and bottom-right corners, its texture
        // left and top in pixels past the glyph's, and the quads drawn.
        float left, top, right, bottom, textureLeft, textureTop;
        size_t quads;
    } cases[] = {
        {"centred in 301 x 101 without clipping", "aaaaaaaaaa", TEXT_CENTER | TEXT_CENTER_VERTICAL, 0, 0, 0,
         {40, 40, 301, 101}, 100, 42, 110, 58, 0, 0, 10},
        {"cut at the left", "ABCD", 0, TEXT_CLIP, -5, 0, {100, 50, 25, 1000}, 100, 50, 105, 66, 5, 0, 3},
        {"wholly left still advances", "AB", 0, TEXT_CLIP, -12, 0, {100, 50, 25, 1000}, 100, 50, 108, 66, 2, 0, 1},
        {"cut at the top and bottom", "A", 0, TEXT_CLIP, 0, -4, {0, 0, 100, 10}, 0, 0, 10, 10, 0, 4, 1},
        {"below the clip", "A", 0, TEXT_CLIP, 0, 10, {0, 0, 100, 10}, 0, 0, 0, 0, 0, 0, 0},
        {"wrapped", "aaa bbb", TEXT_WRAP, TEXT_CLIP, 0, 0, {0, 0, 35, 100}, 0, 0, 10, 16, 0, 0, 6},
    };
    for (const auto& c : cases) {
        kernel.ClearLog();
        batch->Flush(0);
        STextParams params = Params();
        params.alignment = c.alignment;
        params.options = c.options;
        params.x = c.x;
        params.y = c.y;
        params.clipLeft = c.clip[0];
        params.clipTop = c.clip[1];
        params.clipWidth = c.clip[2];
        params.clipHeight = c.clip[3];
        font->DrawText(c.text, params, *batch);
        const std::vector<SVertex2D> v = Gathered();
        ASSERT_EQ(v.size(), c.quads * 6) << c.name;
        if (!c.quads)
            continue;
        const SGlyph g = font->GetGlyph(uint8_t(c.text[0]));
        EXPECT_EQ(v[0].x, c.left) << c.name;
        EXPECT_EQ(v[0].y, c.top) << c.name;
        EXPECT_EQ(v[5].x, c.right) << c.name;
        EXPECT_EQ(v[5].y, c.bottom) << c.name;
        if (std::strcmp(c.name, "wholly left still advances") != 0) {
            EXPECT_EQ(v[0].u, (g.left + c.textureLeft + 0.5f) / 256.0f) << c.name;
            EXPECT_EQ(v[0].v, (g.top + c.textureTop + 0.5f) / 256.0f) << c.name;
        }
    }
}

TEST_F(FontTest, DrawTextScalesRotatesAndReplacesTheAlpha)
{
    STextParams params = Params();
    params.options = TEXT_SCALE | TEXT_ALPHA;
    params.scaleX = 2;
    params.scaleY = 3;
    params.alpha = 0.5f;
    params.topColor = 0xFF0000FFu;
    font->DrawText("AB", params, *batch);
    std::vector<SVertex2D> v = Gathered();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[5].x, 20.0f);
    EXPECT_EQ(v[5].y, 48.0f);
    EXPECT_EQ(v[6].x, 20.0f);
    EXPECT_EQ(v[0].color, 0x7F0000FFu);
    EXPECT_EQ(v[2].color, 0x7F000000u);

    batch->Flush(0);
    params = Params();
    params.options = TEXT_ROTATE | TEXT_CLIP;
    params.rotation = 90;
    params.x = 5;
    params.clipLeft = 100;
    params.clipTop = 200;
    params.clipWidth = params.clipHeight = 1000;
    font->DrawText("A", params, *batch);
    v = Gathered();
    ASSERT_EQ(v.size(), 6u);
    // A quarter turn about the clip corner takes x along the screen's y.
    EXPECT_NEAR(v[0].x, 100.0f, 1e-4);
    EXPECT_NEAR(v[0].y, 205.0f, 1e-4);
    EXPECT_NEAR(v[1].x, 100.0f, 1e-4);
    EXPECT_NEAR(v[1].y, 215.0f, 1e-4);
    EXPECT_NEAR(v[2].x, 84.0f, 1e-4);
}

TEST_F(FontTest, ATextLongerThanTheWorkingBufferIsDrawnToIts2047thCharacter)
{
    const std::string text(3000, 'A');
    STextParams params = Params();
    params.options = TEXT_SCALE;
    params.scaleX = params.scaleY = 0.25f;
    font->DrawText(text.c_str(), params, *batch);
    EXPECT_EQ(batch->GetPrimitiveCount(), 2u * 2047u);
    EXPECT_EQ(font->DrawText(nullptr, params, *batch), 1);
    EXPECT_EQ(batch->GetPrimitiveCount(), 2u * 2047u);
}

TEST_F(FontTest, DrawCharCentresOnIntegerHalvesAndRefusesControlCharacters)
{
    STextParams params = Params();
    EXPECT_EQ(font->DrawChar('\n', params, *batch), 0);
    EXPECT_EQ(batch->GetPrimitiveCount(), 0u);
    params.alignment = TEXT_CENTER | TEXT_CENTER_VERTICAL;
    params.clipWidth = 101;
    params.clipHeight = 41;
    EXPECT_EQ(font->DrawChar('A', params, *batch), 1);
    const std::vector<SVertex2D> v = Gathered();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, 45.0f);
    EXPECT_EQ(v[0].y, 12.0f);
}

} // namespace
} // namespace kv::testing

namespace kv::testing {
namespace {

TEST(FontOnFreeType, VerdanaAtEightFallsBackToAnInstalledFaceAndInksItsCells)
{
    auto fonts = font::CreateFreeTypeFontSystem();
    CFont* font = new CFont(fonts.get());
    ASSERT_EQ(font->Build("Verdana", 8, 0), 1);
    EXPECT_EQ(font->GetWidth(), 256u);
    EXPECT_GE(font->GetLineHeight(), 11);
    EXPECT_LE(font->GetLineHeight(), 16);
    EXPECT_GT(font->GetGlyph('W').advance, font->GetGlyph('i').advance);
    const auto* texels = static_cast<const uint16_t*>(font->GetMip(0));
    const auto inked = [&](uint8_t character) {
        const SGlyph g = font->GetGlyph(character);
        uint32_t count = 0;
        for (uint32_t y = uint32_t(g.top); y < uint32_t(g.bottom); ++y)
            for (uint32_t x = uint32_t(g.left); x < uint32_t(g.right); ++x)
                count += (texels[y * 256 + x] >> 12) >= 8;
        return count;
    };
    EXPECT_EQ(inked(' '), 0u);
    EXPECT_GT(inked('W'), 10u);
    EXPECT_GT(inked(0x80), 5u) << "the euro sign of code page 1252";
    font->Release();
}

} // namespace
} // namespace kv::testing
