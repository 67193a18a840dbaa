// n children added to one scene object, as an object file of n siblings
// places them, for n = 1,000, 10,000 and 100,000: the cost per child stays
// the same.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/memory.h"
#include "engine/scene/scene_object.h"

namespace {

void BM_AddNChildren(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    std::vector<kv::CSceneObject*> children(n);
    // The objects come from the core's memory manager, and all go back to it.
    const int32_t blocks = kv::core::StaticMemory().GetLiveBlocks();
    for (auto _ : state) {
        state.PauseTiming();
        for (kv::CSceneObject*& child : children)
            child = new kv::CSceneObject(nullptr);
        auto* parent = new kv::CSceneObject(nullptr);
        state.ResumeTiming();
        for (kv::CSceneObject* child : children)
            parent->AddChild(child);
        state.PauseTiming();
        if (parent->GetChildCount() != n)
            state.SkipWithError("a child was refused");
        for (kv::CSceneObject* child : children)
            child->Release();
        parent->Release();
        state.ResumeTiming();
    }
    if (kv::core::StaticMemory().GetLiveBlocks() != blocks)
        state.SkipWithError("objects were left behind");
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    state.SetLabel("children per second");
}
BENCHMARK(BM_AddNChildren)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
