// Direct3D 9 vertex lighting on the OpenGL device against the formulas:
// attenuation and range, the spot cone, directional light, global ambient,
// material sources and specular highlights.

#include "platform/gfx9/tests/gl_draw_fixture.h"

namespace kv::gfx9::testing {
namespace {

struct SLitColorVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse;
};

constexpr VertexElement LIT_COLORED[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                         {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                         {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                         END_ELEMENT};

// A quad at depth 0.5 facing the viewer (normal -z); every corner lies at
// the same distance and angle from a light on the axis at (0, 0, -1.5), so
// the lit colour is the same over the whole quad.
std::vector<SLitColorVertex> FacingQuad(uint32_t diffuse = 0xFFFFFFFF)
{
    auto v = [diffuse](float x, float y) { return SLitColorVertex{x, y, 0.5f, 0, 0, -1, diffuse}; };
    return {v(-1, 1), v(1, 1), v(-1, -1), v(1, 1), v(1, -1), v(-1, -1)};
}

const float CORNER_DISTANCE = std::sqrt(6.0f);    // |(1, 1, 2)|
const float CORNER_COSINE = 2.0f / std::sqrt(6.0f); // N.L and the spot's rho alike

struct GlLighting : GlDrawFixture {
    VertexDeclaration* litColored = nullptr;

    void OpenLit()
    {
        Open(8, 8);
        ASSERT_EQ(device->CreateVertexDeclaration(LIT_COLORED, &litColored), D3D_OK);
        device->SetRenderState(D3DRS_LIGHTING, 1);
        Material material{{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 10.0f};
        device->SetMaterial(&material);
    }
    void TearDown() override
    {
        if (litColored)
            litColored->Release();
        GlDrawFixture::TearDown();
    }
    // Light 0: directional along +z, straight onto the facing quad.
    void HeadOnLight(ColorValue diffuse, ColorValue specular = {})
    {
        Light light{};
        light.type = D3DLIGHT_DIRECTIONAL;
        light.diffuse = diffuse;
        light.specular = specular;
        light.direction = {0, 0, 1};
        device->SetLight(0, &light);
        device->LightEnable(0, 1);
    }
    uint32_t DrawLit(const std::vector<SLitColorVertex>& quad)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(Draw(quad, D3DPT_TRIANGLELIST, 2, litColored), D3D_OK);
        return Pixel(4, 4);
    }
};

Light PointLight(float range, float a0, float a1, float a2)
{
    Light light{};
    light.type = D3DLIGHT_POINT;
    light.diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    light.position = {0, 0, -1.5f};
    light.range = range;
    light.attenuation0 = a0;
    light.attenuation1 = a1;
    light.attenuation2 = a2;
    return light;
}

TEST_F(GlLighting, PointLightsAttenuateWithDistanceAndStopAtTheirRange)
{
    struct SCase {
        float range, a0, a1, a2;
    } const cases[] = {{10, 1, 0, 0}, {10, 0, 1, 0}, {10, 0.5f, 0.1f, 0.1f}, {2.4f, 1, 0, 0}};
    OpenLit();
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, 0); // the material's white
    device->LightEnable(0, 1);
    for (const SCase& c : cases) {
        Light light = PointLight(c.range, c.a0, c.a1, c.a2);
        ASSERT_EQ(device->SetLight(0, &light), D3D_OK);
        float d = CORNER_DISTANCE;
        float scale = d > c.range ? 0.0f : CORNER_COSINE / (c.a0 + c.a1 * d + c.a2 * d * d);
        uint32_t expected = Argb(1.0f * scale, 0.5f * scale, 0.25f * scale, 1.0f);
        EXPECT_LE(ChannelDistance(DrawLit(FacingQuad()), expected), 2)
            << "range " << c.range << " got " << std::hex << Pixel(4, 4) << " want " << expected;
    }
}

TEST_F(GlLighting, SpotLightsAreFullInsideTheInnerConeDarkOutsideTheOuterAndFallOffBetween)
{
    struct SCase {
        float thetaDegrees, phiDegrees, falloff;
        float spot;
    } const cases[] = {
        {90, 120, 1, 1.0f},
        {30, 60, 1, 0.0f},
        {40, 100, 1, (CORNER_COSINE - std::cos(50 * 3.14159265f / 180)) /
                         (std::cos(20 * 3.14159265f / 180) - std::cos(50 * 3.14159265f / 180))},
        {40, 100, 2, std::pow((CORNER_COSINE - std::cos(50 * 3.14159265f / 180)) /
                                  (std::cos(20 * 3.14159265f / 180) - std::cos(50 * 3.14159265f / 180)),
                              2.0f)},
    };
    OpenLit();
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, 0);
    device->LightEnable(0, 1);
    for (const SCase& c : cases) {
        Light light = PointLight(100, 1, 0, 0);
        light.type = D3DLIGHT_SPOT;
        light.direction = {0, 0, 1};
        light.theta = c.thetaDegrees * 3.14159265f / 180;
        light.phi = c.phiDegrees * 3.14159265f / 180;
        light.falloff = c.falloff;
        ASSERT_EQ(device->SetLight(0, &light), D3D_OK);
        float scale = CORNER_COSINE * c.spot;
        uint32_t expected = Argb(scale, 0.5f * scale, 0.25f * scale, 1.0f);
        EXPECT_LE(ChannelDistance(DrawLit(FacingQuad()), expected), 2)
            << "theta " << c.thetaDegrees << " phi " << c.phiDegrees << " got " << std::hex << Pixel(4, 4);
    }
}

TEST_F(GlLighting, MaterialSourcesAmbientAndEmissiveAddUp)
{
    struct SCase {
        const char* name;
        uint32_t diffuseSource, ambientSource, emissiveSource, colorVertex;
        float r, g, b; // with a directional light of (0.5, 0.5, 0.5) straight on and ambient 0.25
    } const cases[] = {
        // Vertex colour (0.8, 0.4, 0.2) as diffuse; material ambient 0.5.
        {"vertex diffuse", 1, 0, 0, 1, 0.8f * 0.5f + 0.125f, 0.4f * 0.5f + 0.125f, 0.2f * 0.5f + 0.125f},
        {"material diffuse", 0, 0, 0, 1, 0.5f + 0.125f, 0.5f + 0.125f, 0.5f + 0.125f},
        {"vertex colours off", 1, 0, 0, 0, 0.5f + 0.125f, 0.5f + 0.125f, 0.5f + 0.125f},
        {"vertex ambient", 0, 1, 0, 1, 0.5f + 0.8f * 0.25f, 0.5f + 0.4f * 0.25f, 0.5f + 0.2f * 0.25f},
        {"vertex emissive", 0, 0, 1, 1, 0.5f + 0.125f + 0.8f, 1.0f, 0.5f + 0.125f + 0.2f},
    };
    OpenLit();
    HeadOnLight({0.5f, 0.5f, 0.5f, 1});
    device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    const float ambient = float(0x40) / 255.0f;
    for (const SCase& c : cases) {
        device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, c.diffuseSource);
        device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, c.ambientSource);
        device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, c.emissiveSource);
        device->SetRenderState(D3DRS_COLORVERTEX, c.colorVertex);
        // The table's 0.25 ambient stands for 0x40 / 255.
        auto fix = [&](float value) { return value + (ambient - 0.25f) * (c.ambientSource ? 0.8f : 0.5f); };
        uint32_t expected = Argb(fix(c.r), fix(c.g), fix(c.b), 1.0f);
        EXPECT_LE(ChannelDistance(DrawLit(FacingQuad(0xFFCC6633)), expected), 3)
            << c.name << " got " << std::hex << Pixel(4, 4) << " want " << expected;
    }
}

TEST_F(GlLighting, ADisabledLightAndLightingOffLeaveOnlyWhatTheyShould)
{
    OpenLit();
    Light light = PointLight(100, 1, 0, 0);
    device->SetLight(0, &light);
    device->LightEnable(0, 0);
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, 0);
    EXPECT_EQ(DrawLit(FacingQuad()), 0xFF000000u);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    EXPECT_EQ(DrawLit(FacingQuad(0xFF336699)), 0xFF336699u);
}

TEST_F(GlLighting, SpecularHighlightsAddAfterTexturingWhenEnabled)
{
    OpenLit();
    // Light and viewer straight in front: N.H is 1, so the highlight is the light's specular.
    HeadOnLight({}, {0.25f, 0.5f, 0.75f, 1});
    Matrix view = IdentityMatrix();
    view.m[14] = 2.0f; // the camera at z = -2, looking along +z
    device->SetTransform(D3DTS_VIEW, &view);
    std::vector<SLitColorVertex> quad = FacingQuad(0xFF000000);
    for (auto& vertex : quad)
        vertex.z = -1.5f; // at eye depth 0.5 after the view
    device->SetRenderState(D3DRS_SPECULARENABLE, 0);
    EXPECT_EQ(DrawLit(quad), 0xFF000000u);
    device->SetRenderState(D3DRS_SPECULARENABLE, 1);
    // Per vertex: the corners see the viewer off axis, so N.H is below 1
    // there; what stays is the light's specular colour, scaled.
    uint32_t lit = DrawLit(quad);
    EXPECT_GT(Channel(lit, 0), Channel(lit, 8));
    EXPECT_GT(Channel(lit, 8), Channel(lit, 16));
    EXPECT_GT(Channel(lit, 16), 0);
}

TEST_F(GlLighting, WithoutALocalViewerEveryVertexSeesTheViewerAlongTheCameraAxis)
{
    OpenLit();
    // Light straight along the camera axis onto a quad facing the camera:
    // with the view vector (0, 0, -1) of camera space N.H is 1 at every
    // vertex, so the colour is the light's specular whatever the power.
    HeadOnLight({}, {0.25f, 0.5f, 0.75f, 1});
    device->SetRenderState(D3DRS_SPECULARENABLE, 1);
    device->SetRenderState(D3DRS_LOCALVIEWER, 0);
    // The object sits beside the camera, which a view vector taken towards
    // the object's origin would count.
    Matrix world = IdentityMatrix();
    world.m[12] = 0.25f;
    device->SetTransform(D3DTS_WORLD, &world);
    EXPECT_LE(ChannelDistance(DrawLit(FacingQuad(0xFF000000)), Argb(0.25f, 0.5f, 0.75f, 1.0f)), 2)
        << std::hex << Pixel(4, 4);
}

TEST_F(GlLighting, ResetSwitchesEveryLightOffAndRestoresTheDefaultStates)
{
    OpenLit();
    HeadOnLight({1, 1, 1, 1});
    device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    ASSERT_NE(DrawLit(FacingQuad()), 0xFF000000u);

    PresentParameters same = Windowed();
    ASSERT_EQ(device->Reset(&same), D3D_OK);
    // Direct3D's defaults: lighting on, vertex colour as diffuse, no light
    // enabled, no global ambient, so a lit white quad stays black whatever
    // the material.
    Material material{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
    device->SetMaterial(&material);
    EXPECT_EQ(DrawLit(FacingQuad()), 0xFF000000u);
    // Enabling the light again without setting it gives Direct3D's default
    // light: white, along +z, straight onto the quad.
    device->LightEnable(0, 1);
    EXPECT_LE(ChannelDistance(DrawLit(FacingQuad()), 0xFFFFFFFFu), 2);
}

} // namespace
} // namespace kv::gfx9::testing
