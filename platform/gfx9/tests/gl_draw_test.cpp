// Draws on the OpenGL device against pixels worked out here: culling,
// pixel centres, depth, primitives, alpha test, blending and fog.

#include "platform/gfx9/tests/gl_draw_fixture.h"

namespace kv::gfx9::testing {
namespace {

using GlDraw = GlDrawFixture;

constexpr uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, BLACK = 0xFF000000;

TEST_F(GlDraw, CullModesCullTheSameWindingsAsDirect3D)
{
    // Clockwise as seen on screen: top-left, top-right, bottom-left.
    struct SCase {
        uint32_t cullMode;
        bool clockwise;
        bool drawn;
    } const cases[] = {{1, true, true},  {1, false, true}, {2, true, false},
                       {2, false, true}, {3, true, true},  {3, false, false}};
    Open(16, 16);
    for (const SCase& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, BLACK, 1.0f, 0);
        device->SetRenderState(D3DRS_CULLMODE, c.cullMode);
        SVertex a{-1, 1, 0.5f, RED, 0, 0}, b{1, 1, 0.5f, RED, 0, 0}, d{-1, -1, 0.5f, RED, 0, 0};
        std::vector<SVertex> triangle = c.clockwise ? std::vector<SVertex>{a, b, d} : std::vector<SVertex>{a, d, b};
        ASSERT_EQ(DrawTriangles(triangle), D3D_OK);
        EXPECT_EQ(Pixel(2, 2), c.drawn ? RED : BLACK) << "cull " << c.cullMode << " clockwise " << c.clockwise;
    }
}

TEST_F(GlDraw, AQuadOfOnePixelWithHalfPixelEdgesLightsExactlyOneColumn)
{
    Open(32, 16);
    ASSERT_EQ(DrawTriangles(Quad(10, 0, 11, 16, 0.5f, GREEN)), D3D_OK);
    std::vector<uint32_t> pixels = Pixels();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(pixels[y * width + x], x == 10 ? GREEN : BLACK) << x << "," << y;
}

TEST_F(GlDraw, RowsCountFromTheTop)
{
    Open(16, 16);
    ASSERT_EQ(DrawTriangles(Quad(0, 0, 16, 4, 0.5f, BLUE)), D3D_OK);
    EXPECT_EQ(Pixel(8, 1), BLUE);
    EXPECT_EQ(Pixel(8, 14), BLACK);
}

TEST_F(GlDraw, ClipDepthRunsFromZeroToOneAndTheViewportMapsIt)
{
    struct SCase {
        float z;
        float viewportMax;
        uint32_t depthFunc;
        float clearDepth;
        bool drawn;
    } const cases[] = {
        {-0.1f, 1.0f, 8, 1.0f, false}, // in front of the near plane: clipped, though GL's own range holds it
        {0.0f, 1.0f, 8, 1.0f, true},
        {0.99f, 1.0f, 8, 1.0f, true},
        {1.1f, 1.0f, 8, 1.0f, false},
        {0.6f, 1.0f, 2, 0.5f, false},  // less than a cleared 0.5: 0.6 fails
        {0.6f, 0.5f, 2, 0.5f, true},   // the viewport's depth range puts 0.6 at 0.3
        {0.4f, 1.0f, 5, 0.5f, false},  // greater
        {0.5f, 1.0f, 3, 0.5f, true},   // equal
    };
    Open(8, 8);
    for (const SCase& c : cases) {
        Viewport viewport{0, 0, width, height, 0.0f, c.viewportMax};
        device->SetViewport(&viewport);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, c.clearDepth, 0);
        device->SetRenderState(D3DRS_ZFUNC, c.depthFunc);
        ASSERT_EQ(DrawTriangles(FullScreen(c.z, RED)), D3D_OK);
        EXPECT_EQ(Pixel(4, 4), c.drawn ? RED : BLACK) << "z " << c.z << " func " << c.depthFunc;
    }
}

TEST_F(GlDraw, DepthWriteOffLeavesTheDepthBuffer)
{
    Open(8, 8);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    ASSERT_EQ(DrawTriangles(FullScreen(0.2f, RED)), D3D_OK);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    ASSERT_EQ(DrawTriangles(FullScreen(0.5f, GREEN)), D3D_OK);
    EXPECT_EQ(Pixel(4, 4), GREEN);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    ASSERT_EQ(DrawTriangles(FullScreen(0.9f, BLUE)), D3D_OK);
    EXPECT_EQ(Pixel(4, 4), BLUE);
}

TEST_F(GlDraw, EveryPrimitiveTypeCoversWhatItShould)
{
    Open(16, 16);
    auto at = [this](float x, float y) { return SVertex{ClipX(x), ClipY(y), 0.5f, GREEN, 0, 0}; };
    struct SCase {
        const char* name;
        uint32_t type;
        std::vector<SVertex> vertices;
        uint32_t primitives;
        std::vector<std::pair<uint32_t, uint32_t>> lit, dark;
    };
    const SCase cases[] = {
        {"points", D3DPT_POINTLIST, {at(3, 3), at(12, 9)}, 2, {{3, 3}, {12, 9}}, {{4, 3}, {3, 4}, {11, 9}}},
        {"line list", D3DPT_LINELIST, {at(0, 5), at(16, 5)}, 1, {{0, 5}, {8, 5}, {15, 5}}, {{8, 4}, {8, 6}}},
        {"line strip", D3DPT_LINESTRIP, {at(2, 2), at(2, 14), at(14, 14)}, 2, {{2, 8}, {8, 14}}, {{8, 8}, {3, 2}}},
        {"triangle strip",
         D3DPT_TRIANGLESTRIP,
         {at(-0.5f, -0.5f), at(15.5f, -0.5f), at(-0.5f, 7.5f), at(15.5f, 7.5f)},
         2,
         {{0, 0}, {15, 0}, {0, 7}, {15, 7}},
         {{0, 8}, {15, 15}}},
        {"triangle fan",
         D3DPT_TRIANGLEFAN,
         {at(7.5f, 7.5f), at(-0.5f, -0.5f), at(15.5f, -0.5f), at(15.5f, 15.5f)},
         2,
         {{8, 1}, {14, 8}},
         {{1, 8}, {1, 14}}},
    };
    for (const SCase& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, BLACK, 1.0f, 0);
        ASSERT_EQ(Draw(c.vertices, c.type, c.primitives), D3D_OK) << c.name;
        std::vector<uint32_t> pixels = Pixels();
        for (auto [x, y] : c.lit)
            EXPECT_EQ(pixels[y * width + x], GREEN) << c.name << " " << x << "," << y;
        for (auto [x, y] : c.dark)
            EXPECT_EQ(pixels[y * width + x], BLACK) << c.name << " " << x << "," << y;
    }
}

TEST_F(GlDraw, PointSizeCoversASquareAroundThePoint)
{
    Open(16, 16);
    device->SetRenderState(D3DRS_POINTSIZE, FloatBits(4.0f));
    ASSERT_EQ(Draw(std::vector<SVertex>{{ClipX(7.5f), ClipY(7.5f), 0.5f, RED, 0, 0}}, D3DPT_POINTLIST, 1), D3D_OK);
    std::vector<uint32_t> pixels = Pixels();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(pixels[y * width + x], x >= 6 && x < 10 && y >= 6 && y < 10 ? RED : BLACK) << x << "," << y;
}

TEST_F(GlDraw, IndexedDrawsAddTheBaseVertexAndStartAtTheStartIndex)
{
    Open(16, 16);
    std::vector<SVertex> vertices = Quad(0, 0, 8, 16, 0.5f, RED);
    std::vector<SVertex> right = Quad(8, 0, 16, 16, 0.5f, GREEN);
    vertices.insert(vertices.end(), right.begin(), right.end());
    VertexBuffer* buffer = Buffer(vertices);
    IndexBuffer* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(12 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    const uint16_t values[12] = {9, 9, 9, 9, 9, 9, 0, 1, 2, 3, 4, 5};
    std::memcpy(data, values, sizeof values);
    ASSERT_EQ(indices->Unlock(), D3D_OK);
    device->SetVertexDeclaration(colored);
    device->SetStreamSource(0, buffer, 0, sizeof(SVertex));
    device->SetIndices(indices);
    // Start index 6 skips the junk; base vertex 6 picks the right-hand quad.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 6, 0, 6, 6, 2), D3D_OK);
    EXPECT_EQ(Pixel(4, 8), BLACK);
    EXPECT_EQ(Pixel(12, 8), GREEN);
    indices->Release();
    buffer->Release();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3DERR_INVALIDCALL);
}

TEST_F(GlDraw, ADrawWithoutDeclarationOrAReleasedBufferIsRefusedOrFeedsNothing)
{
    Open(8, 8);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    device->SetVertexDeclaration(colored);
    VertexBuffer* buffer = Buffer(FullScreen(0.5f, RED));
    device->SetStreamSource(0, buffer, 0, sizeof(SVertex));
    buffer->Release();
    // The stream is gone: the draw reads no freed memory and lights nothing.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    EXPECT_EQ(Pixel(4, 4), BLACK);
}

TEST_F(GlDraw, AlphaTestComparesTheByteWithTheReference)
{
    struct SCase {
        uint32_t func;
        uint32_t reference;
        bool drawn; // alpha of the quad is 0x80
    } const cases[] = {{1, 0, false},    {2, 0x81, true},  {2, 0x80, false}, {3, 0x80, true}, {4, 0x80, true},
                       {5, 0x80, false}, {6, 0x80, false}, {7, 0x80, true},  {8, 0xFF, true}};
    Open(8, 8);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    for (const SCase& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
        device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        device->SetRenderState(D3DRS_ALPHAREF, c.reference);
        ASSERT_EQ(DrawTriangles(FullScreen(0.5f, 0x80FF0000)), D3D_OK);
        EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, c.drawn ? 0xFF0000u : 0u) << "func " << c.func << " ref " << c.reference;
    }
}

TEST_F(GlDraw, BlendFactorsMixSourceAndDestinationAsDirect3DDoes)
{
    // Destination opaque blue; source red with alpha 0x40.
    const float a = float(0x40) / 255.0f;
    struct SCase {
        uint32_t source, destination, op;
        uint32_t expected;
    } const cases[] = {
        {5, 6, 1, Argb(a, 0, 1 - a, a * a + (1 - a))},      // source alpha, inverse source alpha
        {2, 2, 1, Argb(1, 0, 1, 1)},                      // one, one
        {12, 1, 1, Argb(a, 0, 1 - a, a * a + (1 - a))},   // both source alpha ignores the destination factor
        {2, 2, 3, Argb(0, 0, 1, 1)},                      // reverse subtract: destination minus source
        {1, 9, 1, Argb(0, 0, 1, 1)},                      // zero, destination colour
    };
    Open(8, 8);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    for (const SCase& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, BLUE, 1.0f, 0);
        device->SetRenderState(D3DRS_SRCBLEND, c.source);
        device->SetRenderState(D3DRS_DESTBLEND, c.destination);
        device->SetRenderState(D3DRS_BLENDOP, c.op);
        ASSERT_EQ(DrawTriangles(FullScreen(0.5f, 0x40FF0000)), D3D_OK);
        EXPECT_LE(ChannelDistance(Pixel(4, 4) | 0xFF000000, c.expected | 0xFF000000), 2)
            << std::hex << Pixel(4, 4) << " expected " << c.expected;
    }
}

TEST_F(GlDraw, ColourWriteMaskKeepsTheMaskedChannels)
{
    Open(8, 8);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, BLUE, 1.0f, 0);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 1 | 2); // red and green only
    ASSERT_EQ(DrawTriangles(FullScreen(0.5f, 0xFFFFFF00)), D3D_OK);
    EXPECT_EQ(Pixel(4, 4), 0xFFFFFFFFu);
}

TEST_F(GlDraw, FogMixesTheFogColourByDistance)
{
    struct SCase {
        uint32_t mode;
        float start, end, density;
        float fogAmount; // share of the fog colour at depth 0.5
    } const cases[] = {
        {3, 0.0f, 1.0f, 1.0f, 0.5f},
        {3, 0.25f, 0.75f, 1.0f, 0.5f},
        {3, 0.6f, 1.0f, 1.0f, 0.0f},
        {1, 0.0f, 1.0f, 2.0f, 1.0f - std::exp(-1.0f)},
        {2, 0.0f, 1.0f, 2.0f, 1.0f - std::exp(-1.0f)},
    };
    Open(8, 8);
    device->SetRenderState(D3DRS_FOGENABLE, 1);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    for (const SCase& c : cases) {
        device->SetRenderState(D3DRS_FOGTABLEMODE, c.mode);
        device->SetRenderState(D3DRS_FOGSTART, FloatBits(c.start));
        device->SetRenderState(D3DRS_FOGEND, FloatBits(c.end));
        device->SetRenderState(D3DRS_FOGDENSITY, FloatBits(c.density));
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
        // Without a perspective projection, table fog runs on the depth 0..1.
        ASSERT_EQ(DrawTriangles(FullScreen(0.5f, RED)), D3D_OK);
        uint32_t expected = Argb(1 - c.fogAmount, 0, c.fogAmount, 1);
        EXPECT_LE(ChannelDistance(Pixel(4, 4), expected), 2) << "mode " << c.mode << " got " << std::hex << Pixel(4, 4);
    }
}

TEST_F(GlDraw, TransformsApplyWorldThenViewThenProjectionToRowVectors)
{
    Open(16, 16);
    // World moves right by 0.5, view scales by 0.5: a point at the origin lands at x 0.25.
    Matrix world = IdentityMatrix(), view = IdentityMatrix();
    world.m[12] = 0.5f;
    view.m[0] = view.m[5] = 0.5f;
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    // Clip x 0.25 is the pixel at x 10 of 16 (its left edge at 9.5 in Direct3D's centres: 10).
    ASSERT_EQ(Draw(std::vector<SVertex>{{0.0f + 1.0f / 16.0f, 0.0f - 1.0f / 16.0f, 0.5f, RED, 0, 0}},
                   D3DPT_POINTLIST, 1),
              D3D_OK);
    std::vector<uint32_t> pixels = Pixels();
    size_t lit = 0, where = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] == RED) {
            ++lit;
            where = i;
        }
    ASSERT_EQ(lit, 1u);
    // (1/16 + 0.5) * 0.5 = 0.28125 in clip x is Direct3D pixel x (0.28125 + 1) * 8 = 10.25: pixel 10.
    EXPECT_EQ(where % width, 10u);
    EXPECT_EQ(where / width, 8u);
}

} // namespace
} // namespace kv::gfx9::testing

namespace kv::gfx9::testing {
namespace {

TEST_F(GlDraw, TwoAndFourByteComponentsKeepTheFollowingOffsetsOfTheEngineStride)
{
    // position, a 2-byte and a 4-byte value, then the colour: 26 bytes a vertex.
#pragma pack(push, 1)
    struct SPackedVertex {
        float x, y, z;
        uint16_t shortValue;
        uint32_t longValue;
        uint32_t color;
        float u;
    };
#pragma pack(pop)
    static_assert(sizeof(SPackedVertex) == 26);
    const VertexElement elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                      {0, 12, DECLTYPE_USHORT1, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                      {0, 14, DECLTYPE_UINT1, 0, D3DDECLUSAGE_TEXCOORD, 2},
                                      {0, 18, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                      {0, 22, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                      END_ELEMENT};
    Open(8, 8);
    VertexDeclaration* packed = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &packed), D3D_OK);
    std::vector<SPackedVertex> vertices;
    for (const SVertex& v : FullScreen(0.5f, 0))
        vertices.push_back({v.x, v.y, v.z, 0xBEEF, 0xDEADBEEF, 0xFF20C040, 0.0f});
    ASSERT_EQ(Draw(vertices, D3DPT_TRIANGLELIST, 2, packed), D3D_OK);
    EXPECT_EQ(Pixel(4, 4), 0xFF20C040u);
    packed->Release();
}

} // namespace
} // namespace kv::gfx9::testing
