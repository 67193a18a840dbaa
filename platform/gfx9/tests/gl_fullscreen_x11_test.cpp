// Full screen on a real X server of 1280 x 1024 pixels (Xvfb, started by
// under_xvfb.sh), without a window manager and under one: the window covers
// the display, the picture fills it at its aspect between black bars, and
// the screen shows exactly that. Skipped when not run on such a server.

#include "platform/gfx9/gl/gl_device.h"
#include "platform/gfx9/tests/gl_draw_fixture.h"
#include "platform/window/testing/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kv::gfx9 {
namespace {

constexpr int SCREEN_WIDTH = 1280, SCREEN_HEIGHT = 1024;
constexpr uint32_t BLACK = 0x000000, RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;
// The bare root window, so that what the game window does not cover shows.
constexpr uint32_t ROOT_COLOUR = 0xFF00FF;

class X11FullScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("KV_TEST_X_SERVER"))
            GTEST_SKIP() << "needs an X server of its own: run through under_xvfb.sh";
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        ASSERT_EQ(DisplayWidth(m_display, DefaultScreen(m_display)), SCREEN_WIDTH);
        ASSERT_EQ(DisplayHeight(m_display, DefaultScreen(m_display)), SCREEN_HEIGHT);
        const Window root = DefaultRootWindow(m_display);
        XSetWindowBackground(m_display, root, ROOT_COLOUR);
        XClearWindow(m_display, root);
        XSync(m_display, False);
        if (const char* manager = window::test::TestWindowManager()) {
            ASSERT_TRUE(window::test::WaitForWindowManager()) << manager << " did not start";
        }
        direct3d = CreateGlDirect3D(SDK_VERSION);
        ASSERT_NE(direct3d, nullptr);
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    }
    void TearDown() override
    {
        if (device)
            device->Release();
        if (window)
            SDL_DestroyWindow(window);
        if (direct3d)
            direct3d->Release();
        if (m_display)
            XCloseDisplay(m_display);
    }

    // The screen as the X server shows it, 0xRRGGBB, top row first.
    std::vector<uint32_t> Screen()
    {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT,
                                  AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, ROOT_COLOUR);
        if (!image)
            return pixels;
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                pixels[size_t(y) * SCREEN_WIDTH + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
        }
        XDestroyImage(image);
        return pixels;
    }

    // Where the game window is on the screen and its size, as the X server has them.
    SDL_Rect ServerPlace()
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        EXPECT_TRUE(SDL_GetWindowWMInfo(window, &info));
        Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(m_display, info.info.x11.window, &root, &x, &y, &width, &height, &border, &depth);
        XTranslateCoordinates(m_display, info.info.x11.window, root, 0, 0, &x, &y, &child);
        return {x, y, int(width), int(height)};
    }

    // A frame with one colour per quarter of the picture, so that each
    // corner shows where it went.
    void DrawQuarters(uint32_t width, uint32_t height)
    {
        const int32_t w = int32_t(width), h = int32_t(height);
        const Rect quarters[] = {
            {0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}, {0, h / 2, w / 2, h}, {w / 2, h / 2, w, h}};
        const uint32_t colours[] = {0xFF000000 | RED, 0xFF000000 | GREEN, 0xFF000000 | BLUE, 0xFF000000 | WHITE};
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        for (int quarter = 0; quarter < 4; ++quarter)
            device->Clear(1, &quarters[quarter], D3DCLEAR_TARGET, colours[quarter], 1.0f, 0);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3D_OK);
    }

    // Frames are drawn until the screen shows what `shows` looks for: a
    // window manager places the window when it gets to it, and the X
    // server shows a frame once it has taken it. A few seconds at most.
    std::vector<uint32_t> DrawUntil(uint32_t width, uint32_t height, bool (*shows)(const std::vector<uint32_t>&))
    {
        std::vector<uint32_t> screen;
        for (int frame = 0; frame < 100; ++frame) {
            SDL_PumpEvents();
            DrawQuarters(width, height);
            screen = Screen();
            if (shows(screen))
                break;
            SDL_Delay(50);
        }
        return screen;
    }

    Display* m_display = nullptr;
    Direct3D* direct3d = nullptr;
    Device* device = nullptr;
    SDL_Window* window = nullptr;
};

uint32_t At(const std::vector<uint32_t>& screen, int x, int y)
{
    return screen[size_t(y) * SCREEN_WIDTH + size_t(x)];
}

bool RootShows(const std::vector<uint32_t>& screen)
{
    return At(screen, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1) == ROOT_COLOUR;
}

bool CornerIsWhite(const std::vector<uint32_t>& screen)
{
    return At(screen, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1) != ROOT_COLOUR &&
           At(screen, SCREEN_WIDTH - 1, SCREEN_HEIGHT / 2 + 64) == WHITE;
}

TEST_F(X11FullScreenTest, TheWindowCoversTheDisplayAndThePictureKeepsItsAspectBetweenBlackBars)
{
    struct SCase {
        const char* name;
        uint32_t width, height;
        SDL_Rect picture; // on the screen
    };
    const SCase cases[] = {
        {"800 x 600: bars above and below", 800, 600, {0, 32, 1280, 960}},
        {"640 x 480: bars above and below", 640, 480, {0, 32, 1280, 960}},
        {"the desktop's own size", 1280, 1024, {0, 0, 1280, 1024}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // As the game makes it: a hidden window of the mode's size at the
        // desktop's corner, shown, then the device made in full screen.
        window = SDL_CreateWindow("game", 0, 0, int(c.width), int(c.height), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_ShowWindow(window);
        PresentParameters parameters = testing::WindowedParameters(c.width, c.height);
        parameters.windowed = 0;
        parameters.swapEffect = D3DSWAPEFFECT_DISCARD;
        ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, SDL_GetWindowID(window),
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device),
                  D3D_OK);

        const std::vector<uint32_t> screen = DrawUntil(c.width, c.height, CornerIsWhite);
        const SDL_Rect place = ServerPlace();
        EXPECT_EQ(place.x, 0);
        EXPECT_EQ(place.y, 0);
        EXPECT_EQ(place.w, SCREEN_WIDTH);
        EXPECT_EQ(place.h, SCREEN_HEIGHT);
        const SDL_Rect& p = c.picture;
        EXPECT_EQ(At(screen, p.x, p.y), RED);
        EXPECT_EQ(At(screen, p.x + p.w - 1, p.y), GREEN);
        EXPECT_EQ(At(screen, p.x, p.y + p.h - 1), BLUE);
        EXPECT_EQ(At(screen, p.x + p.w - 1, p.y + p.h - 1), WHITE);
        int barPixelsNotBlack = 0, rootPixels = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                const bool inPicture = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
                barPixelsNotBlack += !inPicture && At(screen, x, y) != BLACK;
                rootPixels += At(screen, x, y) == ROOT_COLOUR;
            }
        }
        EXPECT_EQ(barPixelsNotBlack, 0);
        EXPECT_EQ(rootPixels, 0);

        // A window again: back to the mode's size, where it was before full screen.
        PresentParameters windowed = testing::WindowedParameters(c.width, c.height);
        ASSERT_EQ(device->Reset(&windowed), D3D_OK);
        if (c.width < uint32_t(SCREEN_WIDTH)) {
            DrawUntil(c.width, c.height, RootShows);
            const SDL_Rect again = ServerPlace();
            EXPECT_EQ(again.w, int(c.width));
            EXPECT_EQ(again.h, int(c.height));
            if (!window::test::TestWindowManager()) {
                EXPECT_EQ(again.x, 0);
                EXPECT_EQ(again.y, 0);
            }
        }
        device->Release();
        device = nullptr;
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

} // namespace
} // namespace kv::gfx9
