// The screens drawn headless on the staged render module at 800 x 600, the
// staged screen files, images, fonts and texts, compared with reference
// frames.

#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw2d/batch2d.h"
#include "engine/services/engine_services.h"
#include "game/state/application.h"
#include "game/screens/counters.h"
#include "game/screens/screens.h"
#include "game/app/testing/screen_fixture.h"
#include "game/widgets/screen_widget.h"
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

namespace fs = std::filesystem;

constexpr uint32_t WIDTH = 800;
constexpr uint32_t HEIGHT = 600;
// The scene behind the widgets is not drawn here; a dark blue stands in.
constexpr uint32_t BACKGROUND = 0xFF101828u;

struct FrameTest : ScreenTest {
    IDrawcore* m_drawcore = nullptr;
    std::unique_ptr<font::IFontSystem> m_fonts = font::CreateFreeTypeFontSystem();
    IShader* m_shader = nullptr;
    CBatch2D* m_batch = nullptr;

    IDrawcore* StartKernel() override
    {
        m_drawcore = static_cast<IDrawcore*>(m_system->GetInterface(FourCC("IRKL"), 20));
        if (!m_drawcore)
            return nullptr;
        EXPECT_EQ(m_drawcore->Init(), 1);
        EXPECT_EQ(m_drawcore->SetDisplayMode(WIDTH, HEIGHT, 32, 0, 0, 0), 1);
        return m_drawcore;
    }
    void StopKernel() override
    {
        if (!m_drawcore)
            return;
        m_drawcore->Shutdown();
        m_drawcore->Release();
    }
    font::IFontSystem* Fonts() override { return m_fonts.get(); }
    CBatch2D* StartBatch() override
    {
        m_services->LoadTextBase("Gui/TextEnglish.xml");
        m_shader = m_services->LoadShaderFile("Shader/2d.sha");
        if (!m_shader)
            return nullptr;
        m_batch = new CBatch2D(m_drawcore, SScreenRect{0, 0, int32_t(WIDTH), int32_t(HEIGHT)}, m_shader);
        return m_batch;
    }
    void StopBatch() override
    {
        if (m_batch)
            m_batch->Release();
        if (m_shader)
            m_shader->Release();
    }

    // One presented frame of the desktop, 0xAARRGGBB, top row first.
    std::vector<uint32_t> Frame()
    {
        const fs::path folder = m_scratch / "frames";
        fs::remove_all(folder);
        fs::create_directories(folder);
        setenv("KV_CAPTURE", folder.c_str(), 1);
        EXPECT_EQ(m_drawcore->BeginFrame(), 1);
        m_drawcore->Clear(CLEAR_TARGET | CLEAR_DEPTH, BACKGROUND, 1.0f, 0);
        const float clip[4] = {0, 0, float(WIDTH), float(HEIGHT)};
        m_desktop->RenderAll(clip);
        m_batch->Flush(0);
        EXPECT_EQ(m_drawcore->EndFrame(), 1);
        EXPECT_EQ(m_drawcore->Present(), 1);
        unsetenv("KV_CAPTURE");
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        const std::string name = (folder / "frame00000.png").string();
        std::vector<uint32_t> pixels;
        if (!png_image_begin_read_from_file(&image, name.c_str())) {
            ADD_FAILURE() << "no frame captured";
            return pixels;
        }
        image.format = PNG_FORMAT_BGRA;
        pixels.resize(PNG_IMAGE_SIZE(image) / 4);
        EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
        EXPECT_EQ(image.width, WIDTH);
        EXPECT_EQ(image.height, HEIGHT);
        return pixels;
    }
    ::testing::AssertionResult MatchesReference(const char* name)
    {
        const std::vector<uint32_t> pixels = Frame();
        if (pixels.size() != size_t(WIDTH) * HEIGHT)
            return ::testing::AssertionFailure() << "no frame";
        return gfx9::testing::MatchesGolden(std::string(KV_SCREEN_GOLDEN_DIR "/") + name, pixels, WIDTH, HEIGHT);
    }
};

TEST_F(FrameTest, MainMenu)
{
    Open(ScreenId::MainMenu);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    EXPECT_TRUE(MatchesReference("main_menu.png"));
}

TEST_F(FrameTest, MainMenuExitConfirmBox)
{
    Open(ScreenId::MainMenu);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    CGame::OnMenuExitClick(nullptr);
    EXPECT_TRUE(MatchesReference("main_menu_exit.png"));
}

TEST_F(FrameTest, LevelSelect)
{
    Open(ScreenId::LevelSelect);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    EXPECT_TRUE(MatchesReference("level_select.png"));
}

TEST_F(FrameTest, Options)
{
    static const char FOLDER[] = "Data/Music";
    Application().settings.musicFolder = static_cast<char*>(m_memory->Alloc(sizeof(FOLDER)));
    memcpy(Application().settings.musicFolder, FOLDER, sizeof(FOLDER));
    Open(ScreenId::Options);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    EXPECT_TRUE(MatchesReference("options.png"));
}

TEST_F(FrameTest, InGameOverlayWithMovesAndTime)
{
    Open(ScreenId::InGame);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    for (int32_t i = 0; i < 42; ++i)
        m_game->board.moveHistory.Add(i);
    m_game->playSeconds = 754;
    ShowMoves(*m_game);
    ShowTime(*m_game);
    EXPECT_TRUE(MatchesReference("in_game.png"));
}

TEST_F(FrameTest, Credits)
{
    Open(ScreenId::Credits);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    EXPECT_TRUE(MatchesReference("credits.png"));
}

TEST_F(FrameTest, InGameRestartConfirmBox)
{
    Open(ScreenId::InGame);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    ShowMoves(*m_game);
    ShowTime(*m_game);
    CGame::OnGameRestartClick(nullptr);
    EXPECT_TRUE(MatchesReference("in_game_restart.png"));
}

} // namespace
} // namespace kv::game::test
