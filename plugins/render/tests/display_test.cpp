// Display modes, device creation and reset, and frames on the recording device.

#include <algorithm>
#include <cmath>

#include "kv/ScreenRect.h"
#include "plugins/render/tests/kernel_fixture.h"

namespace kv::render::testing {
namespace {

using namespace gfx9;

size_t IndexOf(const Calls& calls, const std::string& call)
{
    return size_t(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

size_t IndexStarting(const Calls& calls, const char* prefix)
{
    return size_t(std::find_if(calls.begin(), calls.end(),
                               [prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; }) -
                  calls.begin());
}

size_t CountStarting(const Calls& calls, size_t from, size_t to, const char* prefix)
{
    return size_t(std::count_if(calls.begin() + from, calls.begin() + to,
                                [prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
}

TEST_F(KernelFixture, NewDeviceGetsRenderStatesThenMaterialThenStagesThenSamplers)
{
    Drawcore& drawcore = Kernel();
    recorder->Clear();
    drawcore.SetDisplayMode(640, 480, 32, 0, 0, 1);
    Calls calls = TakeCalls();
    size_t created = IndexStarting(calls, "CreateDevice(");
    ASSERT_LT(created, calls.size());
    size_t material = IndexOf(calls, "SetMaterial(diffuse (0.5,0.5,0.5,1), ambient (1,1,1,1), specular (0.5,0.5,0.5,1), "
                                     "emissive (0,0,0,0), power 20)");
    ASSERT_LT(material, calls.size());
    EXPECT_EQ(calls[created + 1], "SetRenderState(ZENABLE, 1)");
    EXPECT_EQ(calls[created + 2], "SetRenderState(FILLMODE, 3)");
    EXPECT_EQ(calls[material - 1], "SetRenderState(NORMALIZENORMALS, 0)");
    EXPECT_EQ(CountStarting(calls, created + 1, material, "SetRenderState("), material - created - 1);
    EXPECT_LT(IndexOf(calls, "SetRenderState(FOGEND, 1065353216)"), material);
    EXPECT_LT(IndexOf(calls, "SetRenderState(POINTSIZE_MAX, 1115684864)"), material);
    EXPECT_LT(IndexOf(calls, "SetRenderState(WRAP15, 0)"), material);

    const std::string stage0[] = {"SetTextureStageState(0, COLOROP, 4)", "SetTextureStageState(0, ALPHAOP, 2)",
                                  "SetTextureStageState(0, COLORARG1, 2)"};
    for (size_t i = 0; i < std::size(stage0); ++i)
        EXPECT_EQ(calls[material + 1 + i], stage0[i]);
    EXPECT_EQ(calls[material + 1 + 20], "SetTextureStageState(1, COLOROP, 1)");
    EXPECT_EQ(calls[material + 1 + 3 * 20 + 12], "SetTextureStageState(3, TEXCOORDINDEX, 3)");
    size_t samplers = material + 1 + 8 * 20;
    EXPECT_EQ(CountStarting(calls, material + 1, samplers, "SetTextureStageState("), 8u * 20u);
    EXPECT_EQ(calls[samplers], "SetSamplerState(0, ADDRESSU, 1)");
    EXPECT_EQ(calls.size(), samplers + 16 * 13);
    EXPECT_EQ(calls.back(), "SetSamplerState(15, DMAPOFFSET, 0)");
}

struct SModeCase {
    const char* name;
    std::vector<DisplayMode> modes;
    uint32_t width, height, bits, refresh;
    uint32_t chosenWidth, chosenHeight, presentedRefresh;
};

TEST_F(KernelFixture, FullScreenRequestsTakeTheBestScoringMode)
{
    const SModeCase cases[] = {
        {"refresh 0 prefers the higher rate",
         {{800, 600, 60, D3DFMT_X8R8G8B8}, {800, 600, 85, D3DFMT_X8R8G8B8}}, 800, 600, 32, 0, 800, 600, 0},
        {"an asked refresh counts in the score",
         {{800, 600, 60, D3DFMT_X8R8G8B8}, {800, 600, 85, D3DFMT_X8R8G8B8}}, 800, 600, 32, 60, 800, 600, 60},
        {"nearest size wins",
         {{1024, 768, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}}, 1000, 700, 32, 0, 1024, 768, 0},
        {"a 16-bit request takes the nearest 32-bit mode by size",
         {{640, 480, 60, D3DFMT_X8R8G8B8}, {1280, 1024, 60, D3DFMT_X8R8G8B8}}, 1200, 1000, 16, 0, 1280, 1024, 0},
    };
    for (const SModeCase& c : cases) {
        KernelHarness fixture;
        fixture.recorder->script.modes = c.modes;
        Drawcore& drawcore = fixture.Kernel();
        ASSERT_EQ(drawcore.SetDisplayMode(c.width, c.height, c.bits, c.refresh, 1, 1), 1) << c.name;
        EXPECT_EQ(drawcore.GetWidth(), c.chosenWidth) << c.name;
        EXPECT_EQ(drawcore.GetHeight(), c.chosenHeight) << c.name;
        EXPECT_EQ(drawcore.GetRefreshRate(), c.presentedRefresh) << c.name;
        EXPECT_TRUE(drawcore.IsFullscreen()) << c.name;
        uint32_t format = c.bits == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
        std::string parameters = std::to_string(drawcore.GetWidth()) + "x" + std::to_string(drawcore.GetHeight()) +
                                 " format " + std::to_string(format) + " count 1 swap 1 windowed 0";
        bool created = false;
        for (const std::string& call : fixture.recorder->calls)
            created |= call.rfind("CreateDevice(", 0) == 0 && call.find(parameters) != std::string::npos &&
                       call.find("refresh " + std::to_string(c.presentedRefresh) + " ") != std::string::npos;
        EXPECT_TRUE(created) << c.name;
    }
    CurrentRecorder() = recorder;
}

TEST_F(KernelFixture, WindowedModeUsesTheDesktopFormatAndAtLeastOnePixel)
{
    recorder->script.desktop.format = D3DFMT_R5G6B5;
    Drawcore& drawcore = Kernel();
    ASSERT_EQ(drawcore.SetDisplayMode(0, 300, 32, 0, 0, 1), 1);
    EXPECT_EQ(drawcore.GetWidth(), 1u);
    EXPECT_EQ(drawcore.GetHeight(), 300u);
    EXPECT_EQ(drawcore.GetBackBufferFormat(), uint32_t(D3DFMT_R5G6B5));
    EXPECT_FALSE(drawcore.IsFullscreen());
}

TEST_F(KernelFixture, DepthStencilIsTheFirstCandidateThatMatches)
{
    recorder->script.unmatchedDepthFormats = {D3DFMT_D24S8};
    Drawcore& drawcore = Kernel();
    drawcore.SetDisplayMode(640, 480, 32, 0, 0, 1);
    EXPECT_EQ(drawcore.GetDepthStencilFormat(), uint32_t(D3DFMT_D24X4S4));
}

TEST_F(KernelFixture, DeviceCreationPicksVertexProcessingFromTheCapabilities)
{
    const struct {
        uint32_t devCaps, vertexShaderVersion;
        const char* flags;
    } cases[] = {{D3DDEVCAPS_HWTRANSFORMANDLIGHT, VertexShaderVersion(1, 1), "flags 0x40"},
                 {D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0, "flags 0x80"},
                 {0, VertexShaderVersion(2, 0), "flags 0x20"}};
    for (const auto& c : cases) {
        KernelHarness fixture;
        fixture.recorder->script.caps.devCaps = c.devCaps;
        fixture.recorder->script.caps.vertexShaderVersion = c.vertexShaderVersion;
        fixture.Kernel().SetDisplayMode(640, 480, 32, 0, 0, 1);
        bool found = false;
        for (const std::string& call : fixture.recorder->calls)
            found |= call.rfind("CreateDevice(0, 1, window 1, ", 0) == 0 && call.find(c.flags) != std::string::npos;
        EXPECT_TRUE(found) << c.flags;
    }
    CurrentRecorder() = recorder;
}

TEST_F(KernelFixture, ASecondModeChangeWithADeviceOnlyDropsTheCopies)
{
    Drawcore& drawcore = KernelWithDevice();
    EXPECT_EQ(drawcore.SetDisplayMode(1024, 768, 16, 0, 1, 1), 1);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(drawcore.GetWidth(), 640u);
}

TEST_F(KernelFixture, FramesBeginWithTheFullViewportAndPresentTheWindowRectangle)
{
    Drawcore& drawcore = KernelWithDevice();
    EXPECT_EQ(drawcore.BeginFrame(), 1);
    EXPECT_EQ(drawcore.EndFrame(), 1);
    EXPECT_EQ(drawcore.Present(), 1);
    EXPECT_EQ(TakeCalls(), (Calls{"TestCooperativeLevel() -> 0", "SetViewport(0, 0, 640, 480, 0, 1)",
                                  "BeginScene() -> 0", "EndScene()", "Present(0,0,640,480 -> 0,0,640,480, window 7)"}));
}

TEST_F(KernelFixture, ClearPassesStencilOnlyWhenTheSettingAllowsIt)
{
    Drawcore& drawcore = KernelWithDevice();
    drawcore.Clear(7, 0xFF000000, 1.0f, 0x1FF);
    EXPECT_EQ(TakeCalls(), (Calls{"Clear(0, 3, 0xFF000000, 1, 255)"}));
}

TEST_F(KernelFixture, ViewportComesFromTheScreenRectangle)
{
    Drawcore& drawcore = KernelWithDevice();
    SScreenRect rect{10, 20, 300, 200};
    drawcore.SetViewport(&rect);
    EXPECT_EQ(TakeCalls(), (Calls{"SetViewport(10, 20, 300, 200, 0, 1)"}));
}

TEST_F(KernelFixture, LostDeviceSkipsTheFrameWithoutBeginningAScene)
{
    recorder->script.cooperativeLevel = {D3DERR_DEVICELOST, D3DERR_DEVICELOST};
    Drawcore& drawcore = KernelWithDevice();
    EXPECT_EQ(drawcore.BeginFrame(), 0);
    EXPECT_EQ(drawcore.BeginFrame(), 0);
    EXPECT_EQ(TakeCalls(), (Calls{"TestCooperativeLevel() -> " + std::to_string(D3DERR_DEVICELOST),
                                  "TestCooperativeLevel() -> " + std::to_string(D3DERR_DEVICELOST)}));
    EXPECT_EQ(drawcore.BeginFrame(), 1);
}

TEST_F(KernelFixture, DeviceThatCanBeResetIsResetAndSentTheDefaultsAgain)
{
    recorder->script.cooperativeLevel = {D3DERR_DEVICENOTRESET};
    Drawcore& drawcore = KernelWithDevice();
    drawcore.SetCullMode(1);
    drawcore.SetAmbient(0xFF404040);
    recorder->Clear();
    EXPECT_EQ(drawcore.BeginFrame(), 1);
    Calls calls = TakeCalls();
    size_t reset = IndexStarting(calls, "Reset(640x480 format 22 count 1 swap 3 windowed 1 depth 75");
    ASSERT_LT(reset + 1, calls.size());
    EXPECT_EQ(calls[reset + 1], "SetRenderState(ZENABLE, 1)");
    EXPECT_EQ(calls[calls.size() - 2], "SetViewport(0, 0, 640, 480, 0, 1)");
    EXPECT_EQ(calls.back(), "BeginScene() -> 0");
    // The cache was reset with the device: the earlier values are sent again.
    EXPECT_EQ(drawcore.GetStateBlock().cullMode, 3u);
    drawcore.SetCullMode(1);
    drawcore.SetAmbient(0xFF404040);
    EXPECT_EQ(TakeCalls(), (Calls{"SetRenderState(CULLMODE, 1)", "SetRenderState(AMBIENT, 4282400832)"}));
}

TEST_F(KernelFixture, FailedResetMakesTheDeviceAnew)
{
    recorder->script.cooperativeLevel = {D3DERR_DEVICENOTRESET};
    recorder->script.failures["Reset"] = D3DERR_INVALIDCALL;
    Drawcore& drawcore = KernelWithDevice();
    EXPECT_EQ(drawcore.BeginFrame(), 1);
    Calls calls = TakeCalls();
    size_t reset = IndexStarting(calls, "Reset(");
    ASSERT_LT(reset + 2, calls.size());
    EXPECT_EQ(calls[reset + 1], "Release(device)");
    EXPECT_EQ(calls[reset + 2].rfind("CreateDevice(", 0), 0u);
    EXPECT_EQ(calls.back(), "BeginScene() -> 0");
}

TEST_F(KernelFixture, OneFailedSceneIsRetriedInTheSameFrame)
{
    recorder->script.beginScene = {D3DERR_INVALIDCALL};
    Drawcore& drawcore = KernelWithDevice();
    EXPECT_EQ(drawcore.BeginFrame(), 1);
    EXPECT_EQ(TakeCalls(), (Calls{"TestCooperativeLevel() -> 0", "SetViewport(0, 0, 640, 480, 0, 1)",
                                  "BeginScene() -> " + std::to_string(D3DERR_INVALIDCALL),
                                  "SetViewport(0, 0, 640, 480, 0, 1)", "BeginScene() -> 0"}));
}

TEST_F(KernelFixture, FrameAfterShutdownNeedsInitBeforeTheNextMode)
{
    Drawcore& drawcore = KernelWithDevice();
    EXPECT_EQ(drawcore.Shutdown(), 1);
    EXPECT_EQ(TakeCalls(), (Calls{"Release(device)", "Release(direct3d)"}));
    ASSERT_EQ(drawcore.Init(), 1);
    EXPECT_EQ(drawcore.SetDisplayMode(800, 600, 32, 0, 0, 1), 1);
    EXPECT_EQ(drawcore.GetWidth(), 800u);
}

TEST_F(KernelFixture, PickRayThroughTheCentreLooksAlongTheView)
{
    Drawcore& drawcore = KernelWithDevice();
    CMatrix4 projection;
    projection.SetPerspective(60.0f, 640.0f / 480.0f, 1.0f, 100.0f);
    drawcore.SetTransform(TRANSFORM_PROJECTION, &projection);
    CMatrix4 textureMatrix;
    textureMatrix.SetTranslation({5, 5, 5});
    drawcore.SetTransform(4, &textureMatrix);
    SRay ray{};
    EXPECT_EQ(drawcore.PickRay(320, 240, &ray, 1.5f, -2.0f, 3.0f), 1);
    EXPECT_NEAR(ray.direction[0], 0.0f, 1e-3f);
    EXPECT_NEAR(ray.direction[1], 0.0f, 1e-3f);
    EXPECT_NEAR(ray.direction[2], 1.0f, 1e-3f);
    EXPECT_EQ(ray.origin[0], 1.5f);
    EXPECT_EQ(ray.origin[1], -2.0f);
    EXPECT_EQ(ray.origin[2], 3.0f);
    SRay corner{};
    drawcore.PickRay(0, 0, &corner, 0, 0, 0);
    EXPECT_LT(corner.direction[0], 0.0f); // left of the centre
    EXPECT_GT(corner.direction[1], 0.0f); // above it
}

} // namespace
} // namespace kv::render::testing
