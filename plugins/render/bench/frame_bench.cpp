// A frame of a 20 x 20 board (about 1,200 lit, textured triangles in a
// dozen draws; also of a 9 x 9 one on OpenGL) and 200 textured 2D quads through the dynamic ring: frames
// per second on the OpenGL device at 800 x 600 headless, the kernel's own
// CPU time per frame on the recording device, and the device calls of a
// first and of a second identical frame.

#include <benchmark/benchmark.h>

#include "platform/gfx9/gl/gl_device.h"
#include "plugins/render/tests/board_scene.h"
#include "plugins/render/tests/kernel_fixture.h"

namespace kv::render::testing {
namespace {

using namespace gfx9;

const SBoardSceneOptions BOARD{20, 40, 200, LIGHT_POINT, 0, true};

void BM_BoardFrameOnOpenGl(benchmark::State& state)
{
    FakeSystem system;
    SPlugInDescriptor descriptor = *PlugInList()[0];
    auto* kernel = static_cast<Drawcore*>(CreateKernel(&system, &descriptor, CreateGlDirect3D));
    if (!kernel || kernel->Init() != 1 || kernel->SetDisplayMode(800, 600, 32, 0, 0, 0) != 1) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    {
        // The board of the argument's size, with as many boxes per cell as
        // the 20 x 20 one, and the same overlay.
        SBoardSceneOptions options = BOARD;
        options.cells = uint32_t(state.range(0));
        options.boxes = BOARD.boxes * options.cells * options.cells / (BOARD.cells * BOARD.cells);
        BoardScene scene(options);
        uint64_t frames = 0;
        for (auto _ : state) {
            kernel->BeginFrame();
            scene.Draw(*kernel, 800, 600);
            kernel->EndFrame();
            kernel->Present();
            ++frames;
        }
        state.counters["frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
        state.counters["triangles_per_frame"] = double(scene.TriangleCount());
        state.counters["draws_per_frame"] = double(scene.DrawCount());
        kernel->Shutdown();
    }
    kernel->Release();
    SetModuleMemory(nullptr);
}
// 9 x 9 is the size of the largest shipped level, which the game's scene
// benchmark draws.
BENCHMARK(BM_BoardFrameOnOpenGl)->Arg(20)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoardFrameKernelOnly(benchmark::State& state)
{
    KernelHarness fixture;
    Drawcore& kernel = fixture.KernelWithDevice();
    fixture.recorder->keepText = false;
    BoardScene scene(BOARD);
    auto frame = [&] {
        kernel.BeginFrame();
        scene.Draw(kernel, 640, 480);
        kernel.EndFrame();
        kernel.Present();
    };
    fixture.recorder->Clear();
    frame();
    double firstFrameCalls = double(fixture.recorder->callCount);
    fixture.recorder->Clear();
    frame();
    double secondFrameCalls = double(fixture.recorder->callCount);
    fixture.recorder->Clear();
    uint64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["device_calls_first_frame"] = firstFrameCalls;
    state.counters["device_calls_second_frame"] = secondFrameCalls;
    state.counters["device_calls_per_frame"] = double(fixture.recorder->callCount) / double(frames ? frames : 1);
}
BENCHMARK(BM_BoardFrameKernelOnly)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kv::render::testing

BENCHMARK_MAIN();
