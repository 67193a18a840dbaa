// The main window's procedure on the window layer's events: what activation,
// focus, close, destroy, Alt+Enter and the menu key do to the application
// fields, the quit message and the cursor count.

#include <gtest/gtest.h>

#include "game/state/application.h"
#include "game/app/main_window.h"
#include "platform/window/window.h"

namespace kv::game {
namespace {

enum class Action { FocusGained, FocusLost, Minimized, Close, Destroy, AltEnter, AltAlone, Quit };

// One row of the table: startActive and restartRequest set the scene, action is the single thing
// done, and the fields after it are what must hold after one pump. A pumpResult of 0 stands for
// the quit message; cursorChange is the cursor count after the pump less the count before it.
struct ProcCase {
    const char* name;
    bool startActive;
    bool restartRequest;
    Action action;
    bool running;
    bool inactive;
    bool windowAlive;
    int32_t pumpResult;
    int32_t cursorChange;
};

// Close and destroy end in the quit message only without a restart request: the same action gives
// 0 in one row and 1 in the next. The desktop's quit request is the reverse case, where the pump
// returns 0 though the window lives and running stays set.
const ProcCase CASES[] = {
    // Activation and focus each show or hide the cursor once.
    {"activated", false, false, Action::FocusGained, true, false, true, 1, -2},
    {"deactivated", true, false, Action::FocusLost, true, true, true, 1, +2},
    {"minimised", true, false, Action::Minimized, true, true, true, 1, +2},
    {"closed", true, false, Action::Close, false, true, false, 0, 0},
    {"closed during a restart", true, true, Action::Close, false, true, false, 1, 0},
    {"destroyed", true, false, Action::Destroy, false, true, false, 0, 0},
    {"destroyed during a restart", true, true, Action::Destroy, false, true, false, 1, 0},
    {"Alt+Enter", true, false, Action::AltEnter, true, false, true, 1, 0},
    {"menu key", true, false, Action::AltAlone, true, false, true, 1, 0},
    {"desktop's quit request", true, false, Action::Quit, true, false, true, 0, 0},
};

// The tests work on the one application object that Application() returns, so whatever a test
// leaves in it has to be undone before the next.
class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window::InitVideo()); }
    void TearDown() override
    {
        // A destroy during a restart queues no quit message, so the flag is raised for the cleanup
        // and lowered again after it. The window is still there when a test leaves it open or a
        // fatal assertion cuts a row short.
        app.restartRequest = true;
        if (app.window)
            window::DestroyWindow(app.window);
        window::FreeDestroyedWindows();
        app.window = 0;
        app.restartRequest = false;
        // Pumps until a pass returns true, so that nothing still queued reaches the next test.
        while (!window::PumpMessages()) {
        }
        window::ShutdownVideo();
    }

    CApplication& app = Application();
};

TEST_F(WindowProcTest, MessagesSetTheApplicationFieldsAndTheQuitMessage)
{
    for (const ProcCase& row : CASES) {
        SCOPED_TRACE(row.name);
        app.window = CreateMainWindow(app, 320, 240, 0);
        ASSERT_NE(app.window, 0u);
        // Whatever the display server reported about the new window first.
        while (!window::PumpMessages()) {
        }
        // The starting state is reached through a real event, so the cursor count already fits it
        // before the action is measured.
        if (row.startActive)
            window::PushTestEvent(app.window, window::TestEvent::FocusGained);
        else
            window::PushTestEvent(app.window, window::TestEvent::FocusLost);
        ASSERT_EQ(window::PumpMessages(), true);
        // Set only after the pump above, because the focus event handled there changes these
        // fields itself.
        app.running = true;
        app.inactive = !row.startActive;
        app.restartRequest = row.restartRequest;
        app.settings.fullscreen = 0;
        // Taken after the starting event, so that cursorChange covers the action alone: a row that
        // gains the focus must end 2 below this value.
        const int32_t cursorBefore = window::CursorCount();

        int32_t pumped = 1;
        switch (row.action) {
        case Action::FocusGained: window::PushTestEvent(app.window, window::TestEvent::FocusGained); break;
        case Action::FocusLost: window::PushTestEvent(app.window, window::TestEvent::FocusLost); break;
        case Action::Minimized: window::PushTestEvent(app.window, window::TestEvent::Minimized); break;
        case Action::Close: window::PushTestEvent(app.window, window::TestEvent::Close); break;
        case Action::AltEnter: window::PushTestEvent(app.window, window::TestEvent::AltEnter); break;
        case Action::AltAlone: window::PushTestEvent(app.window, window::TestEvent::AltAlone); break;
        case Action::Quit: window::PushTestEvent(app.window, window::TestEvent::Quit); break;
        // Destroying is a direct call, not a pushed event; the pump below then shows whether it
        // left a quit message.
        case Action::Destroy: window::DestroyWindow(app.window); break;
        }
        // This is the game's own pump, which returns a number, unlike the window layer's pump used
        // above to drain the queue.
        pumped = PumpMessages(app);

        EXPECT_EQ(app.running, row.running);
        EXPECT_EQ(app.inactive, row.inactive);
        EXPECT_EQ(window::IsWindow(app.window), row.windowAlive);
        EXPECT_EQ(pumped, row.pumpResult);
        EXPECT_EQ(window::CursorCount() - cursorBefore, row.cursorChange);
        EXPECT_EQ(app.settings.fullscreen, 0);
        // The next pump finds nothing left, so a quit message came once.
        EXPECT_EQ(PumpMessages(app), 1);

        // Without the restart request, this destroy would queue a quit message that the next row
        // could take for its own.
        app.restartRequest = true;
        window::DestroyWindow(app.window);
        window::FreeDestroyedWindows();
        app.window = 0;
        app.restartRequest = false;
    }
}

TEST_F(WindowProcTest, NewWindowHidesTheSystemCursorAndHasTheGameStyle)
{
    const int32_t before = window::CursorCount();
    app.window = CreateMainWindow(app, 320, 240, 0);
    ASSERT_NE(app.window, 0u);
    // Creating the window hides the cursor once, even before any focus event is pumped. The window
    // is left for TearDown to destroy.
    EXPECT_EQ(window::CursorCount(), before - 1);
    EXPECT_EQ(window::GetWindowStyle(app.window), MAIN_WINDOW_STYLE);
    EXPECT_EQ(app.settings.width, 320);
    EXPECT_EQ(app.settings.height, 240);
}

} // namespace
} // namespace kv::game
