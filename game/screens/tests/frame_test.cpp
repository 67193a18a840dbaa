// The screens drawn headless on the staged render module at 800 x 600, the
// staged screen files, images, fonts and texts, compared with reference
// frames.

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw2d/batch2d.h"
#include "engine/services/engine_services.h"
#include "game/state/application.h"
#include "game/play/mode.h"
#include "game/rules/collection.h"
#include "game/screens/counters.h"
#include "game/screens/screens.h"
#include "game/app/testing/screen_fixture.h"
#include "game/widgets/screen_widget.h"
#include "game/widgets/widget_desktop.h"
#include "kv/IDrawcore.h"
#include "kv/IMemory.h"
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
    CBatch2D* StartBatch() override { return StartDrawing(m_drawcore); }
    void StopBatch() override { StopDrawing(); }

    // One presented frame of the desktop over a plain background,
    // 0xAARRGGBB, top row first.
    std::vector<uint32_t> Frame(uint32_t background = BACKGROUND)
    {
        const fs::path folder = m_scratch / "frames";
        fs::remove_all(folder);
        fs::create_directories(folder);
        setenv("KV_CAPTURE", folder.c_str(), 1);
        EXPECT_EQ(m_drawcore->BeginFrame(), 1);
        m_drawcore->Clear(CLEAR_TARGET | CLEAR_DEPTH, background, 1.0f, 0);
        const float clip[4] = {0, 0, float(WIDTH), float(HEIGHT)};
        m_desktop->RenderAll(clip);
        m_batch->Flush(0);
        EXPECT_EQ(m_drawcore->EndFrame(), 1);
        EXPECT_EQ(m_drawcore->Present(), 1);
        unsetenv("KV_CAPTURE");
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        // The folder holds this frame only; its number counts the frames
        // the kernel presented before.
        std::string name;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            name = entry.path().string();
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

TEST_F(FrameTest, MainMenuQuitBoxOpenedAgainAfterItsNoLooksAsTheFirstTime)
{
    Open(ScreenId::MainMenu);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    Click("Exit");
    Click("DialogCancel");
    MovePointer(5, 300);
    m_desktop->Update(0.016f);
    // Q opens it again, the pointer far from its buttons.
    CGame::OnMenuExitClick(nullptr);
    m_desktop->Update(0.016f);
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

// Data/config.txt cannot be written: a folder stands in its place, and the
// settings are read from the current folder.
TEST_F(FrameTest, OptionsSettingsNotSavedBox)
{
    static const char FOLDER[] = "Data/Music";
    Application().settings.musicFolder = static_cast<char*>(m_memory->Alloc(sizeof(FOLDER)));
    memcpy(Application().settings.musicFolder, FOLDER, sizeof(FOLDER));
    fs::rename(m_scratch / "Data" / "config.txt", m_scratch / "config.txt");
    fs::create_directory(m_scratch / "Data" / "config.txt");
    Open(ScreenId::Options);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    Click("SFX_NEXT");
    Click("SFX_NEXT");
    Click("OK");
    MovePointer(5, 300);
    m_desktop->Update(0.016f);
    EXPECT_TRUE(MatchesReference("options_not_saved.png"));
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

// The first collection's progress file cannot be written: a folder stands
// in its place. The finished box's OK of its first level shows the box over
// the solved level.
TEST_F(FrameTest, InGameProgressNotSavedBox)
{
    ASSERT_GE(m_game->board.collectionList.GetCount(), 1u);
    std::string progress = m_game->board.collectionList.At(0)->path;
    progress.back() = 'i';
    fs::remove(progress);
    fs::create_directory(progress);
    m_game->board.collection = LoadCollection(m_game->fileSystem, m_game->board.collectionList.At(0)->path);
    ASSERT_NE(m_game->board.collection, nullptr);
    Open(ScreenId::InGame);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    ShowMoves(*m_game);
    ShowTime(*m_game);
    ShowControl(m_game->screens, "DialogFinish");
    ShowControl(m_game->screens, "LEV_FIN_DID");
    Click("DialogLevelOk");
    ASSERT_EQ(m_game->mode, GameMode::NextLevel);
    GameTick(*m_game);
    MovePointer(5, 300);
    m_desktop->Update(0.016f);
    EXPECT_TRUE(MatchesReference("in_game_progress_not_saved.png"));
}

// Relative luminance of an 0xAARRGGBB pixel, as contrast of text is
// measured for the screen: each sRGB channel made linear, weighted.
double Luminance(uint32_t pixel)
{
    const auto linear = [](uint32_t channel) {
        const double c = double(channel & 0xFF) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(pixel >> 16) + 0.7152 * linear(pixel >> 8) + 0.0722 * linear(pixel);
}

// The contrast of the glyphs in a rectangle against what lies behind them:
// the median pixel is the ground (the glyphs cover little of it), and the
// text is the pixels furthest from it, on whichever side.
double TextContrast(const std::vector<uint32_t>& pixels, int32_t left, int32_t top, int32_t width, int32_t height)
{
    std::vector<double> values;
    for (int32_t y = top; y < top + height; ++y)
        for (int32_t x = left; x < left + width; ++x)
            values.push_back(Luminance(pixels[size_t(y) * WIDTH + size_t(x)]));
    std::sort(values.begin(), values.end());
    const double ground = values[values.size() / 2];
    const double brightest = values[values.size() * 995 / 1000];
    const double darkest = values[values.size() * 5 / 1000];
    const auto ratio = [](double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); };
    return std::max(ratio(brightest, ground), ratio(darkest, ground));
}

TEST_F(FrameTest, TheKeysLineReadsOverTheBrightestFloorWallAndGoal)
{
    Open(ScreenId::InGame);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    CWidget* keys = Control("Undo");
    ASSERT_NE(keys, nullptr);
    int32_t left = 0, top = 0;
    CWidget::LocalToScreen(keys, &left, &top);
    // The brightest pixels that the cameras bring under the line, read from
    // captured frames of the shipped levels, and white as the bound.
    const struct {
        const char* ground;
        uint32_t colour;
    } grounds[] = {
        {"sand wall", 0xFFE6C382u}, {"goal ring", 0xFFF2C733u}, {"brick mortar", 0xFFB3AD9Eu},
        {"floor", 0xFF99938Au},     {"white", 0xFFFFFFFFu},     {"the sky", BACKGROUND},
    };
    for (const auto& g : grounds) {
        const std::vector<uint32_t> pixels = Frame(g.colour);
        ASSERT_EQ(pixels.size(), size_t(WIDTH) * HEIGHT);
        // Text needs 4.5 to 1 to read at this size.
        EXPECT_GE(TextContrast(pixels, left, top, keys->GetWidth(), keys->GetHeight()), 4.5) << g.ground;
    }
}

} // namespace
} // namespace kv::game::test
