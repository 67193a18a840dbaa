// Tearing down a screen of many sibling widgets, and a screen of many
// controls attached to the desktop and detached again: the cost per widget
// stays the same from a hundred widgets to forty thousand.

#include <benchmark/benchmark.h>

#include "core/memory.h"
#include "game/widgets/screen_widget.h"
#include "game/widgets/widget.h"
#include "game/widgets/widget_desktop.h"
#include "kv/ScreenRect.h"
#include "kv/Types.h"

namespace {

void BM_TearDownSiblings(benchmark::State& state)
{
    const auto count = uint32_t(state.range(0));
    // The widgets' storage comes from the core's memory manager.
    kv::core::StaticMemory();
    for (auto _ : state) {
        state.PauseTiming();
        auto* parent = new kv::CWidget(kv::FourCC("scrn"));
        for (uint32_t i = 0; i < count; ++i)
            (new kv::CWidget(kv::FourCC("stat")))->SetParent(parent);
        state.ResumeTiming();
        parent->Destroy(1);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_TearDownSiblings)->Arg(100)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_AttachAndDetachScreen(benchmark::State& state)
{
    const auto count = uint32_t(state.range(0));
    kv::core::StaticMemory();
    const SScreenRect rect{0, 0, 800, 600};
    auto* desktop = new kv::CWidgetDesktop(&rect, nullptr, nullptr, nullptr);
    auto* screen = new kv::CScreenWidget();
    for (uint32_t i = 0; i < count; ++i)
        (new kv::CWidget(kv::FourCC("stat")))->SetParent(screen);
    for (auto _ : state) {
        screen->Attach(desktop);
        screen->Detach(desktop);
    }
    screen->Destroy(1);
    desktop->Destroy(1);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_AttachAndDetachScreen)->Arg(100)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
