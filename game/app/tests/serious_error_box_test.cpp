// The "Serious error." box of the staged program on a real X server of its
// own (Xvfb, started by under_xvfb.sh), without a window manager and under
// one, over the game's window and over its full screen: the box shows on
// top, takes the keyboard, so that Return, Escape or Space typed on the
// keyboard (xdotool types into whatever window has the focus) ends the game
// with status 255 as a click on OK does, and SIGTERM ends it as at any other
// time. Skipped when not run on such a server or without xdotool.

#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros (None, Status) would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/tests/staged_game.h"
#include "game/app/tests/x11_windows.h"
#include "platform/os/message_window.h"
#include "platform/os/testing/child_process.h"
#include "platform/window/testing/window_manager.h"

namespace kv::game::test {
namespace {

constexpr int TIME_LIMIT_MS = 20000;
// The box is given a moment to take the focus once it shows.
constexpr std::chrono::milliseconds SETTLE{300};
// How long a slow X server or window manager may take beyond that to give
// the box the keyboard and the screen before the box is answered anyway.
constexpr std::chrono::milliseconds SETTLE_LIMIT{5000};
const char* const TEXT = "Screen file \"Gui/800/MM.xml\" is missing or damaged; the game cannot go on without it.";

enum class Answer { Key, Click, Terminate };

struct BoxCase {
    const char* name;
    bool fullscreen;
    Answer answer;
    const char* key; // for Answer::Key, as xdotool names it
};

const BoxCase CASES[] = {
    {"Return in a window", false, Answer::Key, "Return"},
    {"Escape in a window", false, Answer::Key, "Escape"},
    {"Space in a window", false, Answer::Key, "space"},
    {"a click on OK in a window", false, Answer::Click, nullptr},
    {"SIGTERM in a window", false, Answer::Terminate, nullptr},
    {"Return in full screen", true, Answer::Key, "Return"},
    {"SIGTERM in full screen", true, Answer::Terminate, nullptr},
};

class SeriousErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("KV_TEST_X_SERVER"))
            GTEST_SKIP() << "needs an X server of its own: run through under_xvfb.sh";
        if (!ShellSucceeds("command -v xdotool"))
            GTEST_SKIP() << "xdotool is not installed";
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        XSetErrorHandler(IgnoreXError);
        if (const char* manager = window::test::TestWindowManager()) {
            ASSERT_TRUE(window::test::WaitForWindowManager()) << manager << " did not start";
        }
        // The box shows only where the game is not told to run headless.
        unsetenv("KV_HEADLESS");
        ASSERT_TRUE(os::PaintMessageBox(TEXT, os::BoxIcon::Error, &m_picture));
    }
    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    // The box's inside as the screen shows it, against its own picture: the
    // largest difference of one channel.
    int ScreenDifference(Window box)
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, box, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, unsigned(m_picture.width),
                                  unsigned(m_picture.height), AllPlanes, ZPixmap);
        if (!image)
            return 256;
        int largest = 0;
        for (int row = 0; row < m_picture.height; ++row) {
            for (int column = 0; column < m_picture.width; ++column) {
                const uint32_t shown = uint32_t(XGetPixel(image, column, row));
                const uint32_t painted = m_picture.pixels[size_t(row) * size_t(m_picture.width) + size_t(column)];
                for (int shift = 0; shift < 24; shift += 8)
                    largest = std::max(largest, std::abs(int((shown >> shift) & 0xFF) - int((painted >> shift) & 0xFF)));
            }
        }
        XDestroyImage(image);
        return largest;
    }

    // What the screen shows of the box and whether it has the keyboard.
    void Observe(Window box)
    {
        m_screenDifference = ScreenDifference(box);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        m_focusOnBox = focus == box;
    }

    // The player's answer to the box.
    bool Reply(const BoxCase& c, Window box)
    {
        if (c.answer == Answer::Terminate)
            return true;
        if (c.answer == Answer::Key) {
            ShellSucceeds(std::string("xdotool key ") + c.key);
        } else {
            int x = 0, y = 0;
            Window child = 0;
            const os::SBoxRect& button = m_picture.button;
            XTranslateCoordinates(m_display, box, DefaultRootWindow(m_display), button.x + button.width / 2,
                                  button.y + button.height / 2, &x, &y, &child);
            ShellSucceeds("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        }
        return false;
    }

    Display* m_display = nullptr;
    os::SBoxPicture m_picture;
    int m_screenDifference = -1;
    bool m_focusOnBox = false;
};

TEST_F(SeriousErrorBoxTest, TheBoxShowsOnTopTakesTheKeyboardAndEndsTheGameOnEveryAnswer)
{
    for (const BoxCase& c : CASES) {
        SCOPED_TRACE(c.name);
        CStagedGameCopy game;
        game.Remove("Data/Gui/800/MM.xml");
        if (c.fullscreen) {
            std::string config = game.ReadText("Data/config.txt");
            const std::string windowed = "<fullscreen value=\"false\" />";
            const size_t at = config.find(windowed);
            ASSERT_NE(at, std::string::npos) << config;
            game.WriteText("Data/config.txt", config.replace(at, windowed.size(), "<fullscreen value=\"true\" />"));
        }
        m_screenDifference = -1;
        m_focusOnBox = false;
        using Clock = std::chrono::steady_clock;
        Clock::time_point seen{};
        bool answered = false;
        const auto answer = [&] {
            if (answered)
                return false;
            const Window box = FindShownWindow(m_display, DefaultRootWindow(m_display), "Serious error.");
            if (!box)
                return false;
            if (seen == Clock::time_point{})
                seen = Clock::now();
            if (Clock::now() - seen < SETTLE)
                return false;
            Observe(box);
            if ((!m_focusOnBox || m_screenDifference > 2) && Clock::now() - seen < SETTLE + SETTLE_LIMIT)
                return false;
            answered = true;
            return Reply(c, box);
        };
        const os::test::SChildResult result = os::test::RunChild(
            {StagedProgram(), "--home", game.Home()}, GameEnvironment(game.At("leaks.supp")), TIME_LIMIT_MS, answer);
        ASSERT_TRUE(result.started);
        EXPECT_TRUE(answered) << "the box never showed\n" << result.standardError;
        EXPECT_FALSE(result.timedOut) << "the game went on after the answer";
        EXPECT_TRUE(result.exited) << result.standardError;
        EXPECT_EQ(result.exitStatus, 255);
        EXPECT_NE(result.standardError.find(std::string("Serious error. ") + TEXT + "\n"), std::string::npos)
            << result.standardError;
        EXPECT_TRUE(m_focusOnBox) << "the keyboard focus stayed elsewhere";
        EXPECT_LE(m_screenDifference, 2) << "the screen does not show the box";
    }
}

} // namespace
} // namespace kv::game::test
