// The OpenGL device, headless (SDL_VIDEODRIVER=offscreen on Mesa).

#include "platform/gfx9/gl/gl_device.h"
#include "platform/gfx9/tests/gl_draw_fixture.h"

#include <gtest/gtest.h>
#include <SDL.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::gfx9 {
namespace {

// Owns the Direct3D object and at most one device for a test. A test that releases the device
// itself sets the pointer back to null, or TearDown would release it a second time.
struct GlFixture : ::testing::Test {
    Direct3D* direct3d = nullptr;
    Device* device = nullptr;

    void SetUp() override
    {
        direct3d = CreateGlDirect3D(SDK_VERSION);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use
        // direct3d without checking it.
        ASSERT_NE(direct3d, nullptr);
    }
    void TearDown() override
    {
        // The device goes before the object that made it. It is null in tests that never opened
        // one or have already released it.
        if (device)
            device->Release();
        if (direct3d)
            direct3d->Release();
    }

    PresentParameters Windowed(uint32_t width, uint32_t height)
    {
        return testing::WindowedParameters(width, height);
    }

    // Passes 0 as the window, so the device is opened without a game window. A failed assertion
    // leaves only this helper, not the calling test.
    void Open(uint32_t width, uint32_t height)
    {
        PresentParameters parameters = Windowed(width, height);
        ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                         &device),
                  D3D_OK);
    }

    // Reads the back buffer as one 0xAARRGGBB value per pixel, top row first, so pixel x, y lies
    // at y * width + x. A wrong size is reported but does not stop the test.
    std::vector<uint32_t> Pixels(uint32_t expectWidth, uint32_t expectHeight)
    {
        std::vector<uint32_t> pixels;
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(ReadBackBuffer(device, &pixels, &width, &height));
        EXPECT_EQ(width, expectWidth);
        EXPECT_EQ(height, expectHeight);
        return pixels;
    }
};

// Checks that the two listings agree: each index below the count must give a mode of the requested
// format, no larger than the desktop, and the desktop's own size must turn up among them.
TEST_F(GlFixture, ModeListHoldsTheDesktopInBothFormatsAndFitsIt)
{
    DisplayMode desktop{};
    ASSERT_EQ(direct3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    for (uint32_t format : {uint32_t(D3DFMT_X8R8G8B8), uint32_t(D3DFMT_R5G6B5)}) {
        uint32_t count = direct3d->GetAdapterModeCount(0, format);
        ASSERT_GE(count, 1u);
        bool sawDesktop = false;
        for (uint32_t i = 0; i < count; ++i) {
            DisplayMode mode{};
            ASSERT_EQ(direct3d->EnumAdapterModes(0, format, i, &mode), D3D_OK);
            EXPECT_EQ(mode.format, format);
            EXPECT_LE(mode.width, desktop.width);
            EXPECT_LE(mode.height, desktop.height);
            sawDesktop |= mode.width == desktop.width && mode.height == desktop.height;
        }
        EXPECT_TRUE(sawDesktop);
    }
    // A format with alpha is a back buffer format and not a display mode, so no modes are listed
    // for it.
    EXPECT_EQ(direct3d->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
}

TEST_F(GlFixture, ClearedBackBufferReadsBackTheClearColourEverywhere)
{
    Open(64, 48);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF3366CC, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    std::vector<uint32_t> pixels = Pixels(64, 48);
    // An assertion and not an expectation, so a wrong colour stops at the first bad pixel instead
    // of reporting up to 3072 of them.
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], 0xFF3366CCu) << "pixel " << i % 64 << "," << i / 64;
}

// Direct3D and OpenGL differ here: glClear obeys the colour mask and ignores the viewport, while
// Direct3D's Clear does the opposite. The device has to bridge both differences.
TEST_F(GlFixture, ClearIgnoresTheWriteMaskStatesAndStaysInsideTheViewport)
{
    Open(32, 32);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    // Fills the whole target while the viewport still covers it, so that the smaller clear
    // afterwards has a known background. It must work although all colour writes are switched off.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    Viewport topLeft{0, 0, 16, 8, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&topLeft), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    std::vector<uint32_t> pixels = Pixels(32, 32);
    // The second clear may colour only the 16 by 8 corner, 128 of the 1024 pixels. Checking from
    // the top also shows whether the viewport's rows are counted the right way up.
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            ASSERT_EQ(pixels[y * 32 + x], x < 16 && y < 8 ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
}

TEST_F(GlFixture, ResetRemakesTheBackBufferAtTheNewSize)
{
    Open(32, 32);
    PresentParameters larger = Windowed(80, 60);
    ASSERT_EQ(device->Reset(&larger), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    std::vector<uint32_t> pixels = Pixels(80, 60);
    // The first and last pixels, indices 0 and 4799, lie in opposite corners, so a clear still
    // limited to the old 32 by 32 area would miss the last one.
    EXPECT_EQ(pixels.front(), 0xFF00FF00u);
    EXPECT_EQ(pixels.back(), 0xFF00FF00u);
    // One pixel wider than the new back buffer, which is enough to be refused.
    Viewport outside{0, 0, 81, 60, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&outside), D3DERR_INVALIDCALL);
}

TEST_F(GlFixture, TwoFramesPresentAndSceneNestingIsRefused)
{
    Open(40, 30);
    Rect whole{0, 0, 40, 30};
    // Two different colours, so that a second frame still showing the first one is noticed.
    for (uint32_t colour : {0xFF112233u, 0xFF445566u}) {
        ASSERT_EQ(device->TestCooperativeLevel(), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        // The refused call must leave the first scene open, since the EndScene below still has to
        // succeed.
        EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        EXPECT_EQ(device->Present(&whole, &whole, 0, nullptr), D3D_OK);
        // Index 620 is the pixel at 20, 15 in the middle of the picture, read after Present.
        EXPECT_EQ(Pixels(40, 30)[40 * 15 + 20], colour);
    }
    // Both scenes were closed in the loop, so there is none left to end.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(GlFixture, CaptureHookWritesEachPresentedFrameAsPng)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gfx9-capture-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Set before the device is opened and removed only after the second Present, so it is in force
    // for the device's creation and for both frames.
    setenv("KV_CAPTURE", folder.c_str(), 1);
    Open(8, 4);
    Viewport left{0, 0, 4, 4, 0.0f, 1.0f};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    device->SetViewport(&left);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF8000, 1.0f, 0);
    device->Present(nullptr, nullptr, 0, nullptr);
    // Nothing is drawn in between, yet this frame must get a file of its own. Numbering starts at
    // zero, so it is frame00001.png.
    device->Present(nullptr, nullptr, 0, nullptr);
    unsetenv("KV_CAPTURE");

    EXPECT_TRUE(std::filesystem::exists(folder / "frame00001.png"));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (folder / "frame00000.png").c_str()));
    // Bytes in the order blue, green, red, alpha read as 0xAARRGGBB on a little-endian machine,
    // which is the layout of the Direct3D colours compared below.
    image.format = PNG_FORMAT_BGRA;
    // The size macro counts bytes, and a pixel takes four: 8 by 4 pixels are 128 bytes, or 32
    // values.
    std::vector<uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(image.width, 8u);
    ASSERT_EQ(image.height, 4u);
    // The left half was cleared last through the narrowed viewport and must be orange, while the
    // right half keeps the blue of the first clear. The comparison also catches a picture stored
    // mirrored or upside down.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(pixels[y * 8 + x], x < 4 ? 0xFFFF8000u : 0xFF0000FFu) << x << "," << y;
    std::filesystem::remove_all(folder);
}

// The device draws straight into the window only if no framebuffer was asked for and the back
// buffer has the window's size. The window is made at 32 by 32, so a reset to a width of 48 must
// leave it and a reset to 32 must keep it. Read-back and Present have to work either way.
TEST_F(GlFixture, BackBufferIsTheWindowsOwnWhereItFitsAndAFramebufferObjectElsewhere)
{
    struct SCase {
        const char* name;
        bool framebufferAsked;
        uint32_t resetWidth; // 0: no reset
        bool intoWindow;
    } const CASES[] = {
        {"window of the mode's size", false, 0, true},
        {"framebuffer asked for", true, 0, false},
        {"reset to another size than the window's", false, 48, false},
        {"reset to the window's size", false, 32, true},
    };
    for (const SCase& c : CASES) {
        SCOPED_TRACE(c.name);
        // Returns the previous setting, which the end of each round puts back, because the choice
        // outlives the device and would carry over to other tests.
        bool kept = UseFramebufferBackBuffer(c.framebufferAsked);
        Open(32, 32);
        if (c.resetWidth) {
            PresentParameters parameters = Windowed(c.resetWidth, 32);
            ASSERT_EQ(device->Reset(&parameters), D3D_OK);
        }
        EXPECT_EQ(DrawsIntoWindow(device), c.intoWindow);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f, 0);
        std::vector<uint32_t> pixels = Pixels(c.resetWidth ? c.resetWidth : 32, 32);
        EXPECT_EQ(pixels.back(), 0xFF204060u);
        EXPECT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3D_OK);
        device->Release();
        // Cleared so that the next round's Open starts without a device and TearDown does not
        // release this one again.
        device = nullptr;
        UseFramebufferBackBuffer(kept);
    }
}

// The Direct3D object already exists from SetUp when this window is created, so the device has to
// adopt a window that was not there before.
TEST_F(GlFixture, AGameWindowMadeAfterTheDirect3DObjectIsDrawnIntoDirectly)
{
    bool kept = UseFramebufferBackBuffer(false);
    SDL_Window* window = SDL_CreateWindow("game", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    PresentParameters parameters = Windowed(64, 48);
    ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, SDL_GetWindowID(window), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &parameters, &device),
              D3D_OK);
    EXPECT_TRUE(DrawsIntoWindow(device));
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF506070, 1.0f, 0);
    EXPECT_EQ(Pixels(64, 48)[64 * 24 + 32], 0xFF506070u);
    EXPECT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3D_OK);
    // The device draws into this window, so it is released before the window is destroyed.
    device->Release();
    device = nullptr;
    SDL_DestroyWindow(window);
    UseFramebufferBackBuffer(kept);
}

// Full screen where the window did not take the mode's size (the desktop's
// size, or left as it was): the picture fills the window as far as its
// aspect lets, centred between black bars, and captures keep the mode's size.
TEST_F(GlFixture, FullScreenInAWindowOfAnotherSizeShowsThePictureWholeBetweenBlackBars)
{
    // The picture is the rectangle it should cover in the window, in pixels from the top left,
    // with right and bottom just outside it.
    struct SCase {
        const char* name;
        uint32_t width, height;
        int windowWidth, windowHeight;
        Rect picture;
    };
    // The smaller of the two scales decides. For 32 by 24 in 64 by 64 they are 2 and 2.67, so the
    // picture becomes 64 by 48 and the 16 rows left over split into 8 above and 8 below. For 24 by
    // 24 in 64 by 48 the height decides: 48 by 48, with 8 columns on each side.
    const SCase cases[] = {
        {"window of the mode's size", 32, 24, 32, 24, {0, 0, 32, 24}},
        {"taller window: bars above and below", 32, 24, 64, 64, {0, 8, 64, 56}},
        {"wider window: bars left and right", 24, 24, 64, 48, {8, 0, 56, 48}},
        {"larger window of the same aspect", 32, 24, 64, 48, {0, 0, 64, 48}},
    };
    constexpr uint32_t BLACK = 0xFF000000, RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF;
    constexpr uint32_t WHITE = 0xFFFFFFFF;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Window* window =
            SDL_CreateWindow("game", 0, 0, c.windowWidth, c.windowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        PresentParameters parameters = Windowed(c.width, c.height);
        // Zero asks for full screen. The window keeps the size given in the case, which is what
        // makes scaling necessary.
        parameters.windowed = 0;
        parameters.swapEffect = D3DSWAPEFFECT_DISCARD;
        ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, SDL_GetWindowID(window),
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device),
                  D3D_OK);
        // One colour per quarter, so that each corner of the picture shows where it went.
        const int32_t w = int32_t(c.width), h = int32_t(c.height);
        const Rect quarters[] = {{0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}, {0, h / 2, w / 2, h}, {w / 2, h / 2, w, h}};
        const uint32_t colours[] = {RED, GREEN, BLUE, WHITE};
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        for (int quarter = 0; quarter < 4; ++quarter)
            device->Clear(1, &quarters[quarter], D3DCLEAR_TARGET, colours[quarter], 1.0f, 0);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3D_OK);

        std::vector<uint32_t> shown;
        uint32_t shownWidth = 0, shownHeight = 0;
        // Reads what the window shows, bars included, and not the back buffer, so its size is the
        // window's and not the mode's.
        ASSERT_TRUE(ReadWindowPixels(device, &shown, &shownWidth, &shownHeight));
        ASSERT_EQ(shownWidth, uint32_t(c.windowWidth));
        ASSERT_EQ(shownHeight, uint32_t(c.windowHeight));
        auto at = [&](int x, int y) { return shown[size_t(y) * shownWidth + size_t(x)]; };
        const Rect& p = c.picture;
        EXPECT_EQ(at(p.left, p.top), RED);
        EXPECT_EQ(at(p.right - 1, p.top), GREEN);
        EXPECT_EQ(at(p.left, p.bottom - 1), BLUE);
        EXPECT_EQ(at(p.right - 1, p.bottom - 1), WHITE);
        // Counts wrong pixels outside the picture and checks the total once, which gives one
        // message instead of one for each pixel. In the taller case 1024 pixels lie in the bars.
        int litBarPixels = 0;
        for (int x = 0; x < c.windowWidth; ++x) {
            for (int y = 0; y < c.windowHeight; ++y) {
                bool inPicture = x >= p.left && x < p.right && y >= p.top && y < p.bottom;
                litBarPixels += !inPicture && at(x, y) != BLACK;
            }
        }
        EXPECT_EQ(litBarPixels, 0);
        // Captures and read-backs keep the mode's size.
        std::vector<uint32_t> backBuffer = Pixels(c.width, c.height);
        EXPECT_EQ(backBuffer.front(), RED);
        EXPECT_EQ(backBuffer.back(), WHITE);
        device->Release();
        device = nullptr;
        SDL_DestroyWindow(window);
    }
}

// Tries values at the edges of the accepted ranges. Stage 7 is the last of eight and stage 8 is
// refused, and the render state limit is itself the first number outside.
TEST_F(GlFixture, StateCallsAreAcceptedAndOutOfRangeOnesRefused)
{
    Open(16, 16);
    EXPECT_EQ(device->SetRenderState(D3DRS_CULLMODE, 1), D3D_OK);
    EXPECT_EQ(device->SetRenderState(RENDER_STATE_LIMIT, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(7, D3DTSS_CONSTANT, 1), D3D_OK);
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(15, D3DSAMP_DMAPOFFSET, 0), D3D_OK);
    // All fields are zero, so the light has no valid type, and Direct3D light types start at 1.
    Light none{};
    EXPECT_EQ(device->SetLight(0, &none), D3DERR_INVALIDCALL);
    Matrix identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    EXPECT_EQ(device->SetTransform(D3DTS_TEXTURE7, &identity), D3D_OK);
    // The texture transforms occupy 16 to 23, so 24 is the first number past D3DTS_TEXTURE7 and
    // names no transform.
    EXPECT_EQ(device->SetTransform(24, &identity), D3DERR_INVALIDCALL);
}

} // namespace
} // namespace kv::gfx9
