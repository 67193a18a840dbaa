// The GUI system object: creation and its failures, the shared object, the
// cursor operations and what may be called before Init.

#include <string>

#include "core/testing/screen_edge_moves.h"
#include "kv/PlugIn.h"
#include "kv/ScreenRect.h"
#include "platform/font/fake/fake_font.h"
#include "plugins/config/config_reader.h"
#include "plugins/gui/gui_cursor.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/tests/gui_fixture.h"

namespace kv::gui::testing {
namespace {

// Tests run against a clock system whose services a test can offer or withhold, and against the
// started GUI of the shared fixture. The creation tests call CreateGuiSystem directly and use
// reference counts, used memory and the module's unload answer to see that a failed or finished
// creation leaves nothing behind. The cursor tests inject mouse moves, render a frame and read the
// vertices recorded by the fake kernel, so the log is cleared before each frame that is examined.
// Both font sizes passed here are fixed, which keeps creation independent of installed fonts.
font::IFontSystem* FixedFonts()
{
    return new font::CFakeFontSystem(8, 12);
}

struct GuiCreationTest : ::testing::Test {
    CClockSystem system;
    CHandlerInput input;
    const SPlugInDescriptor* descriptor = Module().List()[0];

    void SetUp() override
    {
        // The input object is a member of the fixture, so each request adds a reference that the
        // taker gives back. The count therefore rests at 1, which the tests compare against. The
        // inner cast picks the IInput base before the type is lost in void*.
        system.Offer(FourCC("IINP"), 1, [this] {
            input.AddRef();
            return static_cast<void*>(static_cast<IInput*>(&input));
        });
        system.Offer(FourCC("ICFG"), 3, [] {
            config::RouteAllocations();
            return static_cast<void*>(static_cast<IConfig*>(new config::CConfigReader()));
        });
        ASSERT_NE(Module().Enter(&system, descriptor), nullptr);
    }
};

TEST_F(GuiCreationTest, AMissingServiceGivesNullAndReleasesWhatWasTaken)
{
    const uint32_t services[] = {FourCC("IINP"), FourCC("FSYS"), FourCC("ICFG")};
    for (uint32_t missing : services) {
        // Each round withholds one service while the others are still offered, so a creation that
        // had already taken some of them must return those. The counts of 1 and the unchanged
        // memory show that it did.
        system.withheld = {missing};
        const uint32_t usedBefore = system.memory.GetUsedMemory();
        EXPECT_EQ(CreateGuiSystem(&system, descriptor, FixedFonts), nullptr);
        EXPECT_EQ(input.references, 1);
        EXPECT_EQ(system.fileSystem.references, 1);
        EXPECT_EQ(system.memory.GetUsedMemory(), usedBefore);
        EXPECT_EQ(Globals().gui, nullptr);
        EXPECT_EQ(Module().CanBeUnloaded(), 1);
    }
    system.withheld.clear();
    // With all services back, only the descriptor differs: a copy carrying another id is refused,
    // as is a null system.
    SPlugInDescriptor other = *descriptor;
    other.id = FourCC("IINP");
    EXPECT_EQ(CreateGuiSystem(&system, &other, FixedFonts), nullptr);
    EXPECT_EQ(CreateGuiSystem(nullptr, descriptor, FixedFonts), nullptr);
}

TEST_F(GuiCreationTest, OneSharedObjectRegisteredAfterTheHandlersBeforeIt)
{
    struct SEarlier : IInputHandler {
        int32_t OnInputEvent(const SInputEvent*) override { return 0; }
    } earlier;
    input.RegisterHandler(&earlier, false);
    IGui* gui = CreateGuiSystem(&system, descriptor, FixedFonts);
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(input.handlers.size(), 2u);
    EXPECT_EQ(input.handlers[0], &earlier);
    EXPECT_EQ(Module().CanBeUnloaded(), 0);
    EXPECT_EQ(CreateGuiSystem(&system, descriptor, FixedFonts), gui);
    EXPECT_EQ(gui->QueryInterface(FourCC("IGUI")), gui);
    EXPECT_EQ(gui->QueryInterface(FourCC("ICFG")), nullptr);
    // The two creations returned the same object and hold one reference each, so this AddRef gives
    // 3 only if QueryInterface left the count alone.
    EXPECT_EQ(gui->AddRef(), 3); // QueryInterface added none
    EXPECT_EQ(gui->Release(), 2);

    // Before Init: nothing is drawn and nothing fails.
    const float clip[4] = {0, 0, 64, 64};
    gui->Render(clip);
    gui->Update();
    gui->SetCursor(nullptr, 1, 1);
    EXPECT_EQ(gui->GetFont(nullptr), nullptr);
    EXPECT_EQ(gui->GetImage("any"), nullptr);
    EXPECT_EQ(gui->LoadFile(nullptr), 2);

    EXPECT_EQ(gui->Release(), 1);
    EXPECT_EQ(gui->Release(), 0);
    EXPECT_EQ(Module().CanBeUnloaded(), 1);
    // Only the last release unregisters the GUI's handler. The earlier handler stays, and the
    // input is back to the fixture's own reference.
    EXPECT_EQ(input.handlers.size(), 1u);
    EXPECT_EQ(input.references, 1);
}

TEST_F(GuiFixture, CursorHoldsItsTextureAndItsHotSpotUntilAnotherIsSet)
{
    CImage* arrow = textures.Add("arrow", 8, 8);
    gui->SetCursor(arrow, 3, 4);
    CGuiCursor* cursor = gui->CurrentCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->hotSpotX, 3.0f);
    gui->SetCursor(arrow, 7, 7); // the same texture: the hot spot stays
    EXPECT_EQ(cursor->hotSpotX, 3.0f);
    EXPECT_EQ(cursor->hotSpotY, 4.0f);

    MoveMouseTo(50, 40);
    kernel.ClearLog();
    const float clip[4] = {0, 0, 800, 600};
    gui->Render(clip);
    auto uploads = kernel.Find("SetDynamicVertices");
    ASSERT_EQ(uploads.size(), 1u);
    const std::vector<SVertex2D> quad = uploads[0]->DataAs<SVertex2D>(0);
    ASSERT_EQ(quad.size(), 6u);
    // The corner is the mouse less the hot spot less half a pixel: 50 - 3 - 0.5 = 46.5 and 40 - 4
    // - 0.5 = 35.5. The last vertex is the opposite corner, 8 pixels further: 54.5.
    EXPECT_EQ(quad[0].x, 46.5f);
    EXPECT_EQ(quad[0].y, 35.5f);
    EXPECT_EQ(quad[5].x, 54.5f);
    EXPECT_EQ(quad[0].color, 0xFFFFFFFFu);

    // Hidden, the cursor is neither drawn nor moved.
    gui->SetCursorVisible(0);
    Inject(MouseMove(10, 0));
    float raw[2] = {0, 0};
    gui->GetMousePosRaw(raw);
    EXPECT_EQ(raw[0], 50.0f);
    kernel.ClearLog();
    gui->Render(clip);
    EXPECT_TRUE(kernel.Find("SetDynamicVertices").empty());
    gui->SetCursorVisible(1);

    // Without a texture nothing is drawn and the reference is back.
    gui->SetCursor(nullptr, 0, 0);
    kernel.ClearLog();
    gui->Render(clip);
    EXPECT_TRUE(kernel.Find("SetDynamicVertices").empty());
}

TEST_F(GuiFixture, MouseStopsAtTheScreenEdges)
{
    // The fixture's screen is 800 x 600.
    for (const kv::test::SPointerMove& move : kv::test::ScreenEdgeMoves(800, 600)) {
        if (move.dx)
            Inject(MouseMove(move.dx, 0));
        if (move.dy)
            Inject(MouseMove(0, move.dy));
        // Starting from -1, a value no move to an edge can give, shows a call that leaves its
        // outputs unwritten.
        int32_t x = -1, y = -1;
        gui->GetMousePos(&x, &y);
        EXPECT_EQ(x, move.x) << move.dx << "," << move.dy;
        EXPECT_EQ(y, move.y) << move.dx << "," << move.dy;
    }
}

} // namespace
} // namespace kv::gui::testing
