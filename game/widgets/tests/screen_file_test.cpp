// Screen files read through the staged configuration reader into widget
// trees: the common keys with their exact-case names and defaults, the
// element table, and hostile files that must load cleanly and leave no
// memory behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/testing/mutation_sweep.h"
#include "engine/draw2d/font.h"
#include "game/widgets/display_widgets.h"
#include "game/widgets/edit_widget.h"
#include "game/widgets/progress_bar_widget.h"
#include "game/widgets/screen_build.h"
#include "game/widgets/screen_widget.h"
#include "game/widgets/slider_widget.h"
#include "game/widgets/widget_desktop.h"
#include "game/widgets/widget_kinds.h"
#include "game/widgets/tests/widget_probe.h"
#include "game/widgets/widget_resources.h"
#include "kv/IConfigNode.h"
#include "kv/Types.h"
#include "platform/font/fake/fake_font.h"
#include "core/testing/config_module_fixture.h"
#include "core/memory.h"
#include "core/testing/fake_file_system.h"

namespace kv::test {
namespace {

// Turns short XML texts into widget trees and checks what the widgets then report. A text goes
// through ParseText to a configuration document, CWidgetDesktop::CreateFromXml builds widgets from
// that, and the test reads their fields and destroys the root it was given. The fixture's desktop
// has no input, batch or resources; the font test replaces it with one that has resources.
// ScreenFileLoadTest starts one step earlier, running LoadScreenFile over files kept in memory.
// The memory checks compare the staged manager's count before a build with its count after the
// root is destroyed.
struct ScreenFileTest : ConfigModuleTest {
    CWidgetDesktop* desktop = nullptr;

    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here. Without the check the desktop would be built on a module that did not load.
        ConfigModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        const SScreenRect screen{0, 0, 640, 480};
        desktop = new CWidgetDesktop(&screen, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The desktop is null when SetUp stopped early or when a test destroyed it and cleared the
        // pointer. It goes before the base TearDown because widgets take their memory from the
        // staged core that the base fixture set up.
        if (desktop)
            desktop->Destroy(1);
        ConfigModuleTest::TearDown();
    }
    // The widget the text's document builds with a null parent, or null.
    CWidget* Build(const std::string& text)
    {
        // The document is released before the widget is returned, so what a widget keeps, its name
        // for instance, must outlive the document. The caller owns the widget and ends it with
        // Destroy(1).
        IConfigNode* document = ParseText(text);
        if (!document)
            return nullptr;
        CWidget* widget = desktop->CreateFromXml(nullptr, document);
        document->Release();
        return widget;
    }
};

// One element and all that its widget should report after the load. An empty widgetName also
// matches a widget whose name is null, since the comparison turns null into an empty string.
struct SFieldCase {
    const char* name;
    const char* text;
    int32_t left, top, width, height;
    uint32_t flags, anchors, autoSize, colour;
    float depth, alpha;
    const char* widgetName;
};

TEST_F(ScreenFileTest, CommonKeysAreReadWithExactCaseNamesAndDefaultsOtherwise)
{
    // The values of keys have case rules of their own. AutoSize takes 'w' and 'H' alike and passes
    // over the 'x', while Anchors takes only lower-case letters: 'r' gives right plus the default
    // top, and 'R' leaves the default left and top. With no parent to measure against, width -1
    // and height -20 stay as written, and Relative and Placement change nothing. A number that
    // does not parse leaves the default instead of failing the load, and the extremes of int32_t
    // pass through unclamped.
    const SFieldCase cases[] = {
        {"defaults", "<button/>", 0, 0, 0, 0, WIDGET_VISIBLE, ANCHOR_LEFT | ANCHOR_TOP, 0, 0xFFFFFFFFu, 0, 1, ""},
        {"every key",
         "<dialog left='5' top='6' width='70' height='80' depth='0.5' visible='false' AutoSize='wHx' "
         "Anchors='lrtb' color='0x80102030' alpha='0.25' name='Box'/>",
         5, 6, 70, 80, 0, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM,
         AUTOSIZE_WIDTH | AUTOSIZE_HEIGHT, 0x80102030u, 0.5f, 0.25f, "Box"},
        {"keys in other case are not read", "<button Left='5' Width='9' Name='x' anchors='r'/>", 0, 0, 0, 0,
         WIDGET_VISIBLE, ANCHOR_LEFT | ANCHOR_TOP, 0, 0xFFFFFFFFu, 0, 1, ""},
        {"right anchor alone keeps top", "<button Anchors='r'/>", 0, 0, 0, 0, WIDGET_VISIBLE,
         ANCHOR_RIGHT | ANCHOR_TOP, 0, 0xFFFFFFFFu, 0, 1, ""},
        {"upper-case anchors are ignored", "<button Anchors='R'/>", 0, 0, 0, 0, WIDGET_VISIBLE,
         ANCHOR_LEFT | ANCHOR_TOP, 0, 0xFFFFFFFFu, 0, 1, ""},
        {"without a parent negative sizes and placement stay",
         "<button width='-1' height='-20' Relative='true' Placement='BR' left='3'/>", 3, 0, -1, -20,
         WIDGET_VISIBLE, ANCHOR_LEFT | ANCHOR_TOP, 0, 0xFFFFFFFFu, 0, 1, ""},
        {"malformed numbers keep the defaults", "<slider width='wide' left='0x' alpha='much' color='red'/>", 0, 0,
         0, 0, WIDGET_VISIBLE, ANCHOR_LEFT | ANCHOR_TOP, 0, 0xFFFFFFFFu, 0, 1, ""},
        {"absurd sizes are kept", "<edit width='2147483647' height='-2147483648' left='-2147483648'/>",
         INT32_MIN, 0, INT32_MAX, INT32_MIN, WIDGET_VISIBLE, ANCHOR_LEFT | ANCHOR_TOP, 0, 0xFFFFFFFFu, 0, 1, ""},
    };
    for (const SFieldCase& c : cases) {
        CWidget* w = Build(c.text);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->GetLeft(), c.left) << c.name;
        EXPECT_EQ(w->GetTop(), c.top) << c.name;
        EXPECT_EQ(w->GetWidth(), c.width) << c.name;
        EXPECT_EQ(w->GetHeight(), c.height) << c.name;
        EXPECT_EQ(w->GetFlagWord(), c.flags) << c.name;
        EXPECT_EQ(w->GetAnchors(), c.anchors) << c.name;
        EXPECT_EQ(w->GetAutoSize(), c.autoSize) << c.name;
        EXPECT_EQ(w->GetColour(), c.colour) << c.name;
        // Exact comparison of floats works here because 0, 1, 0.5 and 0.25 have exact binary
        // forms. A new row with a value such as 0.1 must give it as a float literal or be compared
        // with a tolerance.
        EXPECT_EQ(w->GetDepth(), c.depth) << c.name;
        EXPECT_EQ(w->GetAlpha(), c.alpha) << c.name;
        EXPECT_STREQ(w->GetName() ? w->GetName() : "", c.widgetName) << c.name;
        w->Destroy(1);
    }
}

TEST_F(ScreenFileTest, ElementsBecomeAWidgetTreeInDocumentOrder)
{
    // The xml declaration does not count as the document's first node, so the build still starts
    // at the screen element; a lua instruction in the same place makes the build return null.
    // Title is nested in Back to show that elements inside a widget become its children, not the
    // screen's.
    CWidget* screen = Build("<?xml version='1.0'?><screen name='Main'>"
                            "<bitmap name='Back' width='640' height='480'>"
                            "  <static name='Title' left='10'/>"
                            "</bitmap>"
                            "<Button name='WrongCase'/><unknown name='Skipped'><button name='Lost'/></unknown>"
                            "<button name='Start' top='100'/><checkbox name='Sound'/><edit/><progressbar/>"
                            "<dialog/><slider/>"
                            "</screen>");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetTypeCode(), FourCC("SCRN"));
    EXPECT_EQ(screen->GetParent(), nullptr);
    // The seven direct children in document order. A checkbox reports the same code as a button,
    // hence "btn " twice. Button with a capital and the unknown element take no place in the list.
    const uint32_t types[] = {FourCC("bitm"), FourCC("btn "), FourCC("btn "), FourCC("edit"),
                              FourCC("PrgB"), FourCC("dlg "), FourCC("slid")};
    // The count is asserted, not just expected, because the loop below indexes the children by
    // position.
    ASSERT_EQ(screen->GetChildCount(), std::size(types));
    for (uint32_t i = 0; i < std::size(types); ++i) {
        EXPECT_EQ(screen->GetChild(i)->GetTypeCode(), types[i]) << i;
        EXPECT_EQ(screen->GetChild(i)->GetParent(), screen) << i;
    }
    // FindByName reaches below the direct children: Title is a grandchild of the screen, and its
    // parent must be the bitmap named Back.
    CWidget* title = screen->FindByName("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetParent(), screen->FindByName("Back"));
    EXPECT_EQ(title->GetTypeCode(), FourCC("stat"));
    EXPECT_EQ(screen->FindByName("WrongCase"), nullptr);
    EXPECT_EQ(screen->FindByName("Skipped"), nullptr);
    // Lost is a valid button, but it sits inside an unknown element. Skipping an element skips all
    // that is in it, so its children are not moved up to the screen.
    EXPECT_EQ(screen->FindByName("Lost"), nullptr);
    EXPECT_EQ(screen->FindByName("Start")->GetTop(), 100);
    screen->Destroy(1);
}

// The type table has a row for every kind, and each kind's element makes a
// widget that reports the kind's code.
TEST_F(ScreenFileTest, EveryWidgetKindsElementMakesAWidgetOfItsCode)
{
    // Going through WIDGET_KINDS itself means that a kind added to the table is tested without a
    // change here. An element name that the desktop does not build stops the test at the null
    // check.
    for (const SWidgetKind& kind : WIDGET_KINDS) {
        CWidget* widget = Build(std::string("<") + kind.element + "/>");
        ASSERT_NE(widget, nullptr) << kind.element;
        EXPECT_EQ(widget->GetTypeCode(), kind.typeCode) << kind.element;
        widget->Destroy(1);
    }
}

TEST_F(ScreenFileTest, ANullParentLooksOnlyAtTheDocumentsFirstNode)
{
    // A screen follows the instruction, yet the result is null: with a null parent the build does
    // not search on past a first node that makes no widget.
    EXPECT_EQ(Build("<?lua print(1) ?><screen/>"), nullptr);
    EXPECT_EQ(Build("<nothing/>"), nullptr);
    CWidget* last = nullptr;
    IConfigNode* document = ParseText("<screen><button name='a'/><static name='b'/><unknown/></screen>");
    ASSERT_NE(document, nullptr);
    // FirstChild hands out a reference of its own, so root is released separately from the
    // document.
    IConfigNode* root = document->FirstChild("screen");
    CWidget* holder = new CWidget(FourCC("hold"));
    // With a parent given, the children of the node are built into that parent and the screen
    // element itself makes no widget. The return value is the last widget made: the unknown
    // element after 'b' makes none, so 'b' comes back and holder has two children.
    last = desktop->CreateFromXml(holder, root);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->GetName(), "b");
    EXPECT_EQ(holder->GetChildCount(), 2u);
    root->Release();
    document->Release();
    // Both built widgets are children of holder and go with it, so neither is destroyed by itself.
    holder->Destroy(1);
}

TEST_F(ScreenFileTest, LoadingIntoAWidgetWithAParentSizesAndPlacesAgainstIt)
{
    CWidget* parent = new CWidget(FourCC("hold"));
    // The expected numbers all follow from a parent of 200 x 100. Width and height -1 take the
    // whole of it. With Relative, -10 at left 30 gives 200 - 10 - 30 = 160, and -20 at top 5 gives
    // 100 - 20 - 5 = 75. Placement 'BR' measures from the far edges: 200 - 50 - 5 = 145 and 100 -
    // 10 - 8 = 82. Lower-case 'bb' is ignored, so left and top stay 5 and 8.
    parent->SetSize(200, 100);
    const struct {
        const char* text;
        int32_t left, top, width, height;
    } cases[] = {
        {"<e width='-1' height='-1'/>", 0, 0, 200, 100},
        {"<e width='-10' height='-20' left='30' top='5' Relative='true'/>", 30, 5, 160, 75},
        {"<e width='50' height='10' left='5' top='8' Placement='BR'/>", 145, 82, 50, 10},
        {"<e width='50' height='10' left='5' top='8' Placement='bb'/>", 5, 8, 50, 10},
    };
    for (const auto& c : cases) {
        IConfigNode* document = ParseText(c.text);
        ASSERT_NE(document, nullptr);
        // A null name takes the first child whatever it is called. The element can be called 'e'
        // because LoadFromXml fills a widget that already exists and no kind has to be looked up
        // from the name.
        IConfigNode* element = document->FirstChild(nullptr);
        CWidget* child = new CWidget(FourCC("chld"));
        // The parent must be set before the load, since negative sizes and placement are worked
        // out against it while the keys are read.
        child->SetParent(parent);
        EXPECT_EQ(child->LoadFromXml(desktop, element), 0);
        EXPECT_EQ(child->GetLeft(), c.left) << c.text;
        EXPECT_EQ(child->GetTop(), c.top) << c.text;
        EXPECT_EQ(child->GetWidth(), c.width) << c.text;
        EXPECT_EQ(child->GetHeight(), c.height) << c.text;
        // Destroying the child in every round leaves the parent empty for the next row, and keeps
        // the parent usable until the loop is done.
        child->Destroy(1);
        element->Release();
        document->Release();
    }
    parent->Destroy(1);
}

TEST_F(ScreenFileTest, HostileScreenFilesLoadCleanlyAndLeaveNoMemoryBehind)
{
    // 5000 levels are far more than the desktop builds. The text tries both the parser and the
    // widget builder on deep nesting, and is used again below to measure where the tree stops.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<button name='d'>";
    for (int i = 0; i < 5000; ++i)
        deep += "</button>";
    // The statics combine a large number of siblings with a negative width, a huge height and a
    // Placement longer than the two letters used elsewhere.
    std::string wide = "<screen>";
    for (int i = 0; i < 3000; ++i)
        wide += "<static name='s" + std::to_string(i) + "' width='-5' height='999999999' Placement='BRBRBR'/>";
    wide += "</screen>";
    const std::string longName = "<button name='" + std::string(5000, 'n') + "'/>";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"deep nesting", "<screen>" + deep + "</screen>"},
        {"many children", wide},
        {"long name", longName},
        {"unknown elements only", "<screen><a><b><c/></b></a><ScReEn/></screen>"},
        {"truncated", "<screen><button name='x' width='5"},
        {"empty", ""},
        {"absurd layout",
         "<screen><dialog width='2147483647' height='2147483647' Anchors='lrtb'>"
         "<button width='-1' height='-1' left='-2147483648' Anchors='rb'/></dialog></screen>"},
    };
    for (const auto& c : cases) {
        // The count is taken before the text is parsed, so the document is covered as well as the
        // widgets. A text that builds nothing, such as the empty one, must also give back what
        // parsing it took.
        const uint32_t before = m_memory->GetUsedMemory();
        CWidget* widget = Build(c.text);
        if (widget) {
            // The resize sends the finished tree through layout once more, now with a tiny parent
            // and children whose sizes and positions are at the ends of int32_t.
            widget->SetSize(5, 5);
            widget->Destroy(1);
        }
        EXPECT_EQ(m_memory->GetUsedMemory(), before) << c.name;
    }
    CWidget* tree = Build("<screen>" + deep + "</screen>");
    ASSERT_NE(tree, nullptr);
    int32_t depth = 0;
    // Each step goes down one level along the first child, so depth counts the steps below the
    // screen. The screen is a level too, which is why a tree of MAX_NESTING levels gives
    // MAX_NESTING - 1. Deeper elements are dropped and the levels above them are kept.
    for (CWidget* w = tree; w->GetChildCount() != 0; w = w->GetChild(0))
        ++depth;
    EXPECT_EQ(depth, CWidgetDesktop::MAX_NESTING - 1);
    tree->Destroy(1);

    CWidget* longNamed = Build(longName);
    ASSERT_NE(longNamed, nullptr);
    // The name of 5000 letters is cut to 1023 characters; it is neither refused nor kept whole.
    EXPECT_EQ(strlen(longNamed->GetName()), 1023u);
    longNamed->Destroy(1);
}


TEST_F(ScreenFileTest, DamagedScreenFilesBuildCleanlyAndLeaveNoMemoryBehind)
{
    // An undamaged screen with a wide spread of elements and keys, so that a changed byte can land
    // in a name, a number, a placement, an anchor list or the nesting itself.
    const std::string text =
        "<screen name='MM' width='800' height='600'>"
        "<static name='Title' text='Tovrick' left='10' top='10' width='200' height='20' Placement='TLTL'/>"
        "<bitmap name='Logo' left='300' top='10' width='64' height='64'/>"
        "<button name='Play' left='20' top='80' width='120' height='30' Anchors='lt'/>"
        "<checkbox name='Sound' left='20' top='120' width='20' height='20'/>"
        "<edit name='Name' left='20' top='150' width='200' height='20'/>"
        "<slider name='Volume' left='20' top='180' width='200' height='20'/>"
        "<progressbar name='Done' left='20' top='210' width='200' height='10'/>"
        "<dialog name='DialogExit' left='200' top='200' width='300' height='150' AutoSize='WH'>"
        "<button name='ExitYes' left='20' top='100' width='80' height='24' Anchors='rb'/></dialog>"
        "</screen>";
    kv::test::SMutationSweep sweep;
    // With the sweep's own check off, the callback below compares the staged manager's count for
    // each damaged text.
    sweep.checkMemory = false; // the widgets take their memory from the staged core
    const kv::test::SSweepReport report = kv::test::RunMutationSweep(
        std::vector<uint8_t>(text.begin(), text.end()), sweep, [&](const std::vector<uint8_t>& bytes) {
            const uint32_t before = m_memory->GetUsedMemory();
            // The string is built from a pair of iterators, so a zero byte put in by the sweep
            // stays inside the text and does not end it early.
            CWidget* widget = Build(std::string(bytes.begin(), bytes.end()));
            if (widget) {
                widget->SetSize(320, 200);
                widget->Destroy(1);
            }
            EXPECT_EQ(m_memory->GetUsedMemory(), before);
            // Tells the sweep whether this input was accepted. Both answers are fine for a damaged
            // file; only memory left behind fails the test.
            return widget != nullptr;
        });
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}

// Screen files loaded whole through LoadScreenFile from a file system in
// memory.
struct ScreenFileLoadTest : ScreenFileTest {
    CFakeFileSystem files;

    // A screen of the widgets, each element written as given.
    static std::string Screen(const std::string& widgets) { return "<screen name='Big'>" + widgets + "</screen>"; }
    // The element count times over, with room reserved first because the budget and cost tests
    // repeat an element thousands of times.
    static std::string Repeated(const std::string& element, uint32_t count)
    {
        std::string all;
        all.reserve(element.size() * count);
        for (uint32_t i = 0; i < count; ++i)
            all += element;
        return all;
    }
    // Stores the text under the one fixed path and loads it from there. The result is null when
    // the file is refused, and why then holds the reason; otherwise the caller owns the screen.
    CScreenWidget* Load(const std::string& text, DialogRefusal* why)
    {
        files.AddText("Gui/800/MM.xml", text);
        return LoadScreenFile(desktop, &files, m_config, "Gui/800/MM.xml", why);
    }
};

TEST_F(ScreenFileLoadTest, AFileThatWouldMakeMoreControlsThanTheBudgetIsRefusedWhole)
{
    const std::string STATIC = "<static width='8' height='12' Text='x'/>";
    // The screen counts as a control itself, so BUDGET - 1 statics fill the budget exactly and
    // BUDGET statics are one too many. A bitmap around BUDGET - 1 statics also makes BUDGET + 1.
    // With a slider, the screen, the slider and its knob bitmap are three controls, which leaves
    // room for BUDGET - 3 statics. Unknown elements are not counted, however many there are.
    const uint32_t BUDGET = MAX_SCREEN_CONTROLS;
    const struct {
        const char* why;
        std::string text;
        DialogRefusal refusal;
    } cases[] = {
        {"the screen and statics to the budget", Screen(Repeated(STATIC, BUDGET - 1)), DialogRefusal::NONE},
        {"one static more", Screen(Repeated(STATIC, BUDGET)), DialogRefusal::TOO_MANY_CONTROLS},
        {"nested ones count", Screen("<bitmap>" + Repeated(STATIC, BUDGET - 1) + "</bitmap>"),
         DialogRefusal::TOO_MANY_CONTROLS},
        // A slider builds its knob itself, inside the same file.
        {"a knob fills the budget",
         Screen("<slider><elements><knob><bitmap/></knob></elements></slider>" + Repeated(STATIC, BUDGET - 3)),
         DialogRefusal::NONE},
        {"a knob passes it",
         Screen("<slider><elements><knob><bitmap/></knob></elements></slider>" + Repeated(STATIC, BUDGET - 2)),
         DialogRefusal::TOO_MANY_CONTROLS},
        {"elements that make nothing cost nothing", Screen(Repeated("<unknown/>", BUDGET) + STATIC),
         DialogRefusal::NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const uint32_t before = m_memory->GetUsedMemory();
        // It starts as a reason that no row expects, so a NONE afterwards shows that the load
        // wrote the value.
        DialogRefusal why = DialogRefusal::UNREADABLE;
        CScreenWidget* screen = Load(c.text, &why);
        EXPECT_EQ(int(why), int(c.refusal));
        EXPECT_EQ(screen != nullptr, c.refusal == DialogRefusal::NONE);
        if (screen)
            screen->Destroy(1);
        files.Reset();
        // The count must return for refused files too: widgets already built when the budget ran
        // out may not stay behind.
        EXPECT_EQ(m_memory->GetUsedMemory(), before);
    }
}

// What a static costs, as the staged memory manager counts it: the blocks
// asked for while the file loads (the configuration reader's document
// among them), the most it held at once and what the screen holds.
TEST_F(ScreenFileLoadTest, AStaticOfAScreenFileTakesAFewSmallBlocks)
{
    // A large count makes the screen's own fixed cost vanish in the division, so the figures are
    // close to the price of one static. It must stay below MAX_SCREEN_CONTROLS, as the screen
    // counts as well, or the load is refused and there is nothing to measure.
    const uint32_t COUNT = 4000;
    const std::string text = Screen(Repeated("<static name='Label' left='10' top='20' width='8' height='12' "
                                             "TextAlign='hv' Font='Face' Fontheight='15' Fontflag='B' Text='x'/>",
                                             COUNT));
    // The counters for live, peak and allocated blocks are read from the concrete manager, so the
    // pointer is cast from the type the fixture holds.
    auto& memory = *static_cast<core::CMemory*>(m_memory);
    files.AddText("Gui/800/MM.xml", text);
    const uint64_t before = memory.GetLiveBytes();
    const uint32_t blocksBefore = memory.GetAllocationCount();
    // The peak is reset after the text is stored and right before the load, so an earlier high
    // point cannot show up as a cost of this file.
    memory.ResetPeak();
    CScreenWidget* screen = LoadScreenFile(desktop, &files, m_config, "Gui/800/MM.xml", nullptr);
    ASSERT_NE(screen, nullptr);
    const double blocks = double(memory.GetAllocationCount() - blocksBefore) / COUNT;
    const double peak = double(memory.GetPeakBytes() - before) / COUNT;
    // Taken after the load has returned and while the screen still lives, so it covers what the
    // widgets keep and not the document that was read.
    const double held = double(memory.GetLiveBytes() - before) / COUNT;
    // The widget, its name and its text, the heap copy "Text" is read as,
    // and its share of the document's pages: no block per attribute read.
    EXPECT_LE(blocks, 6.0);
    // The widget with its copies, about 430 bytes with the manager's
    // headers; the load adds the file and its document.
    EXPECT_LE(held, 512.0);
    // The peak may be four times the held limit because the file's text, its document and the
    // growing tree exist at the same time.
    EXPECT_LE(peak, 2048.0);
    screen->Destroy(1);
}

// Fonts built on the fake face source, with what each was asked for.
class CFontResources final : public IWidgetResources {
public:
    // The counts are constant because the object lives on the test's stack; no number of Release
    // calls may delete it.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    IImage* GetTexture(const char*) override { return nullptr; }
    // Writes the request as "face/size/flags" and returns a new font to the widget that asked. The
    // test builds its expected strings in the same form, so the two must change together.
    CFont* GetFont(const char* face, int32_t size, uint32_t flags) override
    {
        asked.push_back(std::string(face) + "/" + std::to_string(size) + "/" + std::to_string(flags));
        CFont* font = new CFont(&m_fonts);
        font->Build(face, size, flags);
        return font;
    }
    // The scope gets this object to pass requests on to and a second log to note them in. A font
    // asked for through a scope therefore shows up in both logs.
    IWidgetFontScope* OpenFontScope() override { return new testing::CFakeFontScope(this, &throughScope); }
    const char* GetText(const char*) override { return nullptr; }

    std::vector<std::string> asked;
    std::vector<std::string> throughScope;

private:
    // Each font made by GetFont points at this source, so widgets that hold fonts have to be
    // destroyed before the resources go.
    font::CFakeFontSystem m_fonts{7, 12};
};

TEST_F(ScreenFileTest, StaticTextAndEditFieldHoldTheFontTheirKeysAskFor)
{
    CFontResources resources;
    // The fixture's desktop was built without resources and could give no fonts, so it is replaced
    // by one that has them.
    desktop->Destroy(1);
    const SScreenRect screen{0, 0, 640, 480};
    desktop = new CWidgetDesktop(&screen, nullptr, nullptr, &resources);
    const auto asked = [](const char* face, int32_t size, uint32_t flags) {
        return std::string(face) + "/" + std::to_string(size) + "/" + std::to_string(flags);
    };
    // The font depends on the Font key alone. An empty face still asks for a font, while height
    // and flags without Font ask for none. Without Fontheight the size is 8. Flag letters count in
    // either case, 'x' is passed over and a repeated 'U' adds nothing.
    const struct {
        const char* keys;
        std::string asked; // empty when no font is asked for
        // Null means that no font is asked for, which differs from the empty face of the third
        // row.
        const char* face;
    } cases[] = {
        {"Font='Arial' Fontheight='12' Fontflag='bUx'", asked("Arial", 12, font::FACE_BOLD | font::FACE_UNDERLINE),
         "Arial"},
        {"Font='Arial' Fontflag='iB'", asked("Arial", 8, font::FACE_ITALIC | font::FACE_BOLD), "Arial"},
        {"Font='' Fontheight='30' Fontflag='IuU'", asked("", 30, font::FACE_ITALIC | font::FACE_UNDERLINE), ""},
        {"Fontheight='12' Fontflag='B'", "", nullptr},
    };
    // Static and edit have no shared GetFont to call here, so each row carries a function that
    // casts to its own class. The cast holds only because the type code is asserted before the
    // function is used.
    const struct {
        const char* element;
        WidgetKind kind;
        CFont* (*font)(CWidget*);
    } kinds[] = {
        {"static", WidgetKind::Static, [](CWidget* widget) { return static_cast<CStaticWidget*>(widget)->GetFont(); }},
        {"edit", WidgetKind::Edit, [](CWidget* widget) { return static_cast<CEditWidget*>(widget)->GetFont(); }},
    };
    // Built alone the widgets ask the resources; built as part of a screen
    // file, its font scope.
    for (const bool inFile : {false, true}) {
        for (const auto& kind : kinds) {
            for (const auto& c : cases) {
                const std::string text = std::string("<") + kind.element + " " + c.keys + "/>";
                SCOPED_TRACE(text + (inFile ? " in a screen file" : " alone"));
                resources.asked.clear();
                resources.throughScope.clear();
                IConfigNode* document = ParseText(text);
                ASSERT_NE(document, nullptr);
                CRef<IWidgetFontScope> scope(inFile ? resources.OpenFontScope() : nullptr);
                CScreenBuild build(scope.Get());
                // The build object is passed only for the in-file rounds. With null the widget
                // asks the resources directly, and throughScope must stay empty.
                CWidget* widget = desktop->CreateFromXml(nullptr, document, inFile ? &build : nullptr);
                document->Release();
                ASSERT_NE(widget, nullptr);
                ASSERT_EQ(widget->GetTypeCode(), TypeCodeOf(kind.kind));
                EXPECT_EQ(kind.font(widget) != nullptr, !c.asked.empty());
                EXPECT_EQ(resources.asked,
                          c.asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asked});
                // The scope notes only the face, so the expected entry is "scope:" and the face.
                // For the empty face that is still one entry, which is why the row's pointer is
                // tested and not its text.
                EXPECT_EQ(resources.throughScope, inFile && c.face ? std::vector<std::string>{"scope:" + std::string(c.face)}
                                                                   : std::vector<std::string>{});
                widget->Destroy(1);
            }
        }
    }
    // The widgets a widget builds of its own, a slider's knob here, belong
    // to the same file.
    resources.throughScope.clear();
    IConfigNode* document = ParseText("<screen><slider><elements><knob><static Font='Knob'/></knob></elements>"
                                      "</slider><static Font='After'/></screen>");
    ASSERT_NE(document, nullptr);
    CRef<IWidgetFontScope> scope(resources.OpenFontScope());
    CScreenBuild build(scope.Get());
    CWidget* built = desktop->CreateFromXml(nullptr, document, &build);
    document->Release();
    ASSERT_NE(built, nullptr);
    // Knob comes before After because the slider builds its knob while it is being loaded, before
    // the next element is reached. Both go through the one scope.
    EXPECT_EQ(resources.throughScope, (std::vector<std::string>{"scope:Knob", "scope:After"}));
    EXPECT_EQ(desktop->GetBuild(), nullptr) << "the build ends with the call";
    built->Destroy(1);
    // The resources are a local of this test, so the desktop that refers to them must go before
    // the function returns. Clearing the pointer keeps TearDown from destroying it again.
    desktop->Destroy(1);
    desktop = nullptr;
}

TEST_F(ScreenFileTest, SliderKeysAndKnobAreReadAndTheValueBroughtIntoRange)
{
    // The usable length is the slider's length less the margin, 100 - 14 = 86, and the track
    // starts half a margin in, at 7. InitialValue 40 is brought down to the default maximum 9, so
    // the position is 7 + 86 = 93. Without a margin, value 3 lies at 3 * 100 / 9 = 33. A margin
    // longer than the slider leaves a usable length of 1, placed at (100 - 1) / 2 = 49. TicksType
    // 'none' turns the ticks off and 'Marks' leaves them on.
    const struct {
        const char* text;
        bool knob, horizontal, ticks;
        int32_t usable, value, position;
    } cases[] = {
        {"<slider width='20' height='100' Margin='14'><elements><knob><bitmap/></knob></elements></slider>", true,
         false, true, 86, 0, 7},
        {"<slider height='100' Margin='14' InitialValue='40' TicksType='none'/>", false, false, false, 86, 9, 93},
        {"<slider height='100' InitialValue='3' TicksType='Marks'/>", false, false, true, 100, 3, 33},
        {"<slider width='50' height='9' Type='horizontal' MinimumValue='3' InitialValue='-4'/>", false, true, true,
         50, 3, 0},
        {"<slider height='100' Margin='2147483647' MaximumValue='-2147483648'/>", false, false, true, 1, 0, 49},
    };
    for (const auto& c : cases) {
        CWidget* widget = Build(c.text);
        ASSERT_NE(widget, nullptr) << c.text;
        ASSERT_EQ(widget->GetTypeCode(), FourCC("slid"));
        CSliderWidget* slider = static_cast<CSliderWidget*>(widget);
        EXPECT_EQ(slider->GetKnob() != nullptr, c.knob) << c.text;
        EXPECT_EQ(slider->IsHorizontal(), c.horizontal) << c.text;
        EXPECT_EQ(slider->DrawsTicks(), c.ticks) << c.text;
        EXPECT_EQ(slider->GetUsableLength(), c.usable) << c.text;
        EXPECT_EQ(slider->GetValue(), c.value) << c.text;
        EXPECT_EQ(slider->GetPosition(), c.position) << c.text;
        if (slider->GetKnob()) {
            EXPECT_EQ(slider->GetKnob()->GetTypeCode(), FourCC("bitm"));
            EXPECT_EQ(slider->GetKnob()->GetParent(), slider);
            // The position is where the knob's centre lies. The knob is 12 pixels long, so its top
            // is 6 above that: position 7 gives top 1.
            EXPECT_EQ(slider->GetKnob()->GetTop(), c.position - 6);
        }
        widget->Destroy(1);
    }
}

TEST_F(ScreenFileTest, ProgressBarSizesItsSymbolByTheValue)
{
    // The symbol covers the value's share of the range, 0 to 100 by default: 25 of 100 on a width
    // of 200 is 50. A vertical bar fills from the bottom, so 30 of 100 puts the symbol's top at
    // 70. Values outside the range stop at its ends, and a range that is empty or reversed gives
    // width 0.
    const struct {
        const char* keys;
        int32_t top, width, height;
    } cases[] = {
        {"width='200' height='10' curvalue='25'", 0, 50, 10},
        {"width='20' height='100' curvalue='30' Type='vertical'", 70, 20, 30},
        {"width='200' height='10' minimumvalue='10' maximumvalue='20' curvalue='15'", 0, 100, 10},
        {"width='200' height='10' curvalue='2147483647'", 0, 200, 10},
        {"width='200' height='10' curvalue='-2147483648' minimumvalue='2147483647'", 0, 0, 10},
        {"width='200' height='10' maximumvalue='0'", 0, 0, 10},
    };
    for (const auto& c : cases) {
        const std::string text =
            std::string("<progressbar ") + c.keys + "><elements><symbol><bitmap/></symbol></elements></progressbar>";
        CWidget* widget = Build(text);
        ASSERT_NE(widget, nullptr) << c.keys;
        ASSERT_EQ(widget->GetTypeCode(), FourCC("PrgB"));
        CWidget* symbol = static_cast<CProgressBarWidget*>(widget)->GetSymbol();
        ASSERT_NE(symbol, nullptr) << c.keys;
        // The bar must be the symbol's parent, because top, width and height are checked as places
        // within the bar.
        EXPECT_EQ(symbol->GetParent(), widget);
        EXPECT_EQ(symbol->GetTop(), c.top) << c.keys;
        EXPECT_EQ(symbol->GetWidth(), c.width) << c.keys;
        EXPECT_EQ(symbol->GetHeight(), c.height) << c.keys;
        widget->Destroy(1);
    }
}

} // namespace
} // namespace kv::test
