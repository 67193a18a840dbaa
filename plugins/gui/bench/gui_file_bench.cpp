// GUI description files loaded and released with the GUI system, at sizes
// that double, so that a cost growing faster than the file shows:
// - n controls, each naming a tooltip of its own, for n = 1,000, 10,000 and
//   100,000 (one file makes at most 65,536 controls, so n comes in files of
//   at most 50,000);
// - n top-level elements of one control each, up to the control budget;
// - n templates, the first of them copied by n controls;
// - n image entries, loaded, then released, with the links between entries
//   the release follows per entry.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kv/GuiImage.h"
#include "plugins/gui/gui_resources.h"
#include "plugins/gui/tests/gui_fixture.h"

namespace {

using kv::gui::CGuiControl;

constexpr int PER_FILE = 50000;

// The tooltip box and the controls from first to first + count, each
// with its tooltip.
std::string TooltipFile(int first, int count)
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

// count top-level elements, each holding one control.
std::string RootsFile(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<gui><static Name=\"c" + std::to_string(i) + "\" Width=\"3\" Height=\"4\"/></gui>";
    return text;
}

// count templates, then count controls copying the first of them, which
// the most templates were made after.
std::string TemplatesFile(int count)
{
    std::string text = "<gui><classes>";
    for (int i = 0; i < count; ++i)
        text += "<static Name=\"t" + std::to_string(i) + "\" Width=\"3\" Height=\"4\"/>";
    text += "</classes>";
    for (int i = 0; i < count; ++i)
        text += "<static Class=\"t0\"/>";
    return text + "</gui>";
}

// count image entries over one texture.
std::string ImagesFile(int count)
{
    std::string text = "<gui><resources>";
    for (int i = 0; i < count; ++i)
        text += "<texture Name=\"img" + std::to_string(i) + "\" Src=\"a.png\"/>";
    return text + "</resources></gui>";
}

uint32_t ControlCount(CGuiControl* control)
{
    uint32_t count = 1;
    for (CGuiControl* c = control->firstChild; c; c = c->nextSibling)
        count += ControlCount(c);
    return count;
}

uint32_t ImageCount(kv::gui::CGuiSystem* gui)
{
    uint32_t count = 0;
    for (const SGuiImage* image = gui->Images(); image; image = FollowImageLink(image->next))
        ++count;
    return count;
}

// The tests' GUI system on its stand-in services, outside a test.
struct CBenchGui final : kv::gui::testing::GuiFixture {
    void TestBody() override {}
};

// Loads the files each iteration, checks that they built what they should
// (added controls, image entries) and releases the GUI system; with
// timeRelease the release is measured, else the loading. Returns the links
// between image entries the releases followed.
uint64_t LoadAndRelease(benchmark::State& state, const std::vector<std::string>& texts, uint32_t controlsAdded,
                    uint32_t images, bool timeRelease)
{
    CBenchGui fixture;
    fixture.SetUp();
    std::vector<std::string> files;
    uint64_t releaseLinks = 0;
    for (const std::string& text : texts) {
        files.push_back("bench" + std::to_string(files.size()) + ".gui");
        fixture.system.fileSystem.AddText(files.back(), text);
    }
    for (auto _ : state) {
        if (timeRelease)
            state.PauseTiming();
        fixture.textures.Add("a.png", 4, 4);
        const uint32_t before = ControlCount(fixture.Desktop());
        for (const std::string& file : files)
            fixture.gui->LoadFile(file.c_str());
        if (!timeRelease)
            state.PauseTiming();
        if (ControlCount(fixture.Desktop()) != before + controlsAdded || ImageCount(fixture.gui) != images)
            state.SkipWithError("a file did not build all it holds");
        const uint64_t links = kv::gui::ImageLinksFollowed();
        state.ResumeTiming();
        fixture.ReleaseGui();
        state.PauseTiming();
        releaseLinks += kv::gui::ImageLinksFollowed() - links;
        fixture.StartGui();
        state.ResumeTiming();
    }
    fixture.TearDown();
    return releaseLinks;
}

void BM_LoadAndReleaseNControls(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<std::string> texts;
    for (int first = 0; first < n; first += PER_FILE)
        texts.push_back(TooltipFile(first, std::min(PER_FILE, n - first)));
    // Every control and the one tooltip box each file makes.
    LoadAndRelease(state, texts, uint32_t(n + int(texts.size())), 0, false);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    state.SetLabel("controls per second");
}
BENCHMARK(BM_LoadAndReleaseNControls)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadAndReleaseNRootElements(benchmark::State& state)
{
    const int n = int(state.range(0));
    LoadAndRelease(state, {RootsFile(n)}, uint32_t(n), 0, false);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_LoadAndReleaseNRootElements)
    ->Arg(4096)->Arg(8192)->Arg(16384)->Arg(32768)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_LoadAndReleaseNTemplatesOneCopiedNTimes(benchmark::State& state)
{
    const int n = int(state.range(0));
    LoadAndRelease(state, {TemplatesFile(n)}, uint32_t(n), 0, false);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_LoadAndReleaseNTemplatesOneCopiedNTimes)
    ->Arg(4096)->Arg(8192)->Arg(16384)->Arg(32768)->Unit(benchmark::kMillisecond);

void BM_LoadNImageEntries(benchmark::State& state)
{
    const int n = int(state.range(0));
    LoadAndRelease(state, {ImagesFile(n)}, 0, uint32_t(n), false);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_LoadNImageEntries)->Arg(8192)->Arg(16384)->Arg(32768)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_ReleaseNImageEntries(benchmark::State& state)
{
    const int n = int(state.range(0));
    const uint64_t links = LoadAndRelease(state, {ImagesFile(n)}, 0, uint32_t(n), true);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    // An entry leaves the list by its own links: at most 2 each, whatever n.
    state.counters["links_per_entry"] = double(links) / double(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ReleaseNImageEntries)->Arg(8192)->Arg(16384)->Arg(32768)->Arg(65536)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
