// The 2D batch on the recording kernel: the vertices each primitive gathers
// and the kernel calls a flush makes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/memory.h"
#include "engine/draw2d/batch2d.h"
#include "engine/image/image.h"
#include "engine/tests/fake_shader.h"
#include "engine/base/testing/recording_drawcore.h"

namespace kv::testing {
namespace {

// Type, start, primitives and vertex end of every draw.
std::vector<std::vector<uint64_t>> DrawsOf(const CRecordingDrawcore& kernel)
{
    std::vector<std::vector<uint64_t>> draws;
    for (const SRecordedCall* call : kernel.Find("Draw"))
        draws.push_back({call->values[0], call->values[2], call->values[3], call->values[5]});
    return draws;
}

struct Batch2DTest : ::testing::Test {
    CRecordingDrawcore kernel;
    CFakeShader shader{2};
    CBatch2D* batch = new CBatch2D(&kernel, SScreenRect{0, 0, 640, 480}, &shader);
    CImage* texture = CImage::Create(FORMAT_A8R8G8B8, 64, 32, 1);

    void TearDown() override
    {
        if (batch)
            batch->Release();
        texture->Release();
    }
    std::vector<std::vector<uint64_t>> Draws() const { return DrawsOf(kernel); }
    std::vector<SVertex2D> Uploaded(size_t upload = 0) const
    {
        return kernel.Find("SetDynamicVertices").at(upload)->DataAs<SVertex2D>(0);
    }
};

TEST_F(Batch2DTest, FlushDrawsEachShaderPassFromTheUploadedVerticesInScreenProjection)
{
    batch->DrawLine(1, 2, 3, 4, 0xFF102030u);
    batch->Flush(0);
    EXPECT_EQ(kernel.Texts({"SetTransform", "SetStreamDeclaration", "SetIndices"}),
              (std::vector<std::string>{"SetTransform(0)", "SetTransform(1)", "SetTransform(2)",
                                        kernel.Find("SetStreamDeclaration")[0]->text, "SetIndices(null)"}));
    EXPECT_EQ(kernel.GetTransform(TRANSFORM_WORLD).m[0], 1.0f);
    EXPECT_EQ(kernel.GetTransform(TRANSFORM_PROJECTION).m[0], 2.0f / 640.0f);
    const std::vector<SStreamComponent> components =
        kernel.Find("SetStreamDeclaration")[0]->DataAs<SStreamComponent>(0);
    ASSERT_EQ(components.size(), 3u);
    EXPECT_EQ(components[0].type, uint32_t(COMPONENT_FLOAT3));
    EXPECT_EQ(components[1].usage, uint32_t(USAGE_DIFFUSE));
    EXPECT_EQ(components[2].usage, uint32_t(USAGE_TEX1));

    EXPECT_EQ(Draws(), (std::vector<std::vector<uint64_t>>{{PRIMITIVE_LINE_LIST, 0, 1, 1},
                                                           {PRIMITIVE_LINE_LIST, 0, 1, 1}}));
    EXPECT_EQ(shader.log, (std::vector<std::string>{"SetTexture(tflr)", "ApplyPass(0)", "ApplyPass(1)", "EndPass"}));
    const std::vector<SVertex2D> line = Uploaded();
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].x, 1.0f);
    EXPECT_EQ(line[1].y, 4.0f);
    EXPECT_EQ(line[1].color, 0xFF102030u);
    EXPECT_EQ(batch->GetVertexCount(), 0u);
    EXPECT_EQ(batch->GetVertices(), nullptr);
}

TEST_F(Batch2DTest, PrimitivesOfOneKindAndTextureShareADrawAndAChangeDrawsWhatWasGathered)
{
    const struct {
        const char* name;
        bool lineBetween;
        std::vector<std::vector<uint64_t>> draws; // one shader pass
    } cases[] = {
        {"three rectangles", false, {{PRIMITIVE_TRIANGLE_LIST, 0, 6, 17}}},
        {"line between", true,
         {{PRIMITIVE_TRIANGLE_LIST, 0, 2, 5}, {PRIMITIVE_LINE_LIST, 6, 1, 1}, {PRIMITIVE_TRIANGLE_LIST, 8, 4, 11}}},
    };
    for (const auto& c : cases) {
        CRecordingDrawcore ownKernel;
        CFakeShader onePass(1);
        CBatch2D* own = new CBatch2D(&ownKernel, SScreenRect{0, 0, 640, 480}, &onePass);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(own->DrawTexturedRect(texture, 10 * i, 0, 8, 8, 0.0f, 0, 1.0f, 0, 0, 8, 8), 1);
            if (c.lineBetween && i == 0)
                own->DrawLine(0, 0, 5, 5, 0xFFFFFFFFu);
        }
        own->Flush(0);
        EXPECT_EQ(DrawsOf(ownKernel), c.draws) << c.name;
        own->Release();
    }
}

TEST_F(Batch2DTest, TexturedRectCornersSitHalfAPixelUpAndLeftWithTheSourceCoordinates)
{
    EXPECT_EQ(batch->DrawTexturedRect(texture, 10, 20, 30, 40, 0.25f, 0, 1.0f, 16, 8, 32, 16), 1);
    batch->Flush(0);
    const std::vector<SVertex2D> v = Uploaded();
    ASSERT_EQ(v.size(), 6u);
    const float expected[6][4] = {{9.5f, 19.5f, 0.25f, 0.25f}, {39.5f, 19.5f, 0.75f, 0.25f},
                                  {9.5f, 59.5f, 0.25f, 0.75f}, {9.5f, 59.5f, 0.25f, 0.75f},
                                  {39.5f, 19.5f, 0.75f, 0.25f}, {39.5f, 59.5f, 0.75f, 0.75f}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_EQ(v[i].z, 0.25f);
        EXPECT_EQ(v[i].color, 0xFFFFFFFFu);
    }
    EXPECT_EQ(shader.texture, texture);
}

TEST_F(Batch2DTest, TexturedRectAlphaBecomesTheWhiteColoursAlphaByte)
{
    const struct {
        float alpha;
        uint32_t color;
    } cases[] = {{0.5f, 0x7FFFFFFFu}, {1.0f, 0xFFFFFFFFu}, {2.0f, 0xFFFFFFFFu}, {-0.5f, 0xFFFFFFFFu}, {0.0f, 0x00FFFFFFu}};
    for (const auto& c : cases) {
        kernel.ClearLog();
        batch->DrawTexturedRect(texture, 0, 0, 4, 4, 0.0f, 0, c.alpha, 0, 0, 4, 4);
        batch->Flush(0);
        EXPECT_EQ(Uploaded()[0].color, c.color) << c.alpha;
    }
}

TEST_F(Batch2DTest, TiledRectRepeatsTheSourceFromItsCornerWithoutAskingTheTexture)
{
    EXPECT_EQ(batch->DrawTexturedRect(nullptr, 0, 0, 64, 32, 0.0f, 1, 1.0f, 5, 5, 16, 16), 1);
    batch->Flush(0);
    const std::vector<SVertex2D> v = Uploaded();
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[0].v, 0.0f);
    EXPECT_EQ(v[5].u, 4.0f);
    EXPECT_EQ(v[5].v, 2.0f);
}

TEST_F(Batch2DTest, TexturedRectWithoutTheSizesItDividesByDrawsNothing)
{
    CImage* empty = CImage::Create(FORMAT_A8R8G8B8, 0, 0, 1);
    const struct {
        const char* name;
        IImage* image;
        int32_t tile, sourceWidth, sourceHeight;
    } cases[] = {{"no texture", nullptr, 0, 4, 4},
                 {"texture without pixels", empty, 0, 4, 4},
                 {"tile of zero width", nullptr, 1, 0, 4},
                 {"tile of zero height", nullptr, 1, 4, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(batch->DrawTexturedRect(c.image, 0, 0, 8, 8, 0.0f, c.tile, 1.0f, 0, 0, c.sourceWidth, c.sourceHeight), 0)
            << c.name;
        EXPECT_EQ(batch->GetPrimitiveCount(), 0u) << c.name;
    }
    if (empty)
        empty->Release();
}

TEST_F(Batch2DTest, DrawImageSpansTheSourceRectangleInTextureUnits)
{
    const struct {
        const char* name;
        IImage* image;
        float u2, v2;
    } cases[] = {{"texture 64 x 32", texture, 0.5f, 0.5f}, {"no texture: units of one", nullptr, 32.0f, 16.0f}};
    for (const auto& c : cases) {
        kernel.ClearLog();
        batch->DrawImage(0, 0, 10, 20, 0, 0, 32, 16, 0.5f, c.image, 0x80112233u);
        batch->Flush(0);
        const std::vector<SVertex2D> v = Uploaded();
        ASSERT_EQ(v.size(), 6u) << c.name;
        // (x1, y1)(x1, y2)(x2, y2) and (x1, y1)(x2, y2)(x2, y1)
        EXPECT_EQ(v[1].y, 20.0f) << c.name;
        EXPECT_EQ(v[1].v, c.v2) << c.name;
        EXPECT_EQ(v[5].x, 10.0f) << c.name;
        EXPECT_EQ(v[5].u, c.u2) << c.name;
        EXPECT_EQ(v[5].v, 0.0f) << c.name;
        EXPECT_EQ(v[2].color, 0x80112233u) << c.name;
        EXPECT_EQ(Draws()[0][2], 2u) << c.name;
    }
}

TEST_F(Batch2DTest, TrianglesAreTakenWholeAndALooseTailIsDropped)
{
    SVertex2D vertices[8] = {};
    for (int i = 0; i < 8; ++i)
        vertices[i].x = float(i);
    batch->DrawTriangles(8, vertices, texture);
    batch->DrawTriangles(5, nullptr, texture);
    EXPECT_EQ(batch->GetPrimitiveCount(), 2u);
    EXPECT_EQ(batch->GetVertexCount(), 6u);
    SVertex2D read[8];
    EXPECT_EQ(batch->GetData(read, 0, 8), 6u * sizeof(SVertex2D));
    EXPECT_EQ(read[5].x, 5.0f);
}

TEST_F(Batch2DTest, KeptFlushDrawsTheSamePrimitivesAgain)
{
    batch->DrawTexturedRect(texture, 0, 0, 4, 4, 0.0f, 0, 1.0f, 0, 0, 4, 4);
    batch->Flush(1);
    batch->Flush(1);
    EXPECT_EQ(kernel.Count("Draw"), 4u);
    EXPECT_EQ(Uploaded(1).size(), 6u);
    batch->Flush(0);
    batch->Flush(0);
    EXPECT_EQ(kernel.Count("Draw"), 6u);
}

TEST_F(Batch2DTest, AFrameOfManyGlyphsGrowsTheVertexListAFewTimesAndTheNextFrameNotAtAll)
{
    // 20,000 glyph quads in one batch, as a screen of much text gathers
    // them: growing the list by 25 vertices would take 4,800 blocks of the
    // memory manager in every frame.
    kv::core::CMemory& memory = kv::core::StaticMemory();
    // The blocks the gathering of one frame takes; the flush is the kernel's.
    const auto frame = [&] {
        const uint32_t before = memory.GetAllocationCount();
        for (int glyph = 0; glyph < 20000; ++glyph)
            batch->DrawImage(float(glyph % 80), float(glyph / 80), float(glyph % 80 + 1), float(glyph / 80 + 1), 0, 0,
                             8, 8, 0.0f, texture, 0xFFFFFFFFu);
        const uint32_t taken = memory.GetAllocationCount() - before;
        batch->Flush(0);
        return taken;
    };
    EXPECT_LE(frame(), 16u) << "the first frame";
    EXPECT_EQ(frame(), 0u) << "the next frame";
    EXPECT_EQ(Uploaded(1).size(), 120000u);
    EXPECT_EQ(Uploaded(1)[119999].x, 79.0f + 1.0f);
}

TEST_F(Batch2DTest, SameStateOnlyRaisesTheVersion)
{
    batch->DrawLine(0, 0, 1, 1, 0);
    const uint32_t version = batch->GetVersion();
    batch->SetBatchState(PRIMITIVE_LINE_LIST, nullptr);
    EXPECT_EQ(batch->GetVersion(), version + 1);
    EXPECT_EQ(kernel.Count("Draw"), 0u);
    batch->SetBatchState(PRIMITIVE_LINE_LIST, texture);
    EXPECT_EQ(kernel.Count("Draw"), 2u);
}

TEST_F(Batch2DTest, ProjectionMapsTheScreenCornersToClipCorners)
{
    const struct {
        SScreenRect screen;
        float x, y, clipX, clipY;
    } cases[] = {{{0, 0, 640, 480}, 0, 0, -1, 1}, {{0, 0, 640, 480}, 640, 480, 1, -1}, {{0, 0, 0, 0}, 1, 1, 1, -1}};
    for (const auto& c : cases) {
        CBatch2D* own = new CBatch2D(&kernel, c.screen, &shader);
        const CVector3 clip = own->GetProjection().TransformPoint({c.x, c.y, 0.0f});
        EXPECT_FLOAT_EQ(clip.x, c.clipX);
        EXPECT_FLOAT_EQ(clip.y, c.clipY);
        own->Release();
    }
}

TEST_F(Batch2DTest, ReleaseDrawsWhatIsLeftAndGivesBackItsReferences)
{
    EXPECT_EQ(kernel.GetReferenceCount(), 2);
    EXPECT_EQ(shader.references, 2);
    batch->DrawLine(0, 0, 1, 1, 0);
    batch->Release();
    batch = nullptr;
    EXPECT_EQ(kernel.Count("Draw"), 2u);
    EXPECT_EQ(kernel.GetReferenceCount(), 1);
    EXPECT_EQ(shader.references, 1);
}

} // namespace
} // namespace kv::testing

namespace kv::testing {
namespace {

struct SSpriteCorner {
    float x, y, u, v;
};

TEST_F(Batch2DTest, SpriteCornersFollowItsParameters)
{
    // The 64 x 32 texture. Corners in the order top-left, top-right,
    // bottom-left, bottom-right; the triangles are (0, 1, 2) and (2, 1, 3).
    SSpriteParams whole{};
    SSpriteParams placed{};
    placed.flags = SPRITE_POSITION;
    placed.x = 10;
    placed.y = 20;
    SSpriteParams scaledSource = placed;
    scaledSource.flags |= SPRITE_SCALE | SPRITE_SOURCE;
    scaledSource.scaleX = 2.0f;
    scaledSource.scaleY = 0.5f;
    scaledSource.sourceLeft = 16.0f;
    scaledSource.sourceTop = 8.0f;
    scaledSource.sourceWidth = 32.0f;
    scaledSource.sourceHeight = 16.0f;
    SSpriteParams turned = placed;
    turned.flags |= SPRITE_ROTATION;
    turned.rotation = 90.0f;
    const struct {
        const char* name;
        SSpriteParams params;
        SSpriteCorner corners[4];
    } cases[] = {
        {"nothing set", whole, {{-0.5f, -0.5f, 0, 0}, {63.5f, -0.5f, 1, 0}, {-0.5f, 31.5f, 0, 1}, {63.5f, 31.5f, 1, 1}}},
        {"position", placed, {{9.5f, 19.5f, 0, 0}, {73.5f, 19.5f, 1, 0}, {9.5f, 51.5f, 0, 1}, {73.5f, 51.5f, 1, 1}}},
        {"scaled source",
         scaledSource,
         {{9.5f, 19.5f, 0.25f, 0.25f}, {73.5f, 19.5f, 0.75f, 0.25f}, {9.5f, 27.5f, 0.25f, 0.75f},
          {73.5f, 27.5f, 0.75f, 0.75f}}},
        // A quarter turn takes the x axis to y and the y axis to -x.
        {"rotated", turned, {{9.5f, 19.5f, 0, 0}, {9.5f, 83.5f, 1, 0}, {-22.5f, 19.5f, 0, 1}, {-22.5f, 83.5f, 1, 1}}},
    };
    for (const auto& c : cases) {
        kernel.ClearLog();
        EXPECT_EQ(batch->DrawSprite(c.params, texture), 1) << c.name;
        batch->Flush(0);
        const std::vector<SVertex2D> v = Uploaded();
        ASSERT_EQ(v.size(), 6u) << c.name;
        const int order[6] = {0, 1, 2, 2, 1, 3};
        for (int i = 0; i < 6; ++i) {
            const SSpriteCorner& corner = c.corners[order[i]];
            EXPECT_NEAR(v[i].x, corner.x, 1e-4) << c.name << " " << i;
            EXPECT_NEAR(v[i].y, corner.y, 1e-4) << c.name << " " << i;
            EXPECT_EQ(v[i].u, corner.u) << c.name << " " << i;
            EXPECT_EQ(v[i].v, corner.v) << c.name << " " << i;
            EXPECT_EQ(v[i].z, 0.0f);
            EXPECT_EQ(v[i].color, 0xFFFFFFFFu) << c.name;
        }
        EXPECT_EQ(shader.texture, texture);
    }
}

TEST_F(Batch2DTest, SpriteAlphaBecomesTheWhiteColoursAlphaByteAtMost255)
{
    const struct {
        float alpha;
        uint32_t color;
    } cases[] = {{0.5f, 0x7FFFFFFFu}, {1.5f, 0xFFFFFFFFu}, {0.0f, 0x00FFFFFFu}};
    for (const auto& c : cases) {
        kernel.ClearLog();
        SSpriteParams params{};
        params.flags = SPRITE_ALPHA;
        params.alpha = c.alpha;
        batch->DrawSprite(params, texture);
        batch->Flush(0);
        EXPECT_EQ(Uploaded()[0].color, c.color) << c.alpha;
    }
}

TEST_F(Batch2DTest, SpriteWithoutATextureDrawsNothing)
{
    SSpriteParams params{};
    EXPECT_EQ(batch->DrawSprite(params, nullptr), 0);
    batch->Flush(0);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(Batch2DTest, RectOutlineIsFourUntexturedEdgesAtOneDepth)
{
    batch->DrawRectOutline(1, 2, 11, 22, 0.5f, 0xFF00FF00u);
    batch->Flush(0);
    EXPECT_EQ(Draws(), (std::vector<std::vector<uint64_t>>{{PRIMITIVE_LINE_LIST, 0, 4, 7},
                                                           {PRIMITIVE_LINE_LIST, 0, 4, 7}}));
    const std::vector<SVertex2D> v = Uploaded();
    ASSERT_EQ(v.size(), 8u);
    const float expected[8][2] = {{1, 2}, {11, 2}, {11, 2}, {11, 22}, {11, 22}, {1, 22}, {1, 22}, {1, 2}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].z, 0.5f);
        EXPECT_EQ(v[i].color, 0xFF00FF00u);
    }
    EXPECT_EQ(shader.texture, nullptr);
}

} // namespace
} // namespace kv::testing
