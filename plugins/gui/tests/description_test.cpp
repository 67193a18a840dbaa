// Description files: the fixture that uses every section builds its tree,
// templates copy, names count, and damaged or hostile files build nothing
// half and crash nothing.

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/testing/mutation_sweep.h"
#include "engine/draw2d/font.h"
#include "plugins/gui/gui_description.h"
#include "plugins/gui/gui_file_build.h"
#include "plugins/gui/gui_resources.h"
#include "plugins/gui/gui_static.h"
#include "plugins/gui/tests/gui_fixture.h"
#include "plugins/gui/tests/string_comparisons.h"
#include "platform/font/fake/fake_font.h"

namespace kv::gui::testing {
namespace {

std::string Fixture(const char* name)
{
    std::ifstream file(std::string(KV_GUI_FIXTURE_DIR "/") + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

CGuiControl* Child(CGuiControl* parent, const char* name)
{
    for (CGuiControl* c = parent->firstChild; c; c = c->nextSibling)
        if (c->name && std::string(c->name) == name)
            return c;
    return nullptr;
}

uint32_t ControlCount(CGuiControl* control)
{
    uint32_t count = 1;
    for (CGuiControl* c = control->firstChild; c; c = c->nextSibling)
        count += ControlCount(c);
    return count;
}

// Controls nested one deeper than a file may make them.
std::string OneDeeperThanTheLimit()
{
    std::string text;
    for (int i = 0; i <= MAX_CONTROL_DEPTH; ++i)
        text += "<static>";
    for (int i = 0; i <= MAX_CONTROL_DEPTH; ++i)
        text += "</static>";
    return text;
}

struct DescriptionTest : GuiFixture {
    bool Logged(const std::string& line) const
    {
        return std::find(system.log.begin(), system.log.end(), line) != system.log.end();
    }
    int32_t Load(const std::string& text)
    {
        system.fileSystem.AddText("test.gui", text);
        return gui->LoadFile("test.gui");
    }
};

TEST_F(DescriptionTest, TheFixtureBuildsItsTreeTemplatesTooltipsAndResources)
{
    textures.Add("panel.png", 32, 64);
    EXPECT_EQ(Load(Fixture("every_section.xml")), 0);
    const struct {
        const char* path[2];
        int32_t left, top, width, height;
        const char* text;
    } expected[] = {
        {{"tipBox", nullptr}, 0, 0, 100, 18, nullptr},
        {{"title", nullptr}, 10, 20, 300, 40, "Hello"},
        {{"static1", nullptr}, 5, 70, 120, 20, "Label"},
        {{"static1", "tplIcon"}, 2, 3, 16, 16, nullptr},
        {{"second", nullptr}, 0, 100, 120, 20, "Other"},
        {{"second", "tplIcon"}, 2, 3, 16, 16, nullptr},
        {{"static2", nullptr}, 0, 200, 800, 10, nullptr},
        {{"static2", "static3"}, 4, 0, 800, 5, nullptr},
    };
    for (const auto& e : expected) {
        CGuiControl* control = Child(Desktop(), e.path[0]);
        if (control && e.path[1])
            control = Child(control, e.path[1]);
        ASSERT_NE(control, nullptr) << e.path[0] << " " << (e.path[1] ? e.path[1] : "");
        EXPECT_EQ(control->classCode, FourCC("stat")) << e.path[0];
        EXPECT_EQ(control->left, e.left) << e.path[0];
        EXPECT_EQ(control->top, e.top) << e.path[0];
        EXPECT_EQ(control->width, e.width) << e.path[0];
        EXPECT_EQ(control->height, e.height) << e.path[0];
        const char* text = static_cast<CGuiStatic*>(control)->text;
        if (e.text)
            EXPECT_STREQ(text, e.text) << e.path[0];
        else
            EXPECT_EQ(text, nullptr) << e.path[0];
    }
    // The desktop holds exactly these, the unknown element none.
    EXPECT_EQ(ControlCount(Desktop()), 1u + 8u);
    EXPECT_EQ(static_cast<CGuiStatic*>(Child(Desktop(), "static1"))->textColor, 0xFF00FF00u);
    EXPECT_TRUE(Logged("GUI: Element \"button\" names no control class and is skipped"));
    EXPECT_TRUE(Logged("Process instruction could not be executed, script engine was not loaded."));

    // Tooltips: the box from the file, hidden; the first text of an id stays.
    CGuiControl* title = Child(Desktop(), "title");
    EXPECT_EQ(gui->TooltipBox(), Child(Desktop(), "tipBox"));
    EXPECT_FALSE(gui->TooltipBox()->flags & GUI_VISIBLE);
    EXPECT_EQ(gui->TooltipDelay(), 250u);
    ASSERT_NE(title->tooltip, nullptr);
    EXPECT_STREQ(title->tooltip->text, "The title");

    // Resources.
    SFontCache* font = FindFont("fntTitle", false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(static_cast<CGuiStatic*>(title)->font.Get(), font->font.Get());
    SGuiImage* panel = FindImage("imgPanel", false, GUI_IMAGE_PLAIN);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->frameHeight, 32);

    // Loading again adds the controls again, the names counting on.
    EXPECT_EQ(Load(Fixture("every_section.xml")), 0);
    EXPECT_NE(Child(Desktop(), "static4"), nullptr);
}

TEST_F(DescriptionTest, MissingNullAndDamagedFilesBuildNothing)
{
    EXPECT_EQ(gui->LoadFile(nullptr), 2);
    EXPECT_EQ(gui->LoadFile("nowhere.gui"), 0);
    const std::string fixture = Fixture("every_section.xml");
    // Every cut of the file: nothing crashes, and what does not parse builds nothing.
    for (size_t length = 0; length < fixture.size(); length += 5) {
        const uint32_t before = ControlCount(Desktop());
        EXPECT_EQ(Load(fixture.substr(0, length)), 0);
        if (ControlCount(Desktop()) != before) {
            // Only a document that parsed adds anything: its closing tags are there.
            EXPECT_NE(fixture.substr(0, length).find("</gui>"), std::string::npos) << length;
        }
    }
}

TEST_F(DescriptionTest, HostileFilesAreLoggedAndCrashNothing)
{
    std::string deep = "<gui>";
    for (int i = 0; i < MAX_CONTROL_DEPTH + 5; ++i)
        deep += "<static>";
    for (int i = 0; i < MAX_CONTROL_DEPTH + 5; ++i)
        deep += "</static>";
    deep += "</gui>";
    // Each template copies the one before it twice: 20 lines, 2^21 controls.
    std::string doubling = R"(<gui><classes><static Name="t0"/>)";
    for (int i = 1; i <= 20; ++i)
        doubling += "<static Name=\"t" + std::to_string(i) + "\"><static Class=\"t" + std::to_string(i - 1) +
                    "\"/><static Class=\"t" + std::to_string(i - 1) + "\"/></static>";
    doubling += R"(</classes><static Class="t20"/></gui>)";
    // Each template holds a copy of the one before it: a chain as deep as
    // it is long, though no element of the file nests deeper than four.
    std::string chain = R"(<gui><classes><static Name="c0"/>)";
    for (int i = 1; i <= MAX_CONTROL_DEPTH + 5; ++i)
        chain += "<static Name=\"c" + std::to_string(i) + "\"><static Class=\"c" + std::to_string(i - 1) +
                 "\"/></static>";
    chain += "</classes><static Class=\"c" + std::to_string(MAX_CONTROL_DEPTH + 5) + "\"/></gui>";
    const struct {
        const char* name;
        std::string text;
        uint32_t controlsAdded;
        const char* logLine;
    } cases[] = {
        {"too deep", deep, 0, "GUI: \"test.gui\" nests its elements deeper than the limit; nothing is built"},
        {"templates that double", doubling, 0, "GUI: \"test.gui\" would make more than 65536 controls; nothing is built"},
        {"templates copied deeper than the limit", chain, 0,
         "GUI: \"test.gui\" nests its elements deeper than the limit; nothing is built"},
        {"template used inside itself",
         R"(<gui><classes><static Name="loop"><static Class="loop"/></static></classes><static Class="loop"/></gui>)",
         2, "GUI: \"loop\" cannot be copied into itself"},
        {"missing template", R"(<gui><static Class="nothing"/></gui>)", 1,
         "GUI: No template \"nothing\" of class \"static\"; a plain control is made"},
        {"huge sizes", R"(<gui><static Name="huge" Width="2147483647" Left="-2147483647"/></gui>)", 1,
         "GUI: \"huge\" has a size or position beyond 1048576; it is limited"},
        {"unknown sections", R"(<gui><scripts/><static Name="after"/></gui>)", 1,
         "GUI: Element \"scripts\" names no control class and is skipped"},
        {"missing attributes", R"(<gui><tooltips><tooltip Text="no id"/></tooltips></gui>)", 1,
         "GUI: A tooltip without \"ID\" is skipped"},
    };
    for (const auto& c : cases) {
        system.log.clear();
        const uint32_t before = ControlCount(Desktop());
        EXPECT_EQ(Load(c.text), 0) << c.name;
        EXPECT_EQ(ControlCount(Desktop()) - before, c.controlsAdded) << c.name;
        EXPECT_TRUE(Logged(c.logLine)) << c.name << ": " << (system.log.empty() ? "" : system.log.back());
    }
    CGuiControl* huge = Child(Desktop(), "huge");
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->width, MAX_EXTENT);
    EXPECT_EQ(huge->left, -MAX_EXTENT);
}

TEST_F(DescriptionTest, DamagedFilesStayWithinTheSweepsCeilingsAndLeaveNothingBehind)
{
    // Each input is loaded into a GUI system of its own, which gives back
    // everything it took when it is released: the controls, templates,
    // tooltips, fonts and images the file made.
    const std::string fixture = Fixture("every_section.xml");
    kv::test::SMutationSweep sweep;
    sweep.memory = &system.memory;
    const kv::test::SSweepReport report = kv::test::RunMutationSweep(
        std::vector<uint8_t>(fixture.begin(), fixture.end()), sweep, [&](const std::vector<uint8_t>& bytes) {
            textures.Add("panel.png", 32, 64);
            const uint32_t before = ControlCount(Desktop());
            Load(std::string(bytes.begin(), bytes.end()));
            const bool built = ControlCount(Desktop()) != before;
            ReleaseGui();
            StartGui();
            return built;
        });
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_GT(report.accepted, 0u);
    EXPECT_LT(report.accepted, report.inputs);
}

uint32_t TemplateCount()
{
    uint32_t count = 0;
    for (SGuiTemplate* item = ClassTable()[0].templates; item; item = item->next)
        ++count;
    return count;
}

TEST_F(DescriptionTest, TheControlBudgetCountsEveryCopyAndARefusedFileMakesNothing)
{
    // The tooltip box the section makes, one template of 4096 controls, 14
    // copies of it and the plain controls: 4095 of them make exactly the
    // budget, one more passes it.
    const auto file = [](int plain) {
        std::string text = R"(<gui><resources><font Name="fntBudget" Size="30"/></resources>)"
                           R"(<tooltips><tooltip ID="budget" Text="tip"/></tooltips><classes><static Name="block">)";
        for (int i = 1; i < 4096; ++i)
            text += "<static/>";
        text += "</static></classes>";
        for (int i = 0; i < 14; ++i)
            text += R"(<static Class="block"/>)";
        for (int i = 0; i < plain; ++i)
            text += "<static/>";
        return text + "</gui>";
    };
    const uint32_t templates = TemplateCount();
    const uint32_t controls = ControlCount(Desktop());
    // An unknown font name finds the newest entry, never one of that name.
    const auto fontMade = [] {
        SFontCache* entry = FindFont("fntBudget", false);
        return entry && entry->name && std::string(entry->name) == "fntBudget";
    };
    system.log.clear();
    EXPECT_EQ(Load(file(4096)), 0);
    EXPECT_EQ(system.log, std::vector<std::string>{"GUI: \"test.gui\" would make more than 65536 controls; nothing is built"});
    EXPECT_EQ(ControlCount(Desktop()), controls);
    EXPECT_EQ(TemplateCount(), templates);
    EXPECT_FALSE(fontMade());
    EXPECT_EQ(gui->FindTooltip("budget"), nullptr);

    system.log.clear();
    EXPECT_EQ(Load(file(4095)), 0);
    EXPECT_EQ(system.log, std::vector<std::string>{"GUI: No template \"ToolTipBox\" of class \"static\"; a plain control is made"});
    EXPECT_EQ(ControlCount(Desktop()), controls + 65536u - 4096u) << "all but the template itself";
    EXPECT_EQ(TemplateCount(), templates + 1);
    EXPECT_TRUE(fontMade());
    EXPECT_NE(gui->FindTooltip("budget"), nullptr);
}

// A tooltips section without a box makes the default box, which draws the
// first automatic name; unnamed templates after it are known by the names
// drawn after that one. Each of the templates holds copies of the one
// before it, and a control after them copies the last.
std::string TemplatesUnderDrawnNames(int templates, int copies)
{
    int32_t counter = ClassTable()[0].counter + 1; // the default box
    std::string text = R"(<gui><tooltips/><classes><static/>)";
    std::string previous = "static" + std::to_string(++counter);
    for (int i = 1; i <= templates; ++i) {
        const std::string name = "static" + std::to_string(++counter);
        text += "<static>";
        for (int c = 0; c < copies; ++c, ++counter)
            text += "<static Class=\"" + previous + "\"/>";
        text += "</static>";
        previous = name;
    }
    return text + "</classes><static Class=\"" + previous + "\"/></gui>";
}

// count image entries without a texture, each named first on, then a
// control.
std::string Images(int count, int first = 0)
{
    std::string text = "<gui><resources>";
    for (int i = first; i < first + count; ++i)
        text += "<texture Name=\"img" + std::to_string(i) + "\"/>";
    return text + "</resources><static Name=\"after\"/></gui>";
}

// The fonts of the file: count of them, each of its own size from first on.
std::string Fonts(int count, int first)
{
    std::string text = "<gui><resources>";
    for (int i = 0; i < count; ++i)
        text += "<font Name=\"f" + std::to_string(i) + "\" Size=\"" + std::to_string(first + i) + "\"/>";
    return text + "</resources><static Name=\"after\"/></gui>";
}

size_t FontBuilds(CGuiSystem* gui)
{
    return static_cast<font::CFakeFontSystem*>(gui->Fonts())->Requests().size();
}

TEST_F(DescriptionTest, BudgetsCountWhatTheBuilderMakesAndARefusedFileMakesNothing)
{
    // The fixture's fonts at 40 pixels and more are textures of 1024 x 1024.
    constexpr uint64_t largeFont = 1024u * 1024u * 2u;
    const struct {
        const char* name;
        std::string text;
        const char* logLine;   // null: the file is kept
        size_t mostFontBuilds; // while it is loaded
    } cases[] = {
        {"templates that double under the names the builder draws", TemplatesUnderDrawnNames(16, 2),
         "GUI: \"test.gui\" would make more than 65536 controls; nothing is built", 0},
        {"a chain of 101 under the names the builder draws", TemplatesUnderDrawnNames(101, 1),
         "GUI: \"test.gui\" nests its elements deeper than the limit; nothing is built", 0},
        {"100 large fonts", Fonts(100, 150),
         "GUI: \"test.gui\" would build more than 67108864 bytes of fonts; nothing is built",
         size_t(MAX_FILE_FONT_BYTES / largeFont + 1)},
        {"20 heights above the limit", Fonts(20, 300), nullptr, 1},
        {"one image entry more than the budget", Images(int(MAX_FILE_IMAGES) + 1),
         "GUI: \"test.gui\" would make more than 65536 image entries; nothing is built", 0},
        {"the budget's image entries, one of them named again",
         Images(int(MAX_FILE_IMAGES)).insert(std::string("<gui><resources>").size(), "<texture Name=\"img9\"/>"),
         nullptr, 0},
    };
    for (const auto& c : cases) {
        ReleaseGui();
        StartGui();
        const uint32_t used = system.memory.GetUsedMemory();
        const size_t builds = FontBuilds(gui);
        system.log.clear();
        EXPECT_EQ(Load(c.text), 0) << c.name;
        EXPECT_LE(FontBuilds(gui) - builds, c.mostFontBuilds) << c.name;
        if (!c.logLine) {
            EXPECT_NE(Child(Desktop(), "after"), nullptr) << c.name;
            continue;
        }
        EXPECT_EQ(system.log, std::vector<std::string>{c.logLine}) << c.name;
        EXPECT_EQ(ControlCount(Desktop()), 1u) << c.name;
        EXPECT_EQ(TemplateCount(), 0u) << c.name;
        EXPECT_EQ(ClassTable()[0].counter, 0) << c.name << ": no automatic name is used up";
        EXPECT_EQ(gui->TooltipBox(), nullptr) << c.name;
        EXPECT_STREQ(FindFont(nullptr, false)->name, "fntDefault") << c.name;
        EXPECT_EQ(gui->Images(), nullptr) << c.name;
        EXPECT_EQ(system.memory.GetUsedMemory(), used) << c.name;
    }
    // The twenty sizes share the one font they are all built as.
    CFont* font = gui->GetFont("f0");
    ASSERT_NE(font, nullptr);
    for (int i = 1; i < 20; ++i)
        EXPECT_EQ(FindFont(("f" + std::to_string(i)).c_str(), false)->font.Get(), font) << i;
    font->Release();
}

TEST_F(DescriptionTest, AFileOfManyFontsFindsEachEntryByItsNameWithoutAWalkOfTheList)
{
    // n fonts of one size, then n controls each naming its own. Were each
    // name looked for along the list of the entries read so far, at its
    // definition and again for its control, a file twice as long would
    // compare names four times as often.
    const auto file = [](int count) {
        std::string text = "<gui><resources>";
        for (int i = 0; i < count; ++i)
            text += "<font Name=\"f" + std::to_string(i) + "\" Size=\"12\"/>";
        text += "</resources>";
        for (int i = 0; i < count; ++i)
            text += "<static Name=\"c" + std::to_string(i) + "\" Font=\"f" + std::to_string(i) + "\"/>";
        return text + "</gui>";
    };
    const int counts[] = {2000, 4000};
    uint64_t comparisons[2] = {};
    for (int run = 0; run < 2; ++run) {
        const size_t builds = FontBuilds(gui);
        const uint64_t before = StringComparisons();
        EXPECT_EQ(Load(file(counts[run])), 0);
        comparisons[run] = StringComparisons() - before;
        EXPECT_EQ(FontBuilds(gui) - builds, 1u) << "the entries share one font";
        // The last control holds the last font.
        const auto* last = static_cast<const CGuiStatic*>(Desktop()->lastChild);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->font.Get(), FindFont(("f" + std::to_string(counts[run] - 1)).c_str(), false)->font.Get());
        ReleaseGui();
        StartGui();
    }
    EXPECT_LT(comparisons[1], 3 * comparisons[0]) << comparisons[0] << " comparisons, then " << comparisons[1];
}

// A desktop child outside any file that counts the layouts that reach it:
// each layout of the desktop sizes every child of it once.
class CLayoutProbe final : public CGuiControl {
public:
    int32_t layouts = 0;
    void SetSize(int32_t newWidth, int32_t newHeight) override
    {
        ++layouts;
        CGuiControl::SetSize(newWidth, newHeight);
    }
};

TEST_F(DescriptionTest, AFileLaysOutTheDesktopOnceHoweverManyOfItsLevelsMadeChildrenOfIt)
{
    // Were the desktop, which holds every earlier control, laid out at the
    // end of each level that made children of it, a file of twice as many
    // top-level elements would cost four times as much.
    const auto repeated = [](int count, const std::string& part) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += part;
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        uint32_t controlsAdded;
        int32_t layouts;
    } cases[] = {
        {"4000 top-level elements", repeated(4000, R"(<gui><static Width="3" Height="4"/></gui>)"), 4000, 1},
        {"100 tooltip boxes, then controls",
         "<gui>" + repeated(100, R"(<tooltips><ToolTipBox><static/></ToolTipBox></tooltips>)") +
             "<static/><static/></gui>",
         102, 1},
        {"a box of the default kind and templates", R"(<gui><tooltips/><classes><static/></classes></gui>)", 1, 0},
        {"resources only", R"(<gui><resources><font Name="fntOnly" Size="9"/></resources></gui>)", 0, 0},
    };
    for (const auto& c : cases) {
        auto* probe = new CLayoutProbe;
        probe->Create(Desktop(), "probe", GUI_VISIBLE);
        probe->anchors = ANCHOR_LEFT | ANCHOR_TOP;
        probe->SetPosition(100, 0);
        // A width the desktop's layout gives: to its right edge.
        probe->width = -1;
        probe->layouts = 0;
        const uint32_t before = ControlCount(Desktop());
        EXPECT_EQ(Load(c.text), 0) << c.name;
        EXPECT_EQ(ControlCount(Desktop()) - before, c.controlsAdded) << c.name;
        EXPECT_EQ(probe->layouts, c.layouts) << c.name;
        EXPECT_EQ(probe->width, c.layouts ? 700 : -1) << c.name;
        ReleaseGui();
        StartGui();
    }
}

TEST_F(DescriptionTest, TemplatesAreFoundByNameWithoutAWalkAndTheNewestOfANameIsCopied)
{
    // Two templates of one name, then n others, then n controls copying
    // the name: were each template looked for along the list, newest
    // first, a file twice as long would compare names four times as often.
    const auto file = [](int count) {
        std::string text = R"(<gui><classes><static Name="dup" Width="1"/><static Name="dup" Width="2"/>)";
        for (int i = 0; i < count; ++i)
            text += "<static Name=\"t" + std::to_string(i) + "\"/>";
        text += "</classes>";
        for (int i = 0; i < count; ++i)
            text += R"(<static Class="dup"/>)";
        return text + "</gui>";
    };
    const int counts[] = {2000, 4000};
    uint64_t comparisons[2] = {};
    for (int run = 0; run < 2; ++run) {
        const uint64_t before = StringComparisons();
        EXPECT_EQ(Load(file(counts[run])), 0);
        comparisons[run] = StringComparisons() - before;
        EXPECT_EQ(Desktop()->lastChild->width, 2) << "the newer of the two";
        ReleaseGui();
        StartGui();
    }
    EXPECT_LT(comparisons[1], 3 * comparisons[0]) << comparisons[0] << " comparisons, then " << comparisons[1];

    // A refused file takes its template of the name back; the newest one
    // before it is copied again.
    const std::string deep = OneDeeperThanTheLimit();
    const struct {
        const char* name;
        std::string text;
        int32_t width; // of the control copying "dup" after the file
    } steps[] = {
        {"two of the name",
         R"(<gui><classes><static Name="dup" Width="1"/><static Name="dup" Width="2"/></classes></gui>)", 2},
        {"a refused third", R"(<gui><classes><static Name="dup" Width="3"/></classes>)" + deep + "</gui>", 2},
        {"a kept third", R"(<gui><classes><static Name="dup" Width="4"/></classes></gui>)", 4},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(Load(step.text), 0) << step.name;
        EXPECT_EQ(Load(R"(<gui><static Class="dup"/></gui>)"), 0) << step.name;
        EXPECT_EQ(Desktop()->lastChild->width, step.width) << step.name;
    }
}

TEST_F(DescriptionTest, ImageEntriesAreFoundByNameAndReleasedWithoutAWalkOfTheList)
{
    // n image entries, each then shown by name: were each name looked for
    // along the list, and each entry taken out of the list by a walk to the
    // entry before it, twice the entries would cost four times as much.
    const auto file = [](int count) {
        std::string text = "<gui><resources>";
        for (int i = 0; i < count; ++i)
            text += "<texture Name=\"img" + std::to_string(i) + "\" Src=\"a.png\"/>";
        return text + "</resources></gui>";
    };
    const int counts[] = {2000, 4000};
    uint64_t comparisons[2] = {};
    for (int run = 0; run < 2; ++run) {
        textures.Add("a.png", 4, 4);
        const uint64_t before = StringComparisons();
        EXPECT_EQ(Load(file(counts[run])), 0);
        for (int i = 0; i < counts[run]; ++i) {
            SGuiImage* image = gui->GetImage(("img" + std::to_string(i)).c_str());
            ASSERT_NE(image, nullptr) << i;
            image->texture->Release();
        }
        comparisons[run] = StringComparisons() - before;
        const uint64_t links = ImageLinksFollowed();
        ReleaseGui();
        EXPECT_LE(ImageLinksFollowed() - links, 2u * uint64_t(counts[run])) << counts[run] << " entries released";
        StartGui();
    }
    EXPECT_LT(comparisons[1], 3 * comparisons[0]) << comparisons[0] << " comparisons, then " << comparisons[1];
}

// What the GUI system holds that a description file can make or change,
// as text: the tree, the templates, the tooltips, the fonts and the images.
std::string Holdings(CGuiSystem* gui)
{
    std::ostringstream text;
    const auto tree = [&](const auto& self, const CGuiControl* control, int depth) -> void {
        text << std::string(size_t(depth), ' ') << (control->name ? control->name : "?") << "\n";
        for (const CGuiControl* c = control->firstChild; c; c = c->nextSibling)
            self(self, c, depth + 1);
    };
    tree(tree, gui->Desktop(), 0);
    for (const SGuiClassEntry* entry = ClassTable(); entry->name; ++entry) {
        text << "class " << entry->name << " counter " << entry->counter << "\n";
        for (const SGuiTemplate* item = entry->templates; item; item = item->next)
            tree(tree, item->control, 1);
    }
    text << "box " << (gui->TooltipBox() ? gui->TooltipBox()->name : "none") << " delays " << gui->TooltipDelay()
         << " " << gui->TooltipHideDelay() << "\n";
    for (const STooltip* tip = gui->Tooltips(); tip; tip = tip->next)
        text << "tooltip " << tip->id << " " << tip->text << " " << tip->useCount << "\n";
    for (const SFontCache* entry = gui->FontList(); entry; entry = entry->next)
        text << "font " << entry->name << " " << entry->font.Get() << " " << entry->style << " "
             << (entry->face ? entry->face : "") << " " << entry->size << "\n";
    for (const SGuiImage* image = gui->Images(); image; image = FollowImageLink(image->next)) {
        text << "image " << image->name << " " << image->texture << " " << image->mode << " " << image->partCount
             << " " << image->partWidth << " " << image->frameCount << " " << image->frameHeight << " "
             << image->users;
        if (image->mode == GUI_IMAGE_FRAME) {
            const auto* frame = static_cast<const SGuiFrameImage*>(image);
            text << " " << frame->topLeftX << " " << frame->topLeftY << " " << frame->tiled;
        }
        text << "\n";
    }
    return text.str();
}

TEST_F(DescriptionTest, ARefusedFilePutsBackWhatItChangedOfTheFilesBefore)
{
    textures.Add("panel.png", 32, 64);
    textures.Add("other.png", 16, 16);
    ASSERT_EQ(Load(R"(<gui>
  <resources>
    <texture Name="imgFrame" Mode="Frame" Src="panel.png" Frames="2" TopLeftOffset="1,2" LeftTiled="1"/>
    <texture Name="imgGone" Src="panel.png"/>
    <font Name="fntKept" Size="10"/>
  </resources>
  <classes><static Name="tpl"><static Name="inner"/></static></classes>
  <tooltips TooltipDelay="250"><ToolTipBox><static Name="box"/></ToolTipBox><tooltip ID="tip" Text="A tip"/></tooltips>
  <static Class="tpl" Name="copy"/><static Tooltip="tip"/>
</gui>)"),
              0);
    const std::string before = Holdings(gui);
    const uint32_t used = system.memory.GetUsedMemory();
    // Every kind of change a file makes to what earlier files left, then
    // each of the budgets passed.
    const std::string changes = R"(<gui><resources>
    <texture Name="imgFrame" Src="other.png" Frames="4" TopLeftOffset="5,6" LeftTiled="0"/>
    <texture Name="imgGone" Src="missing.png"/><texture Name="imgNew" Src="other.png"/>
    <font Name="fntKept" Size="20" Bold="true"/><font Name="fntNew" Size="11"/><font Name="fntKept" Size="30"/>)";
    std::string doubling = "<static Name=\"d0\"/>";
    for (int i = 1; i <= 20; ++i)
        doubling += "<static Name=\"d" + std::to_string(i) + "\"><static Class=\"d" + std::to_string(i - 1) +
                    "\"/><static Class=\"d" + std::to_string(i - 1) + "\"/></static>";
    const auto sections = [](const std::string& templates) {
        return R"(</resources>
  <classes><static Name="tpl"/><static/>)" + templates + R"(</classes>
  <tooltips TooltipDelay="900" TooltipHideDelay="1"><ToolTipBox><static Name="box2"/></ToolTipBox>
    <tooltip ID="tip" Text="again"/><tooltip ID="newTip" Text="new"/></tooltips>
  <static Class="tpl"/><static Name="plain" Tooltip="newTip"/>)";
    };
    const std::string deep = OneDeeperThanTheLimit();
    const struct {
        const char* name;
        std::string text;
        const char* logLine;
    } cases[] = {
        {"past the control budget", changes + sections(doubling) + "</gui>",
         "GUI: \"test.gui\" would make more than 65536 controls; nothing is built"},
        {"past the nesting limit", changes + sections("") + deep + "</gui>",
         "GUI: \"test.gui\" nests its elements deeper than the limit; nothing is built"},
        {"past the font budget", changes + Fonts(40, 100).substr(std::string("<gui><resources>").size()),
         "GUI: \"test.gui\" would build more than 67108864 bytes of fonts; nothing is built"},
    };
    for (const auto& c : cases) {
        system.log.clear();
        EXPECT_EQ(Load(c.text), 0) << c.name;
        EXPECT_EQ(system.log, std::vector<std::string>{c.logLine}) << c.name;
        EXPECT_EQ(Holdings(gui), before) << c.name;
        EXPECT_EQ(system.memory.GetUsedMemory(), used) << c.name;
    }
    // Without the budget passed the same changes are kept.
    EXPECT_EQ(Load(changes + sections("") + "</gui>"), 0);
    EXPECT_NE(Holdings(gui), before);
    EXPECT_EQ(gui->TooltipBox(), Child(Desktop(), "box2"));
    EXPECT_EQ(FindImage("imgGone", false, GUI_IMAGE_PLAIN), nullptr);
    EXPECT_EQ(FindFont("fntKept", false)->size, 30);
}

// Everything a description file can set, compared down the tree; the names
// of the two tops differ by design.
void ExpectSameControl(CGuiControl* a, CGuiControl* b, const std::string& where)
{
    ASSERT_NE(a, nullptr) << where;
    ASSERT_NE(b, nullptr) << where;
    EXPECT_EQ(a->classCode, b->classCode) << where;
    EXPECT_EQ(a->left, b->left) << where;
    EXPECT_EQ(a->top, b->top) << where;
    EXPECT_EQ(a->width, b->width) << where;
    EXPECT_EQ(a->height, b->height) << where;
    EXPECT_EQ(a->flags, b->flags) << where;
    EXPECT_EQ(a->autoSize, b->autoSize) << where;
    EXPECT_EQ(a->anchors, b->anchors) << where;
    EXPECT_EQ(a->color, b->color) << where;
    EXPECT_EQ(a->alpha, b->alpha) << where;
    EXPECT_EQ(a->tooltip, b->tooltip) << where;
    auto* sa = static_cast<CGuiStatic*>(a);
    auto* sb = static_cast<CGuiStatic*>(b);
    EXPECT_STREQ(sa->text, sb->text) << where;
    EXPECT_EQ(sa->alignment, sb->alignment) << where;
    EXPECT_EQ(sa->textColor, sb->textColor) << where;
    EXPECT_EQ(sa->selectedTextColor, sb->selectedTextColor) << where;
    EXPECT_EQ(sa->font.Get(), sb->font.Get()) << where;
    CGuiControl* ca = a->firstChild;
    CGuiControl* cb = b->firstChild;
    for (; ca && cb; ca = ca->nextSibling, cb = cb->nextSibling) {
        EXPECT_STREQ(ca->name, cb->name) << where;
        ExpectSameControl(ca, cb, where + "/" + (ca->name ? ca->name : "?"));
    }
    EXPECT_EQ(ca, nullptr) << where << ": more children in the copy";
    EXPECT_EQ(cb, nullptr) << where << ": more children written out";
}

TEST_F(DescriptionTest, AControlMadeFromATemplateEqualsOneWrittenOut)
{
    ASSERT_EQ(Load(R"(<gui>
  <resources><font Name="fntSmall" Size="9"/></resources>
  <tooltips><tooltip ID="tip" Text="A tip"/></tooltips>
  <classes>
    <static Name="tpl" Width="120" Height="20" TextColor="0xFF00FF00" Text="Label" Alpha="0.5" Anchors="lt"
            TextAlign="center" Font="fntSmall" Tooltip="tip" Visible="false">
      <static Name="icon" Left="2" Top="3" Width="16" Height="16" Text="i"/>
      <static Name="tail" Left="40" Width="30" Height="8"><static Name="dot" Width="2" Height="2"/></static>
    </static>
  </classes>
  <static Name="copied" Class="tpl" Left="7" Text="Mine"/>
  <static Name="written" Width="120" Height="20" TextColor="0xFF00FF00" Alpha="0.5" Anchors="lt"
          TextAlign="center" Font="fntSmall" Tooltip="tip" Visible="false" Left="7" Text="Mine">
    <static Name="icon" Left="2" Top="3" Width="16" Height="16" Text="i"/>
    <static Name="tail" Left="40" Width="30" Height="8"><static Name="dot" Width="2" Height="2"/></static>
  </static>
</gui>)"),
              0);
    CGuiControl* copied = Child(Desktop(), "copied");
    ExpectSameControl(copied, Child(Desktop(), "written"), "copied");
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(static_cast<CGuiStatic*>(copied)->text, "Mine") << "the element's own attributes win";
    EXPECT_EQ(copied->flags & GUI_TEMPLATE, 0u);
}

TEST_F(DescriptionTest, AScriptInstructionWithoutAScriptEngineLogsOnlyAtTheTop)
{
    const char* line = "Process instruction could not be executed, script engine was not loaded.";
    const struct {
        const char* name;
        const char* text;
        size_t logged;
    } cases[] = {
        {"only an instruction", "<?lua print(1) ?>", 1},
        {"two at the top", "<?lua a() ?><?lua b() ?><gui/>", 2},
        {"among controls", R"(<gui><static Name="s"><?lua inner() ?></static><?lua after() ?></gui>)", 0},
    };
    for (const auto& c : cases) {
        system.log.clear();
        EXPECT_EQ(Load(c.text), 0) << c.name;
        EXPECT_EQ(size_t(std::count(system.log.begin(), system.log.end(), line)), c.logged) << c.name;
        EXPECT_EQ(system.log.size(), c.logged) << c.name << ": nothing else is logged";
    }
}

TEST_F(DescriptionTest, FontsOfFilesLoadedOneAfterTheOtherNeverShareAnId)
{
    // The render kernel keys its texture copies by id alone: a font image
    // that took the id of one drawn before would show the old glyphs.
    std::vector<uint64_t> ids;
    auto take = [&](const char* name) {
        CFont* font = gui->GetFont(name);
        ASSERT_NE(font, nullptr) << name;
        ids.push_back(font->GetId());
        font->Release();
    };
    take("fntDefault");
    ASSERT_EQ(Load(R"(<gui><resources><font Name="fntA" Size="10"/></resources></gui>)"), 0);
    take("fntA");
    // The second file redefines fntA and adds fntB.
    ASSERT_EQ(Load(R"(<gui><resources><font Name="fntA" Size="14"/><font Name="fntB"/></resources></gui>)"), 0);
    take("fntA");
    take("fntB");
    // A GUI system made again while the kernel may still hold the first
    // one's copies.
    ReleaseGui();
    StartGui();
    take("fntDefault");
    ASSERT_EQ(Load(R"(<gui><resources><font Name="fntA" Size="10"/></resources></gui>)"), 0);
    take("fntA");
    std::vector<uint64_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "an id handed out twice";
}

} // namespace
} // namespace kv::gui::testing
