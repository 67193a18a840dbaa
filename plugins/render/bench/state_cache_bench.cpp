// A frame of 500 state changes, 400 of which repeat the current state: how
// many calls reach the device, and what the kernel costs per frame.

#include <benchmark/benchmark.h>

#include "plugins/render/tests/kernel_fixture.h"

namespace kv::render::testing {
namespace {

using namespace gfx9;

// One frame: 100 setter calls that each change a state (five states flipped
// back and forth 20 times), then 400 that set what the device already has.
void Frame(Drawcore& d)
{
    for (uint32_t i = 0; i < 20; ++i) {
        bool away = (i & 1) == 0;
        d.SetCullMode(away ? 1 : 3);
        d.SetAmbient(away ? 0xFF202020 : 0);
        d.SetTextureFactor(away ? 0x80FFFFFF : 0xFFFFFFFF);
        d.SetResultArg((i / 2) % KERNEL_TEXTURE_STAGES, away ? 7 : 1);
        d.SetFillMode(away ? 2 : 3);
    }
    for (uint32_t i = 0; i < 80; ++i) {
        uint32_t stage = i % KERNEL_TEXTURE_STAGES;
        d.SetShading(2);
        d.SetColorOp(stage, 1, 1, 2, 1);
        d.SetFilter(stage, 1, 1, 0);
        d.SetDepth(1, 1, 4);
        d.SetBlend(2, 1);
    }
}

void BM_StateChangeFrame(benchmark::State& state)
{
    KernelHarness fixture;
    Drawcore& drawcore = fixture.KernelWithDevice();
    fixture.recorder->keepText = false;
    uint64_t frames = 0;
    for (auto _ : state) {
        Frame(drawcore);
        ++frames;
    }
    state.counters["device_calls_per_frame"] =
        benchmark::Counter(double(fixture.recorder->callCount) / double(frames ? frames : 1));
    state.counters["setter_calls_per_frame"] = 500;
}
BENCHMARK(BM_StateChangeFrame);

} // namespace
} // namespace kv::render::testing

BENCHMARK_MAIN();
