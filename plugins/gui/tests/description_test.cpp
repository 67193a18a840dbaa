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
#include "plugins/gui/gui_resources.h"
#include "plugins/gui/gui_static.h"
#include "plugins/gui/tests/gui_fixture.h"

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
    EXPECT_EQ(static_cast<CGuiStatic*>(title)->font, font->font);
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
    EXPECT_EQ(sa->font, sb->font) << where;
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
