// Device failures end the process through the system object's fatal error,
// naming the failed call and the result.

#include <functional>

#include "plugins/render/tests/kernel_fixture.h"

namespace kv::render::testing {
namespace {

using namespace gfx9;

struct SFatalCase {
    const char* name;
    std::function<void(RecordingScript&)> script;
    std::function<void(Drawcore&)> act;
    std::string message; // a regular expression
};

void Windowed(Drawcore& drawcore)
{
    drawcore.SetDisplayMode(640, 480, 32, 0, 0, 1);
}
void FullScreen(Drawcore& drawcore)
{
    drawcore.SetDisplayMode(640, 480, 32, 0, 1, 1);
}
void Nothing(Drawcore&) {}
std::string Code(Result result)
{
    return std::to_string(result);
}

const SFatalCase FATAL_CASES[] = {
    {"no Direct3D", [](RecordingScript& s) { s.noDirect3D = true; }, Nothing, "Direct3DCreate8 failed\\."},
    {"no adapter", [](RecordingScript& s) { s.adapterCount = 0; }, Nothing, "No adapters found\\."},
    {"adapter identifier",
     [](RecordingScript& s) { s.failures["GetAdapterIdentifier"] = D3DERR_NOTAVAILABLE; }, Nothing,
     "GetAdapterIdentifier failed\\(D3DERR_NOTAVAILABLE\\)\\."},
    {"capabilities", [](RecordingScript& s) { s.failures["GetDeviceCaps"] = -1; }, Nothing,
     "GetDeviceCaps failed\\(-1\\) on adapter 0\\."},
    {"format without bits", [](RecordingScript&) {}, [](Drawcore& drawcore) { FormatBits(drawcore.GetSystem(), 99); }, "Unknown D3D format"},
    {"empty mode list", [](RecordingScript& s) { s.modes.clear(); }, FullScreen, "No display modes found\\."},
    {"desktop mode",
     [](RecordingScript& s) { s.failures["GetAdapterDisplayMode"] = D3DERR_NOTAVAILABLE; }, Windowed,
     "Failed GetAdapterDisplayMode : " + Code(D3DERR_NOTAVAILABLE) + "\\."},
    {"back-buffer format", [](RecordingScript& s) { s.unsupportedFormats = {D3DFMT_X8R8G8B8}; }, FullScreen,
     "CheckDeviceFormat"},
    {"depth-stencil",
     [](RecordingScript& s) { s.unmatchedDepthFormats = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16}; }, Windowed,
     "Failed CheckDepthStencilMatch : " + Code(D3DERR_NOTAVAILABLE) + "\\."},
    {"device creation", [](RecordingScript& s) { s.failures["CreateDevice"] = D3DERR_OUTOFVIDEOMEMORY; }, Windowed,
     "Failed device creation : " + Code(D3DERR_OUTOFVIDEOMEMORY)},
    {"second failed scene",
     [](RecordingScript& s) { s.beginScene = {D3DERR_INVALIDCALL, D3DERR_INVALIDCALL}; },
     [](Drawcore& d) {
         Windowed(d);
         d.BeginFrame();
     },
     "BeginScene failed \\(D3DERR_INVALIDCALL\\)"},
    {"scene failing again in a later frame",
     [](RecordingScript& s) { s.beginScene = {D3DERR_INVALIDCALL, D3D_OK, D3DERR_DRIVERINTERNALERROR}; },
     [](Drawcore& d) {
         Windowed(d);
         d.BeginFrame();
         d.EndFrame();
         d.BeginFrame();
     },
     "BeginScene failed \\(" + Code(D3DERR_DRIVERINTERNALERROR) + "\\)"},
    {"frame after shutdown", [](RecordingScript&) {},
     [](Drawcore& d) {
         Windowed(d);
         d.Shutdown();
         d.BeginFrame();
     },
     "BeginFrame without Direct3D: the render kernel is shut down or not initialised\\."},
};

TEST(RenderKernelDeathTest, DeviceFailuresEndTheProcessWithTheirMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const SFatalCase& c : FATAL_CASES) {
        EXPECT_EXIT(
            {
                KernelHarness fixture;
                c.script(fixture.recorder->script);
                SPlugInDescriptor descriptor = *PlugInList()[0];
                auto* drawcore =
                    static_cast<Drawcore*>(CreateKernel(&fixture.system, &descriptor, CreateRecordedDirect3D));
                drawcore->Init();
                c.act(*drawcore);
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), c.message)
            << c.name;
    }
}

} // namespace
} // namespace kv::render::testing
