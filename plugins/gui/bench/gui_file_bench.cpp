// GUI description files of n controls, each naming a tooltip of its own,
// loaded and released with the GUI system, for n = 1,000, 10,000 and
// 100,000: the cost per control stays the same. One file makes at most
// 65,536 controls, so n comes in files of at most 50,000.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugins/gui/tests/gui_fixture.h"

namespace {

using kv::gui::CGuiControl;

constexpr int PER_FILE = 50000;

// The tooltip box and the controls from first to first + count, each
// with its tooltip.
std::string File(int first, int count)
{
    std::string text = R"(<gui><tooltips><ToolTipBox><static Name="tipBox"/></ToolTipBox>)";
    for (int i = first; i < first + count; ++i)
        text += "<tooltip ID=\"tip" + std::to_string(i) + "\" Text=\"Tip\"/>";
    text += "</tooltips>";
    for (int i = first; i < first + count; ++i)
        text += "<static Name=\"c" + std::to_string(i) + "\" Left=\"1\" Top=\"2\" Width=\"3\" Height=\"4\" Tooltip=\"tip" +
                std::to_string(i) + "\"/>";
    return text + "</gui>";
}

uint32_t ControlCount(CGuiControl* control)
{
    uint32_t count = 1;
    for (CGuiControl* c = control->firstChild; c; c = c->nextSibling)
        count += ControlCount(c);
    return count;
}

// The tests' GUI system on its stand-in services, outside a test.
struct CBenchGui final : kv::gui::testing::GuiFixture {
    void TestBody() override {}
};

void BM_LoadAndReleaseNControls(benchmark::State& state)
{
    const int n = int(state.range(0));
    CBenchGui fixture;
    fixture.SetUp();
    std::vector<std::string> files;
    for (int first = 0; first < n; first += PER_FILE) {
        files.push_back("bench" + std::to_string(files.size()) + ".gui");
        fixture.system.fileSystem.AddText(files.back(), File(first, std::min(PER_FILE, n - first)));
    }
    const uint32_t before = ControlCount(fixture.Desktop());
    for (auto _ : state) {
        for (const std::string& file : files)
            fixture.gui->LoadFile(file.c_str());
        state.PauseTiming();
        // Every control and the one tooltip box each file makes.
        if (ControlCount(fixture.Desktop()) != before + uint32_t(n + files.size()))
            state.SkipWithError("a file did not build all its controls");
        state.ResumeTiming();
        fixture.ReleaseGui();
        state.PauseTiming();
        fixture.StartGui();
        state.ResumeTiming();
    }
    fixture.TearDown();
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    state.SetLabel("controls per second");
}
BENCHMARK(BM_LoadAndReleaseNControls)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
