// Frames of text gathered by one 2D batch: n texts of 2,000 glyphs each (as
// n static texts of a screen show them), gathered and flushed once a frame,
// for n from 1 to 256. The cost of a frame must grow in proportion to its
// glyphs: a vertex list that grew by a fixed step copied itself again every
// few glyphs, and one emptied by every flush grew again from nothing in the
// next frame. The batch has no kernel, so that the figures are its own: a
// kernel's upload is measured by render_frame_bench and scene_bench.

#include <benchmark/benchmark.h>

#include <string>

#include "core/memory.h"
#include "core/module_memory.h"
#include "engine/draw2d/batch2d.h"
#include "engine/draw2d/font.h"
#include "platform/font/fake/fake_font.h"

namespace {

constexpr int GLYPHS_PER_TEXT = 2000;

void BM_FrameOfNTextsOf2000Glyphs(benchmark::State& state)
{
    const int texts = int(state.range(0));
    kv::SetModuleMemory(&kv::core::StaticMemory());
    kv::font::CFakeFontSystem fonts{10, 16};
    auto* font = new kv::CFont(&fonts);
    auto* batch = new kv::CBatch2D(nullptr, SScreenRect{0, 0, 1280, 1024}, nullptr);
    if (font->Build("Verdana", 8, 0) != 1)
        state.SkipWithError("no font");
    std::string text;
    for (int i = 0; i < GLYPHS_PER_TEXT; ++i)
        text += char('a' + i % 26);
    kv::STextParams params{};
    params.topColor = params.bottomColor = 0xFFFFFFFFu;
    // A clip with room for every glyph of every text: none is cut away.
    params.options = kv::TEXT_CLIP;
    params.clipWidth = params.clipHeight = 1.0e7f;
    uint32_t gathered = 0;
    for (auto _ : state) {
        for (int i = 0; i < texts; ++i) {
            params.y = i * 16;
            font->DrawText(text.c_str(), params, *batch);
        }
        gathered = batch->GetVertexCount();
        batch->Flush(0);
    }
    if (gathered != uint32_t(6 * GLYPHS_PER_TEXT * texts))
        state.SkipWithError("a glyph was not gathered");
    batch->Release();
    font->Release();
    state.SetItemsProcessed(int64_t(state.iterations()) * texts * GLYPHS_PER_TEXT);
    state.counters["glyphs"] = double(texts * GLYPHS_PER_TEXT);
    state.SetLabel("glyphs per second");
}
BENCHMARK(BM_FrameOfNTextsOf2000Glyphs)->RangeMultiplier(2)->Range(1, 256)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
