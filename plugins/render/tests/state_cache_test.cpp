// The render-state cache: what each setter sends after a mode change, and
// that repeating it sends nothing.

#include <functional>

#include "kv/Light.h"
#include "plugins/render/tests/kernel_fixture.h"

namespace kv::render::testing {
namespace {

using namespace gfx9;

std::string Rs(const char* state, uint32_t value)
{
    return "SetRenderState(" + std::string(state) + ", " + std::to_string(value) + ")";
}
std::string Tss(uint32_t stage, const char* type, uint32_t value)
{
    return "SetTextureStageState(" + std::to_string(stage) + ", " + type + ", " + std::to_string(value) + ")";
}
std::string Samp(uint32_t stage, const char* type, uint32_t value)
{
    return "SetSamplerState(" + std::to_string(stage) + ", " + type + ", " + std::to_string(value) + ")";
}

struct SSetterCase {
    const char* name;
    std::function<void(Drawcore&)> set;
    Calls first;
};

const SSetterCase SETTER_CASES[] = {
    {"cull mode at its default", [](Drawcore& d) { d.SetCullMode(3); }, {}},
    {"cull mode", [](Drawcore& d) { d.SetCullMode(1); }, {Rs("CULLMODE", 1)}},
    {"shading", [](Drawcore& d) { d.SetShading(1); }, {Rs("SHADEMODE", 1)}},
    {"ambient", [](Drawcore& d) { d.SetAmbient(0xFF102030); }, {Rs("AMBIENT", 0xFF102030)}},
    {"lighting", [](Drawcore& d) { d.SetLighting(0, 0); }, {Rs("LIGHTING", 0), Rs("COLORVERTEX", 0)}},
    {"vertex colours only", [](Drawcore& d) { d.SetLighting(1, 0); }, {Rs("COLORVERTEX", 0)}},
    {"fog",
     [](Drawcore& d) { d.SetFog(3, 10.0f, 10.0f, 0); },
     {Rs("FOGTABLEMODE", 3), Rs("FOGENABLE", 1), Rs("FOGCOLOR", 0), Rs("FOGSTART", FloatBits(10.0f)),
      Rs("FOGEND", FloatBits(10.0f))}},
    {"fog range only", [](Drawcore& d) { d.SetFog(0, 0.0f, 2.0f, 0); },
     {Rs("FOGCOLOR", 0), Rs("FOGSTART", 0), Rs("FOGEND", FloatBits(2.0f))}},
    {"stage 0 colour op at the kernel's start values", [](Drawcore& d) { d.SetColorOp(0, 1, 1, 2, 1); }, {}},
    {"colour op", [](Drawcore& d) { d.SetColorOp(1, 4, 1, 2, 3); }, {Tss(1, "COLOROP", 4), Tss(1, "COLORARG2", 3)}},
    {"alpha op", [](Drawcore& d) { d.SetAlphaOp(2, 2, 3, 2, 1); }, {Tss(2, "ALPHAOP", 2), Tss(2, "ALPHAARG0", 3)}},
    {"stencil sends 8 bits of reference and masks",
     [](Drawcore& d) { d.SetStencil(3, 0x1FF, 0x3F0, 2, 1, 4, 0x10F); },
     {Rs("STENCILFUNC", 3), Rs("STENCILREF", 0xFF), Rs("STENCILMASK", 0xF0), Rs("STENCILZFAIL", 4),
      Rs("STENCILPASS", 2), Rs("STENCILWRITEMASK", 0x0F)}},
    {"fill mode", [](Drawcore& d) { d.SetFillMode(2); }, {Rs("FILLMODE", 2)}},
    {"depth", [](Drawcore& d) { d.SetDepth(0, 0, 4); }, {Rs("ZENABLE", 0), Rs("ZWRITEENABLE", 0)}},
    {"alpha test and blend",
     [](Drawcore& d) { d.SetAlphaTestBlend(1, 1, 128, 5); },
     {Rs("ALPHATESTENABLE", 1), Rs("ALPHABLENDENABLE", 1), Rs("ALPHAREF", 128), Rs("ALPHAFUNC", 5)}},
    {"addressing reaches the sampler",
     [](Drawcore& d) { d.SetWrap(1, 3, 3, 1); },
     {Samp(1, "ADDRESSU", 3), Samp(1, "ADDRESSV", 3)}},
    {"filters",
     [](Drawcore& d) { d.SetFilter(7, 2, 2, 2); },
     {Samp(7, "MINFILTER", 2), Samp(7, "MAGFILTER", 2), Samp(7, "MIPFILTER", 2)}},
    {"texture coordinates",
     [](Drawcore& d) { d.SetTexCoords(1, 2, 0x10000); },
     {Tss(1, "TEXTURETRANSFORMFLAGS", 2), Tss(1, "TEXCOORDINDEX", 0x10000)}},
    {"texture factor", [](Drawcore& d) { d.SetTextureFactor(0x80FFFFFF); }, {Rs("TEXTUREFACTOR", 0x80FFFFFF)}},
    {"result argument", [](Drawcore& d) { d.SetResultArg(0, 7); }, {Tss(0, "RESULTARG", 7)}},
    {"blend", [](Drawcore& d) { d.SetBlend(5, 6); }, {Rs("SRCBLEND", 5), Rs("DESTBLEND", 6)}},
    // Stages past the eight the kernel mirrors are ignored, not written past the mirror.
    {"colour op of stage 8", [](Drawcore& d) { d.SetColorOp(8, 4, 1, 2, 3); }, {}},
    {"alpha op of stage 9", [](Drawcore& d) { d.SetAlphaOp(9, 4, 1, 2, 3); }, {}},
    {"addressing of stage 8", [](Drawcore& d) { d.SetWrap(8, 3, 3, 3); }, {}},
    {"filters of stage 100", [](Drawcore& d) { d.SetFilter(100, 2, 2, 2); }, {}},
    {"texture coordinates of stage 8", [](Drawcore& d) { d.SetTexCoords(8, 2, 1); }, {}},
    {"result argument of stage 0xFFFFFFFF", [](Drawcore& d) { d.SetResultArg(0xFFFFFFFF, 7); }, {}},
    {"light 8", [](Drawcore& d) { SLight light{}; d.SetLight(8, &light); }, {}},
    {"transform kind 11", [](Drawcore& d) { CMatrix4 m; d.SetTransform(11, &m); }, {}},
};

TEST_F(KernelFixture, CachedSettersSendOnlyWhatChangedAndRepeatsSendNothing)
{
    for (const SSetterCase& c : SETTER_CASES) {
        KernelHarness fixture;
        Drawcore& drawcore = fixture.KernelWithDevice();
        c.set(drawcore);
        EXPECT_EQ(fixture.TakeCalls(), c.first) << c.name;
        c.set(drawcore);
        EXPECT_EQ(fixture.TakeCalls(), Calls{}) << c.name << ", repeated";
    }
    CurrentRecorder() = recorder;
}

TEST_F(KernelFixture, IgnoredStagesLeaveTheMirrorUntouched)
{
    Drawcore& drawcore = KernelWithDevice();
    SStateBlock before = drawcore.GetStateBlock();
    drawcore.SetColorOp(8, 4, 3, 3, 3);
    drawcore.SetWrap(8, 3, 3, 3);
    drawcore.SetFilter(8, 2, 2, 2);
    EXPECT_EQ(std::memcmp(&before, &drawcore.GetStateBlock(), sizeof before), 0);
}

TEST_F(KernelFixture, FogModeZeroSwitchesFogOff)
{
    Drawcore& drawcore = KernelWithDevice();
    drawcore.SetFog(3, 0.0f, 1.0f, 0);
    TakeCalls();
    drawcore.SetFog(0, 0.0f, 1.0f, 0);
    EXPECT_EQ(TakeCalls(), (Calls{Rs("FOGTABLEMODE", 0), Rs("FOGENABLE", 0)}));
}

TEST_F(KernelFixture, AlwaysSentOperationsSendEveryTime)
{
    Drawcore& drawcore = KernelWithDevice();
    drawcore.ForceTextureFactor(0xFFFFFFFF);
    drawcore.ForceTextureFactor(0xFFFFFFFF);
    CMatrix4 matrix;
    drawcore.SetTransform(4, &matrix);
    drawcore.SetTransform(4, &matrix);
    drawcore.SetTransform(TRANSFORM_WORLD, &matrix);
    const std::string identity = "[1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]";
    EXPECT_EQ(TakeCalls(), (Calls{Rs("TEXTUREFACTOR", 0xFFFFFFFF), Rs("TEXTUREFACTOR", 0xFFFFFFFF),
                                  "SetTransform(17, " + identity + ")", "SetTransform(17, " + identity + ")",
                                  "SetTransform(256, " + identity + ")"}));
    EXPECT_EQ(drawcore.ValidateDevice(), 1);
}

SLight Directional()
{
    SLight light{};
    light.type = LIGHT_DIRECTIONAL;
    light.direction[2] = 1.0f;
    light.diffuse[0] = light.diffuse[1] = light.diffuse[2] = 0.2f;
    light.specular[0] = 0.5f;
    light.ambient[0] = 0.9f;
    light.range = 100.0f;
    return light;
}

TEST_F(KernelFixture, DirectionalLightIsBrightenedSentOnceAndEnabled)
{
    Drawcore& drawcore = KernelWithDevice();
    SLight light = Directional();
    drawcore.SetLight(0, &light);
    EXPECT_EQ(TakeCalls(), (Calls{"SetLight(0, type 3, diffuse (0.7,0.7,0.7,1), specular (0.5,0,0,1), ambient "
                                  "(0,0,0,0), position (0,0,0), direction (0,0,1), range 100, falloff 0, attenuation "
                                  "(0,0,0), theta 0, phi 0)",
                                  "LightEnable(0, 1)"}));
    drawcore.SetLight(0, &light);
    EXPECT_EQ(TakeCalls(), Calls{});
    drawcore.SetLight(0, nullptr);
    drawcore.SetLight(0, nullptr);
    drawcore.SetLight(0, &light);
    EXPECT_EQ(TakeCalls(), (Calls{"LightEnable(0, 0)", "LightEnable(0, 1)"}));
}

TEST_F(KernelFixture, FirstLightEqualToTheZeroRecordStillReachesTheDevice)
{
    Drawcore& drawcore = KernelWithDevice();
    SLight dark{}; // a point light at the origin with no colour
    drawcore.SetLight(3, &dark);
    Calls calls = TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("SetLight(3, type 1, diffuse (0,0,0,1)", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1], "LightEnable(3, 1)");
}

TEST_F(KernelFixture, LightTypesFillTheirOwnFields)
{
    Drawcore& drawcore = KernelWithDevice();
    SLight spot{};
    spot.type = LIGHT_SPOT;
    spot.position[1] = 2.0f;
    spot.direction[1] = -1.0f;
    spot.diffuse[0] = 0.2f;
    spot.specular[0] = 0.5f; // only directional lights send specular
    spot.range = 50.0f;
    spot.falloff = 1.0f;
    spot.attenuation1 = 0.5f;
    spot.theta = 0.25f;
    spot.phi = 0.5f;
    drawcore.SetLight(1, &spot);
    SLight unknown = spot;
    unknown.type = 7;
    drawcore.SetLight(2, &unknown);
    EXPECT_EQ(TakeCalls(),
              (Calls{"SetLight(1, type 2, diffuse (0.2,0,0,1), specular (0,0,0,0), ambient (0,0,0,0), position "
                     "(0,2,0), direction (0,-1,0), range 50, falloff 1, attenuation (0,0.5,0), theta 0.25, phi 0.5)",
                     "LightEnable(1, 1)",
                     "SetLight(2, type 0, diffuse (0,0,0,0), specular (0,0,0,0), ambient (0,0,0,0), position "
                     "(0,0,0), direction (0,0,0), range 0, falloff 0, attenuation (0,0,0), theta 0, phi 0)",
                     "LightEnable(2, 1)"}));
}

TEST_F(KernelFixture, ModeChangeSendsTheLightAgain)
{
    Drawcore& drawcore = KernelWithDevice();
    SLight light = Directional();
    drawcore.SetLight(0, &light);
    recorder->script.cooperativeLevel = {D3DERR_DEVICENOTRESET};
    drawcore.BeginFrame();
    TakeCalls();
    drawcore.SetLight(0, &light);
    EXPECT_EQ(TakeCalls().size(), 2u);
}

} // namespace
} // namespace kv::render::testing
