// The staged program's window on a real X server of its own under a window
// manager (Xvfb and openbox, started by under_xvfb.sh): asked for another
// size, as a player dragging its frame asks, it keeps the size the game
// draws, so the picture never sits in a corner with black around it.
// Skipped without a window manager (nothing then lets a player resize a
// window), off such a server, or without xdotool.

#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros (None, Status) would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/tests/staged_game.h"
#include "game/app/tests/x11_windows.h"
#include "platform/os/testing/child_process.h"
#include "platform/window/testing/window_manager.h"

namespace kv::game::test {
namespace {

constexpr int TIME_LIMIT_MS = 30000;
constexpr std::chrono::milliseconds SETTLE{500};

TEST(GameWindowX11, AResizeKeepsTheSizeTheGameDraws)
{
    if (!std::getenv("KV_TEST_X_SERVER"))
        GTEST_SKIP() << "needs an X server of its own: run through under_xvfb.sh";
    const char* manager = window::test::TestWindowManager();
    if (!manager)
        GTEST_SKIP() << "without a window manager nothing lets the player resize the window";
    if (!ShellSucceeds("command -v xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler(IgnoreXError);
    ASSERT_TRUE(window::test::WaitForWindowManager()) << manager << " did not start";

    const struct {
        const char* name;
        int width, height;
    } cases[] = {
        {"larger", 1100, 850},
        {"smaller", 500, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStagedGameCopy game;
        using Clock = std::chrono::steady_clock;
        Clock::time_point seen{}, asked{};
        int width = 0, height = 0;
        const auto resize = [&] {
            const Window window = FindShownWindow(display, DefaultRootWindow(display), "Tovrick 3D");
            if (!window)
                return false;
            const Clock::time_point now = Clock::now();
            if (seen == Clock::time_point{})
                seen = now;
            if (asked == Clock::time_point{}) {
                if (now - seen < SETTLE)
                    return false;
                asked = now;
                ShellSucceeds("xdotool windowsize " + std::to_string(window) + " " + std::to_string(c.width) + " " +
                              std::to_string(c.height));
                return false;
            }
            if (now - asked < SETTLE)
                return false;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, window, &attributes)) {
                width = attributes.width;
                height = attributes.height;
            }
            return true;
        };
        const os::test::SChildResult result = os::test::RunChild({StagedProgram(), "--home", game.Home()},
                                                                 GameEnvironment(game.At("leaks.supp")), TIME_LIMIT_MS, resize);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut) << result.standardError;
        EXPECT_NE(asked, Clock::time_point{}) << "the window never showed\n" << result.standardError;
        EXPECT_EQ(width, 800);
        EXPECT_EQ(height, 600);
    }
    XCloseDisplay(display);
}

} // namespace
} // namespace kv::game::test
