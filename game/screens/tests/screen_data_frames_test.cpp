// The shipped screens of 800 x 600 drawn headless through the staged render
// module, the 2D batch and the FreeType fonts, over a plain dark ground (the
// scenes behind them are not drawn), compared with reference images
// (KV_UPDATE_GOLDEN=1 rewrites them).

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/draw2d/batch2d.h"
#include "engine/services/engine_services.h"
#include "game/app/application.h"
#include "game/screens/screens.h"
#include "game/screens/tests/screen_fixture.h"
#include "game/widgets/widget_desktop.h"
#include "kv/IDrawcore.h"
#include "kv/IMemory.h"
#include "kv/IShader.h"
#include "kv/ISystem.h"
#include "kv/Types.h"
#include "platform/font/freetype/freetype_font.h"
#include "platform/gfx9/tests/golden.h"

namespace kv::game::test {
namespace {

// Draws each shipped screen once through the real render module, batch and fonts and compares the
// captured picture with a stored PNG. The Start and Stop overrides hand these real parts to the
// base fixture, and SetUp then loads the texts the screens name. For each case the test opens a
// screen, optionally clicks a button or shows some boxes, and calls Frame. Frame has the device
// write the presented picture to a scratch folder and reads it back as pixels.
constexpr uint32_t WIDTH = 800, HEIGHT = 600;
// Part of every reference image: changing it means writing all of them again.
constexpr uint32_t GROUND = 0xFF101828u;

class ScreenFramesTest : public ScreenTest {
protected:
    IDrawcore* StartKernel() override
    {
        m_drawcore = static_cast<IDrawcore*>(m_system->GetInterface(FourCC("IRKL"), 20));
        // m_drawcore keeps its pointer even when Init or the display mode fails and null is
        // returned, so StopKernel can still release it.
        if (!m_drawcore || m_drawcore->Init() != 1 || m_drawcore->SetDisplayMode(WIDTH, HEIGHT, 32, 0, 0, 0) != 1)
            return nullptr;
        return m_drawcore;
    }
    void StopKernel() override
    {
        if (m_drawcore) {
            // Shutdown comes first, because the object may be gone after Release.
            m_drawcore->Shutdown();
            m_drawcore->Release();
        }
    }
    font::IFontSystem* Fonts() override
    {
        // The fixture keeps ownership; the caller gets a borrowed pointer that lasts as long as
        // m_fonts.
        m_fonts = font::CreateFreeTypeFontSystem();
        return m_fonts.get();
    }
    CBatch2D* StartBatch() override
    {
        m_shader = m_services->LoadShaderFile("Shader/2d.sha");
        if (!m_shader)
            return nullptr;
        m_batch = new CBatch2D(m_drawcore, SScreenRect{0, 0, int32_t(WIDTH), int32_t(HEIGHT)}, m_shader);
        return m_batch;
    }
    void StopBatch() override
    {
        // The batch was built on the shader, so it is released before the shader's own reference
        // is given up.
        if (m_batch)
            m_batch->Release();
        if (m_shader)
            m_shader->Release();
    }

    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        // StartBatch returns null when the shader does not load; this stops the test before
        // anything is drawn.
        ASSERT_NE(m_batch, nullptr);
        m_services->LoadTextBase("Gui/TextEnglish.xml");
    }

    // The frame of the shown screen, 0xAARRGGBB from the top row down, read
    // back from the presented frame the device writes.
    std::vector<uint32_t> Frame()
    {
        const std::string folder = (m_scratch / "frames").string();
        // The folder is emptied so that the loop below cannot pick up the picture of an earlier
        // case.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Set only around this one frame, so that no other frame lands in the folder.
        setenv("KV_CAPTURE", folder.c_str(), 1);
        EXPECT_EQ(m_drawcore->BeginFrame(), 1);
        m_drawcore->Clear(CLEAR_TARGET | CLEAR_DEPTH, GROUND, 1.0f, 0);
        const float clip[4] = {0, 0, float(WIDTH), float(HEIGHT)};
        m_desktop->RenderAll(clip);
        // Widgets drawn into the batch must reach the device before EndFrame, or they would be
        // absent from the captured picture.
        m_batch->Flush(0);
        m_drawcore->EndFrame();
        m_drawcore->Present();
        unsetenv("KV_CAPTURE");
        // Stays empty when no file can be read, and a picture of the wrong width empties it again.
        // A wrong height is left to the size check in the test.
        std::vector<uint32_t> pixels;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_file(&image, entry.path().c_str()))
                continue;
            image.format = PNG_FORMAT_BGRA; // 0xAARRGGBB words on a little-endian machine
            // The macro gives bytes, four to a pixel: 800 x 600 needs 1,920,000 bytes, or 480,000
            // words.
            pixels.assign(PNG_IMAGE_SIZE(image) / 4, 0);
            if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) || image.width != WIDTH)
                pixels.clear();
        }
        return pixels;
    }

    IDrawcore* m_drawcore = nullptr;
    std::unique_ptr<font::IFontSystem> m_fonts;
    IShader* m_shader = nullptr;
    CBatch2D* m_batch = nullptr;
};

TEST_F(ScreenFramesTest, TheScreensMatchTheirReferences)
{
    struct SCase {
        const char* name;
        ScreenId screen;
        const char* clicked; // a button clicked after opening, or null
        // An empty list leaves both entries null, and the loop below skips those.
        const char* shown[2]; // controls shown after opening
    };
    const SCase cases[] = {
        {"main_menu", ScreenId::MainMenu, nullptr, {}},
        {"main_menu_quit", ScreenId::MainMenu, "Exit", {}},
        {"level_select", ScreenId::LevelSelect, nullptr, {}},
        {"options", ScreenId::Options, nullptr, {}},
        {"credits", ScreenId::Credits, nullptr, {}},
        {"in_game", ScreenId::InGame, nullptr, {}},
        {"in_game_restart", ScreenId::InGame, "Restart", {}},
        {"in_game_solved", ScreenId::InGame, nullptr, {"DialogFinish", "LEV_FIN_DID"}},
    };
    // The options show the music folder of the settings.
    const char folder[] = "Data/Music";
    // A copy in memory from the game's allocator, as the setting is a writable string. The size of
    // the array includes the closing zero: 11 bytes for 10 characters.
    Application().settings.musicFolder = static_cast<char*>(m_memory->Alloc(sizeof folder));
    std::memcpy(Application().settings.musicFolder, folder, sizeof folder);
    for (const SCase& c : cases) {
        Open(c.screen);
        ASSERT_NE(m_game->screens.dialog, nullptr) << c.name;
        if (c.clicked)
            Click(c.clicked);
        for (const char* name : c.shown)
            if (name)
                ShowControl(*m_game, name);
        const std::vector<uint32_t> pixels = Frame();
        // Stops at a missing or wrongly sized picture, while a mere mismatch below lets the
        // remaining screens be compared too.
        ASSERT_EQ(pixels.size(), size_t(WIDTH) * HEIGHT) << c.name;
        EXPECT_TRUE(gfx9::testing::MatchesGolden(std::string(KV_SCREEN_GOLDEN_DIR) + "/" + c.name + ".png", pixels,
                                                 WIDTH, HEIGHT))
            << c.name;
    }
}

} // namespace
} // namespace kv::game::test
