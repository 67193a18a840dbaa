// The screens through the desktop's pointer routing: which screen a click
// asks for, the game mode it sets, the confirm boxes it shows and the
// buttons it locks, the options it keeps or restores; and the switch
// itself, with screen files that are missing or are not screens, and the
// fonts a start through every screen holds, in the engine and in the render
// kernel's device copies.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/module_memory.h"
#include "core/testing/log_lines.h"
#include "engine/draw2d/batch2d.h"
#include "engine/draw2d/font.h"
#include "engine/scene/camera.h"
#include "engine/services/engine_services.h"
#include "game/play/mode.h"
#include "game/rules/level.h"
#include "game/rules/level_source.h"
#include "game/sound/sound.h"
#include "game/sound/sound_manager.h"
#include "game/state/application.h"
#include "game/rules/collection.h"
#include "game/screens/control_names.h"
#include "game/screens/screen_controls.h"
#include "game/screens/screens.h"
#include "game/app/testing/screen_fixture.h"
#include "game/play/testing/game_fixture.h"
#include "game/widgets/display_widgets.h"
#include "game/widgets/screen_build.h"
#include "game/widgets/screen_widget.h"
#include "game/widgets/widget_desktop.h"
#include "kv/IMemory.h"
#include "kv/IRandom.h"
#include "kv/ISystem.h"
#include "kv/InputEvent.h"
#include "kv/PlugIn.h"
#include "platform/font/fake/fake_font.h"
#include "platform/font/freetype/freetype_font.h"
#include "platform/gfx9/recording/recording_device.h"
#include "platform/os/testing/child_process.h"
#include "platform/shell/tests/recording_opener.h"
#include "platform/sound/recording/recording_library.h"
#include "platform/window/testing/window_manager.h"
#include "platform/window/window.h"
#include "plugins/render/drawcore.h"
#include "plugins/render/resource_cache.h"
#include "plugins/render/tests/kernel_fixture.h"

#include <SDL.h>

namespace kv::game::test {
namespace {

struct SHandlerCase {
    const char* name;
    ScreenId screen;
    std::vector<const char*> clicks;
    ScreenId requested;
    GameMode mode;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
    std::vector<const char*> locked;
    std::vector<const char*> unlocked;
    std::function<void(CGame&)> prepare = nullptr;
    std::function<void(CGame&)> check = nullptr;
};

struct HandlerTest : ScreenTest {
    std::string ConfigText() const
    {
        std::ifstream file(m_scratch / "Data" / "config.txt");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

TEST_F(HandlerTest, ClicksSetTheRequestedScreenTheModeAndTheConfirmBoxes)
{
    const char* const menuButtons[] = {"Start", "Options", "Credits", "Exit"};
    const std::vector<const char*> menu(std::begin(menuButtons), std::end(menuButtons));
    const std::vector<const char*> play = {"Undo", "Restart", "Exit"};
    const SHandlerCase cases[] = {
        {"start", ScreenId::MainMenu, {"Start"}, ScreenId::LevelSelect, GameMode::Menus, {}, {}, {}, {}},
        {"options", ScreenId::MainMenu, {"Options"}, ScreenId::Options, GameMode::Menus, {}, {}, {}, {}},
        {"credits", ScreenId::MainMenu, {"Credits"}, ScreenId::Credits, GameMode::Menus, {}, {}, {}, {}},
        {"exit asks", ScreenId::MainMenu, {"Exit"}, ScreenId::Unset, GameMode::Menus, {"DialogBack"}, {}, menu, {}},
        {"locked buttons take no click", ScreenId::MainMenu, {"Exit", "Start"}, ScreenId::Unset, GameMode::Menus,
         {"DialogBack"}, {}, menu, {}},
        {"exit cancelled", ScreenId::MainMenu, {"Exit", "DialogCancel"}, ScreenId::Unset, GameMode::Menus, {},
         {"DialogBack"}, {}, menu},
        {"exit confirmed", ScreenId::MainMenu, {"Exit", "DialogOk"}, ScreenId::Unset, GameMode::Quit, {}, {}, {}, {}},
        {"level select back", ScreenId::LevelSelect, {"Back"}, ScreenId::MainMenu, GameMode::Menus, {}, {}, {}, {}},
        {"credits back", ScreenId::Credits, {"Back"}, ScreenId::MainMenu, GameMode::Menus, {}, {}, {}, {}},
        {"play", ScreenId::LevelSelect, {"Play"}, ScreenId::InGame, GameMode::Play, {}, {}, {}, {},
         [](CGame& game) {
             game.board.moveHistory.Add(int32_t(3));
             game.playSeconds = 70;
             game.view.cameraMode = 2;
         },
         [](CGame& game) {
             EXPECT_EQ(game.board.moveHistory.GetCount(), 0u);
             EXPECT_EQ(game.board.moveHistory.GetCapacity(), 0u);
             EXPECT_EQ(game.screens.lastShownMoveCount, 1u);
             EXPECT_EQ(game.playSeconds, 0.0f);
             // Camera mode 5 first, so that preset 0 takes effect.
             EXPECT_EQ(game.view.cameraMode, 0);
         }},
        {"in-game exit asks", ScreenId::InGame, {"Exit"}, ScreenId::Unset, GameMode::Play, {"DialogBack"}, {}, play,
         {}, nullptr, [](CGame& game) { EXPECT_EQ(game.screens.confirmPurpose, 0); }},
        {"in-game exit confirmed", ScreenId::InGame, {"Exit", "DialogOk"}, ScreenId::MainMenu, GameMode::Menus, {},
         {}, {}, {}},
        {"restart asks", ScreenId::InGame, {"Restart"}, ScreenId::Unset, GameMode::Play, {"DialogBack"}, {}, play, {},
         nullptr, [](CGame& game) { EXPECT_EQ(game.screens.confirmPurpose, 1); }},
        {"restart confirmed stays in game and starts the level again", ScreenId::InGame, {"Restart", "DialogOk"},
         ScreenId::Unset, GameMode::Play, {}, {"DialogBack"}, {}, play,
         [](CGame& game) {
             FreeCollection(game.board.collection);
             game.board.collection =
                 LoadCollection(game.fileSystem, game.board.collectionList.At(0)->path);
             BuildLevel(game);
             game.board.moveHistory.Add(int32_t(1));
             game.playSeconds = 30;
         },
         [](CGame& game) {
             EXPECT_EQ(game.board.moveHistory.GetCount(), 0u);
             EXPECT_EQ(game.playSeconds, 0.0f);
         }},
        {"restart cancelled", ScreenId::InGame, {"Restart", "DialogCancel"}, ScreenId::Unset, GameMode::Play, {},
         {"DialogBack"}, {}, play, nullptr, [](CGame& game) { EXPECT_EQ(game.screens.confirmPurpose, 1); }},
        {"solved level", ScreenId::InGame, {"DialogLevelOk"}, ScreenId::Unset, GameMode::NextLevel, {},
         {"DialogFinish"}, {}, play,
         [](CGame& game) {
             game.screens.dialog->FindByName("DialogFinish")->SetFlags(WIDGET_VISIBLE);
             for (const char* name : {"Undo", "Restart", "Exit"})
                 game.screens.dialog->FindByName(name)->SetFlags(WIDGET_DISABLED | WIDGET_NO_HIT);
         }},
    };
    for (const SHandlerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.screen);
        ASSERT_NE(m_game->screens.dialog, nullptr);
        if (c.prepare)
            c.prepare(*m_game);
        for (const char* click : c.clicks)
            Click(click);
        EXPECT_EQ(m_game->screens.requestedScreen, c.requested);
        EXPECT_EQ(m_game->mode, c.mode);
        for (const char* name : c.shown)
            EXPECT_TRUE(Visible(name)) << name;
        for (const char* name : c.hidden)
            EXPECT_FALSE(Visible(name)) << name;
        for (const char* name : c.locked)
            EXPECT_TRUE(Locked(name)) << name;
        for (const char* name : c.unlocked) {
            EXPECT_NE(Control(name), nullptr) << name;
            EXPECT_FALSE(Locked(name)) << name;
        }
        if (c.check)
            c.check(*m_game);
    }
}

TEST_F(HandlerTest, CollectionAndLevelArrowsWrapAroundBothWays)
{
    Open(ScreenId::LevelSelect);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    const uint32_t entryCount = m_game->board.collectionList.GetCount();
    ASSERT_GE(entryCount, 2u);
    ASSERT_NE(m_game->board.collection, nullptr);
    const uint32_t levelCount = m_game->board.collection->levels.GetCount();
    ASSERT_GE(levelCount, 2u);
    const struct {
        const char* click;
        uint32_t collection, level;
    } steps[] = {
        {"LEVEL_PREV", 0, levelCount - 1},
        {"LEVEL_NEXT", 0, 0},
        {"LEVEL_NEXT", 0, 1},
        {"COLL_PREV", entryCount - 1, 0},
        {"COLL_NEXT", 0, 0},
        {"COLL_NEXT", 1, 0},
    };
    for (const auto& step : steps) {
        Click(step.click);
        EXPECT_EQ(m_game->board.collectionIndex, step.collection) << step.click;
        EXPECT_EQ(m_game->board.levelIndex, step.level) << step.click;
        EXPECT_EQ(m_game->board.collection ? m_game->board.collection->levels.GetCount() : 0u, levelCount)
            << step.click;
    }
}

TEST_F(HandlerTest, LevelSelectStartsAtTheHighestUnlockedLevelOfTheFirstCollection)
{
    auto* entry = m_game->board.collectionList.At(0);
    entry->unlockedCount = 3;
    m_game->board.collectionIndex = 2;
    m_game->board.levelIndex = 7;
    Open(ScreenId::LevelSelect);
    EXPECT_EQ(m_game->board.collectionIndex, 0u);
    EXPECT_EQ(m_game->board.levelIndex, 3u);
    EXPECT_TRUE(Visible("Play"));
    EXPECT_FALSE(Visible("LEVEL_FREED"));
    // An entry that claims more than the collection holds selects its last level.
    entry->unlockedCount = 500;
    Open(ScreenId::LevelSelect);
    EXPECT_EQ(m_game->board.levelIndex, m_game->board.collection->levels.GetCount() - 1);
}

TEST_F(HandlerTest, OptionsStartFromTheFirstCollectionAndLevel)
{
    m_game->board.collectionIndex = 2;
    m_game->board.levelIndex = 5;
    Open(ScreenId::Options);
    EXPECT_EQ(m_game->board.collectionIndex, 0u);
    EXPECT_EQ(m_game->board.levelIndex, 0u);
}

TEST_F(HandlerTest, MainMenuPlacesTheCameraBeforeTheMenuScene)
{
    CCamera* camera = new CCamera(nullptr);
    const CQuaternion turned{0.5f, 0.5f, 0.5f, 0.5f};
    const CVector3 elsewhere{1, 2, 3};
    camera->SetOrientation(&turned);
    camera->SetPosition(&elsewhere);
    Application().camera.Reset(camera);
    Open(ScreenId::MainMenu);
    CQuaternion orientation;
    CVector3 position;
    camera->GetOrientation(&orientation);
    camera->GetPosition(&position);
    EXPECT_EQ(orientation.x, 0.0f);
    EXPECT_EQ(orientation.y, 0.0f);
    EXPECT_EQ(orientation.z, 0.0f);
    EXPECT_EQ(orientation.w, 1.0f);
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 10.0f);
    EXPECT_EQ(position.z, -500.0f);
    (void)Application().camera.Detach();
    camera->Release();
}

TEST_F(HandlerTest, OptionsBackRestoresTheOpeningValuesAndOkKeepsAndWritesThem)
{
    const struct {
        const char* name;
        std::vector<const char*> clicks;
        int32_t effectVolume;
        bool written;
    } cases[] = {
        {"steps up", {"SFX_NEXT", "SFX_NEXT", "SFX_NEXT", "SFX_NEXT", "SFX_NEXT", "SFX_NEXT", "SFX_NEXT"}, 25, false},
        {"steps down", {"SFX_PREV", "SFX_PREV", "SFX_PREV", "SFX_PREV", "SFX_PREV", "SFX_PREV"}, 255, false},
        {"back restores", {"SFX_NEXT", "SFX_NEXT", "Back"}, 128, false},
        {"ok keeps", {"SFX_NEXT", "OK"}, 153, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Application().settings.effectVolume = 128;
        Open(ScreenId::Options);
        ASSERT_NE(m_game->screens.dialog, nullptr);
        for (const char* click : c.clicks)
            Click(click);
        EXPECT_EQ(Application().settings.effectVolume, c.effectVolume);
        EXPECT_EQ(ConfigText().find("<FXVolume value=\"153\"") != std::string::npos, c.written);
        EXPECT_FALSE(Visible("DialogNotSaved"));
        EXPECT_FALSE(Application().restartRequest);
        if (std::string(c.clicks.back()) == "OK" || std::string(c.clicks.back()) == "Back") {
            EXPECT_EQ(m_game->screens.requestedScreen, ScreenId::MainMenu);
            EXPECT_EQ(m_game->mode, GameMode::Menus);
            EXPECT_EQ(m_game->screens.savedOptions.musicFolder, nullptr);
        }
    }
}

// The settings document is read from the current folder, found before the
// root folders, while the file OK writes, Data/config.txt, cannot be
// written: a folder stands in its place, or it is read-only. OK keeps
// the changed values, says so in the log and in a box over the locked
// screen, and the box's OK goes on to the main menu with the values still
// in use; what stands at Data/config.txt is left as it was. File
// permissions do not bind root, so the read-only row runs in a forked copy
// of the test that gives up root for an unprivileged user where it has it,
// and is skipped, saying why, where that user cannot run it.
TEST_F(HandlerTest, OptionsOkThatCannotSaveTellsThePlayerAndKeepsTheChangedValues)
{
    namespace fs = std::filesystem;
    const fs::path settings = m_scratch / "Data" / "config.txt";
    const std::string document = ConfigText();
    ASSERT_NE(document.find("<FXVolume value=\"128\""), std::string::npos) << document;
    const struct {
        const char* name;
        bool byPermission; // holds only for a user that file permissions bind
        std::function<void()> prepare;
    } cases[] = {
        {"a folder stands in its place", false,
         [&] {
             fs::remove(settings);
             fs::create_directory(settings);
             std::ofstream("config.txt") << document;
         }},
        {"a read-only file", true,
         [&] { fs::permissions(settings, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read); }},
    };
    const auto okThatCannotSave = [&] {
        const fs::file_type before = fs::status(settings).type();
        Application().settings.effectVolume = 128;
        Open(ScreenId::Options);
        ASSERT_NE(m_game->screens.dialog, nullptr);
        EXPECT_FALSE(Visible("DialogNotSaved"));
        kv::test::SLogLines log(m_system);
        Click("SFX_NEXT");
        Click("SFX_NEXT");
        Click("OK");

        EXPECT_EQ(Application().settings.effectVolume, 178);
        EXPECT_TRUE(Visible("DialogNotSaved"));
        for (const char* button : {"SFX_PREV", "SFX_NEXT", "OK", "Back"})
            EXPECT_TRUE(Locked(button)) << button;
        EXPECT_EQ(m_game->screens.requestedScreen, ScreenId::Unset);
        const std::string line = "The settings could not be saved: \"" + fs::current_path().string() +
                                 "/Data/config.txt\" cannot be written; the changed options hold until the game "
                                 "ends.";
        EXPECT_EQ(log.lines, std::vector<std::string>{line});

        Click("DialogOk");
        EXPECT_EQ(m_game->screens.requestedScreen, ScreenId::MainMenu);
        EXPECT_EQ(m_game->mode, GameMode::Menus);
        EXPECT_FALSE(Visible("DialogNotSaved"));
        EXPECT_EQ(Application().settings.effectVolume, 178);
        EXPECT_EQ(fs::status(settings).type(), before);
        if (fs::is_regular_file(settings)) {
            EXPECT_EQ(ConfigText(), document);
        }
    };
    std::string cannotRun;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        if (c.byPermission) {
            // The unprivileged user may be unable to enter the folder the
            // build lies in (root's home folder): it reads the scratch
            // folder alone, with a copy of the game folder's data.
            const fs::path game = m_scratch / "game";
            kv::test::CopyStagedGame(game.string(), {"Data"});
            // The copy keeps the build's modes, which a umask of 077 makes
            // the owner's alone.
            const fs::perms readable = fs::perms::others_read | fs::perms::others_exec;
            fs::permissions(m_scratch, readable, fs::perm_options::add);
            fs::permissions(game, readable, fs::perm_options::add);
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(game)) {
                if (!entry.is_symlink())
                    fs::permissions(entry.path(), entry.is_directory() ? readable : fs::perms::others_read,
                                    fs::perm_options::add);
            }
            const kv::os::test::SUnprivilegedRun run =
                kv::os::test::RunForkedUnprivileged({m_scratch.string()}, [&] {
                    for (const std::string& root : GameRoots(kv::test::GameFolder()))
                        m_fileSystem->RemoveRootFolders(root.c_str());
                    for (const std::string& root : GameRoots(game.string()))
                        m_fileSystem->AddRootFolders(root.c_str());
                    EXPECT_FALSE(std::ofstream(settings, std::ios::app)) << "this user may write a read-only file";
                    okThatCannotSave();
                    return !HasFailure();
                });
            if (run.outcome == kv::os::test::SUnprivilegedRun::CANNOT_RUN) {
                cannotRun = run.why;
            } else {
                EXPECT_EQ(run.outcome, kv::os::test::SUnprivilegedRun::PASSED)
                    << "the row's copy of the test failed; " << run.why;
            }
        } else {
            okThatCannotSave();
        }
        if (fs::is_regular_file(settings))
            fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write);
        fs::remove_all(settings);
        fs::remove("config.txt");
        std::ofstream(settings) << document;
    }
    if (!cannotRun.empty())
        GTEST_SKIP() << "the read-only row cannot run: " << cannotRun;
}

TEST_F(HandlerTest, OptionsOkRequestsAnEngineRestartOnlyWhenTheDisplayModeChanged)
{
    const struct {
        const char* name;
        int32_t width, height, bitDepth;
        bool restart;
    } cases[] = {
        {"unchanged", 800, 600, 32, false},
        {"width", 1024, 600, 32, true},
        {"height", 800, 768, 32, true},
        {"bit depth", 800, 600, 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Application().settings.width = 800;
        Application().settings.height = 600;
        Application().settings.bitDepth = 32;
        Application().restartRequest = false;
        Open(ScreenId::Options);
        ASSERT_NE(m_game->screens.dialog, nullptr);
        Application().settings.width = c.width;
        Application().settings.height = c.height;
        Application().settings.bitDepth = c.bitDepth;
        Click("OK");
        EXPECT_EQ(Application().restartRequest, c.restart);
        EXPECT_EQ(m_game->screens.requestedScreen, ScreenId::MainMenu);
    }
}

TEST_F(HandlerTest, OptionsOkReadsTheMusicFolderAgainAndStartsAPiece)
{
    sound::CRecordingLibrary library;
    SoundManager manager(&library);
    ASSERT_TRUE(manager.InitSound());
    IRandom* random = m_system->CreateRandom();
    Application().sound.reset(&manager);
    Application().random.Reset(random);
    WriteData("Tunes/Only.xm", "not really a song");
    const std::string folder = (m_scratch / "Data" / "Tunes").string();
    Application().settings.musicFolder = static_cast<char*>(m_memory->Alloc(uint32_t(folder.size() + 1)));
    memcpy(Application().settings.musicFolder, folder.c_str(), folder.size() + 1);
    Open(ScreenId::Options);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    library.calls.clear();
    Click("OK");
    EXPECT_EQ(m_game->sound.musicList.GetCount(), 1u);
    bool played = false;
    for (const std::string& call : library.calls)
        played = played || (call.find("MusicPlaySong") == 0 && call.find("Only.xm") != std::string::npos);
    EXPECT_TRUE(played);
    EXPECT_FALSE(Application().restartRequest);
    ClearMusicList(m_game->sound);
    manager.StopMusic();
    manager.FreeSongs();
    manager.ShutdownSound();
    (void)Application().sound.release();
    (void)Application().random.Detach();
    random->Release();
}

TEST_F(HandlerTest, OptionsBackRestoresTheMusicFolderText)
{
    char* folder = static_cast<char*>(m_memory->Alloc(8));
    memcpy(folder, "Tunes/A", 8);
    Application().settings.musicFolder = folder;
    Open(ScreenId::Options);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    Application().settings.musicFolder[6] = 'B';
    Application().settings.width = 640;
    Click("Back");
    EXPECT_STREQ(Application().settings.musicFolder, "Tunes/A");
    EXPECT_EQ(Application().settings.width, 800);
    EXPECT_FALSE(Application().restartRequest);
}

// A place on every screen with no control under it.
constexpr int32_t BARE_X = 5, BARE_Y = 300;

TEST_F(HandlerTest, ConfirmButtonsThatClosedTheirBoxUnderThePointerLookNormalWhenItOpensAgain)
{
    const struct {
        const char* name;
        ScreenId screen;
        std::vector<const char*> clicks; // the last one closes the box under the pointer
        ClickCallback reopen;            // as the key handling opens the box
        std::function<void(CGame&)> prepare = nullptr;
    } rows[] = {
        {"main menu Quit box, No", ScreenId::MainMenu, {"Exit", "DialogCancel"}, &CGame::OnMenuExitClick},
        {"in-game Escape box, No", ScreenId::InGame, {"Exit", "DialogCancel"}, &CGame::OnGameExitClick},
        {"in-game restart box, Yes", ScreenId::InGame, {"Restart", "DialogOk"}, &CGame::OnGameExitClick,
         [](CGame& game) {
             FreeCollection(game.board.collection);
             game.board.collection = LoadCollection(game.fileSystem, game.board.collectionList.At(0)->path);
             BuildLevel(game);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Open(row.screen);
        ASSERT_NE(m_game->screens.dialog, nullptr);
        if (row.prepare)
            row.prepare(*m_game);
        for (const char* click : row.clicks)
            Click(click);
        ASSERT_FALSE(Visible("DialogBack"));
        m_desktop->Update(0.016f);
        MovePointer(BARE_X, BARE_Y);
        m_desktop->Update(0.016f);
        row.reopen(nullptr);
        m_desktop->Update(0.016f);
        ASSERT_TRUE(Visible("DialogBack"));
        for (const char* button : {"DialogOk", "DialogCancel"})
            EXPECT_FALSE(Lit(button)) << button;
        // The pointer still lights them.
        PointAt(row.clicks.back());
        EXPECT_TRUE(Lit(row.clicks.back()));
    }
}

TEST_F(HandlerTest, ExitUnderThePointerLooksNormalWhileTheFinishedBoxLocksIt)
{
    Open(ScreenId::InGame);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    // A level whose one box stands on its goal: solved on the first tick.
    levels::CollectionSource source;
    std::string error;
    ASSERT_TRUE(levels::ParseSource(SourceOf({"#*@#"}, 1), &source, &error)) << error;
    FreeCollection(m_game->board.collection);
    m_game->board.collection = source.collection;
    m_game->board.levelIndex = 0;
    BuildLevel(*m_game);
    PointAt("Exit");
    ASSERT_TRUE(Lit("Exit"));

    ASSERT_TRUE(GameTick(*m_game));
    ASSERT_TRUE(Visible("DialogFinish"));
    ASSERT_TRUE(Locked("Exit"));
    EXPECT_FALSE(Lit("Exit"));
    m_desktop->Update(0.016f);
    EXPECT_FALSE(Lit("Exit"));
    // The box's OK unlocks it under a pointer that is elsewhere.
    Click("DialogLevelOk");
    m_desktop->Update(0.016f);
    EXPECT_FALSE(Locked("Exit"));
    EXPECT_FALSE(Lit("Exit"));
}

// A key press through the game's own input handling.
void PressKey(CGame& game, int32_t key)
{
    SInputEvent event{};
    event.type = EVENT_PRESSED;
    event.value = key;
    game.OnInputEvent(&event);
}

// The current collection becomes one level of the given map, built.
void PlayMap(CGame& game, const std::vector<std::string>& rows, int goals)
{
    levels::CollectionSource source;
    std::string error;
    ASSERT_TRUE(levels::ParseSource(SourceOf(rows, goals), &source, &error)) << error;
    FreeCollection(game.board.collection);
    game.board.collection = source.collection;
    game.board.levelIndex = 0;
    BuildLevel(game);
}

// The player pushes the last box onto its goal and asks to leave or to start
// again while it still slides: the level is solved behind the question.
TEST_F(HandlerTest, AQuestionAskedAsTheLastBoxSlidOnIsAnsweredBeforeTheFinishedBoxAndItsButtonsStayLocked)
{
    const auto press = [this](int32_t key) { PressKey(*m_game, key); };
    const struct {
        const char* name;
        std::function<void()> ask;
        int32_t answer;
        bool finished;  // the finished box shows after the answer
        GameMode mode;  // and the game is in this mode
    } rows[] = {
        {"Escape, No", [&] { press(KEY_ESCAPE); }, KEY_N, true, GameMode::Play},
        {"Restart, No", [&] { Click("Restart"); }, KEY_N, true, GameMode::Play},
        {"Restart, Yes", [&] { Click("Restart"); }, KEY_Y, false, GameMode::Play},
        {"Escape, Yes", [&] { press(KEY_ESCAPE); }, KEY_Y, false, GameMode::Menus},
    };
    const float frameTime = Application().frameTime;
    Application().frameTime = 0.016f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Open(ScreenId::InGame);
        ASSERT_NE(m_game->screens.dialog, nullptr);
        // The keeper faces down the map, the box under it and the goal below.
        PlayMap(*m_game, {"###", "#@#", "#$#", "#.#", "# #", "###"}, 1);
        const auto frame = [this] {
            GameTick(*m_game);
            m_desktop->Update(0.016f);
        };
        PointAt("Restart");
        frame();

        press(KEY_UP);
        frame();
        ASSERT_TRUE(m_game->keeper.busy);
        row.ask();
        ASSERT_TRUE(Visible("DialogBack"));
        for (int i = 0; i < 1000 && (m_game->keeper.busy || m_game->board.slideList.GetCount() != 0); ++i)
            frame();
        frame();
        ASSERT_EQ(m_game->board.goalMarkers.GetCount(), 1u) << "solved behind the question";
        EXPECT_TRUE(Visible("DialogBack"));
        EXPECT_FALSE(Visible("DialogFinish")) << "opened over the question";

        press(row.answer);
        frame();
        EXPECT_EQ(m_game->mode, row.mode);
        if (row.mode != GameMode::Play)
            continue;
        EXPECT_FALSE(Visible("DialogBack"));
        EXPECT_EQ(Visible("DialogFinish"), row.finished);
        if (!row.finished) {
            EXPECT_EQ(m_game->board.goalMarkers.GetCount(), 0u) << "the level starts again";
            continue;
        }
        // The pointer goes over the play buttons and off them again, as the
        // player's does while the finished box shows.
        for (const char* button : {"Restart", "Exit", "Restart"}) {
            PointAt(button);
            frame();
            for (const char* play : controls::PLAY_BUTTONS)
                EXPECT_TRUE(Locked(play)) << play;
            EXPECT_FALSE(Lit("Restart"));
            EXPECT_FALSE(Lit("Exit"));
        }
        MovePointer(BARE_X, BARE_Y);
        // Its OK still goes on to the next level.
        Click("DialogLevelOk");
        EXPECT_EQ(m_game->mode, GameMode::NextLevel);
    }
    Application().frameTime = frameTime;
}

TEST_F(HandlerTest, RestartHeldWhileEscapeAsksToLeaveIsLetGoWithoutAClickAndTheQuestionStillLeaves)
{
    Open(ScreenId::InGame);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    PlayMap(*m_game, {"#####", "#@$.#", "#####"}, 1);
    PointAt("Restart");
    Send(EVENT_PRESSED, BUTTON_0);
    PressKey(*m_game, KEY_ESCAPE);
    ASSERT_TRUE(Visible("DialogBack"));
    ASSERT_TRUE(Locked("Restart"));
    Send(EVENT_RELEASED, BUTTON_0);
    EXPECT_EQ(m_game->screens.confirmPurpose, CONFIRM_EXIT);
    EXPECT_FALSE(Lit("Restart"));
    PressKey(*m_game, KEY_Y);
    EXPECT_EQ(m_game->mode, GameMode::Menus);
    EXPECT_EQ(m_game->screens.requestedScreen, ScreenId::MainMenu);
}

// The system's log lines while it lives.
struct SLogLines final : ILogListener {
    explicit SLogLines(ISystem* system) : system(system) { system->AddLogListener(this); }
    ~SLogLines() override { system->RemoveLogListener(this); }
    void OnLog(const char* text) override
    {
        kv::test::ExpectOneLineWithoutLineEnd(text);
        lines.push_back(text);
    }
    size_t Naming(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& line : lines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    ISystem* system;
    std::vector<std::string> lines;
};

TEST_F(HandlerTest, AScreenWithoutAFileForTheWidthIsMissingLoggedAndNotRetried)
{
    const SLogLines log(m_system);
    Application().settings.width = 1000;
    SwitchScreen(*m_game, ScreenId::MainMenu);
    EXPECT_EQ(m_game->screens.currentScreen, ScreenId::MainMenu);
    EXPECT_EQ(m_game->screens.dialog, nullptr);
    // One line, and none of the file system's of its own.
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"Screen file \"Gui/1000/MM.xml\" is missing or damaged; the screen is not shown."});
    // The mode machine asks every frame: nothing is tried again.
    const size_t lineCount = log.lines.size();
    SwitchScreen(*m_game, ScreenId::MainMenu);
    EXPECT_EQ(log.lines.size(), lineCount);
    // Handlers and the key handling still run without a screen.
    CGame::OnMenuExitClick(nullptr);
    CGame::OnGameCancelClick(nullptr);
    CGame::OnLevelFinishedOkClick(nullptr);
    EXPECT_EQ(m_game->mode, GameMode::Start);
    CGame::OnStartClick(nullptr);
    EXPECT_EQ(m_game->screens.requestedScreen, ScreenId::LevelSelect);
    Application().settings.width = 800;
    SwitchScreen(*m_game, ScreenId::Credits);
    EXPECT_NE(m_game->screens.dialog, nullptr);
    EXPECT_TRUE(m_game->screens.dialog->IsAttached());
}

TEST_F(HandlerTest, SwitchingReplacesTheAttachedScreenAndSkipsTheCurrentOne)
{
    SwitchScreen(*m_game, ScreenId::MainMenu);
    CScreenWidget* menu = m_game->screens.dialog;
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsAttached());
    EXPECT_EQ(menu->GetHandlerCount(), 7u);
    const uint32_t menuChildren = m_desktop->GetChildCount();
    SwitchScreen(*m_game, ScreenId::MainMenu);
    EXPECT_EQ(m_game->screens.dialog, menu);
    EXPECT_EQ(m_desktop->GetChildCount(), menuChildren);
    SwitchScreen(*m_game, ScreenId::None);
    EXPECT_EQ(m_game->screens.dialog, nullptr);
    EXPECT_EQ(m_game->screens.currentScreen, ScreenId::None);
    EXPECT_EQ(m_desktop->GetChildCount(), 0u);
    SwitchScreen(*m_game, ScreenId(42));
    EXPECT_EQ(m_game->screens.dialog, nullptr);
    const struct {
        ScreenId screen;
        uint32_t handlers;
    } screens[] = {{ScreenId::LevelSelect, 6}, {ScreenId::Options, 5}, {ScreenId::Credits, 3}, {ScreenId::InGame, 6}};
    for (const auto& s : screens) {
        SwitchScreen(*m_game, s.screen);
        ASSERT_NE(m_game->screens.dialog, nullptr) << int(s.screen);
        EXPECT_EQ(m_game->screens.dialog->GetHandlerCount(), s.handlers) << int(s.screen);
    }
}

TEST_F(HandlerTest, AScreenFileThatIsNotAScreenLoadsNothing)
{
    const char* const texts[] = {"<button name='Start'/>", "<screen", "", "<?xml version='1.0'?><nothing/>"};
    for (const char* text : texts) {
        WriteData("Gui/800/CR.xml", text);
        m_game->screens.currentScreen = ScreenId::Unset;
        SwitchScreen(*m_game, ScreenId::Credits);
        EXPECT_EQ(m_game->screens.dialog, nullptr) << text;
        EXPECT_EQ(m_desktop->GetChildCount(), 0u) << text;
    }
}

// Faces of 300 x 300 pixels a character: every font is a texture of the
// largest side, 32 MiB, so that two of them fill a screen file's budget.
struct FontBudgetTest : HandlerTest {
    font::IFontSystem* Fonts() override { return &m_fonts; }
    // A main menu of statics, each with its face, height and flag letters.
    void WriteMenu(const std::vector<std::string>& statics) const
    {
        std::string text = "<screen name='MainMenu'>\n";
        for (const std::string& attributes : statics)
            text += "<static width='100' height='20' Text='x' " + attributes + "/>\n";
        WriteData("Gui/800/MM.xml", text + "</screen>\n");
    }
    font::CFakeFontSystem m_fonts{300, 300};
};

TEST_F(FontBudgetTest, AScreenFileWhoseFontsPassTheBudgetIsRefusedWholeWithOneLine)
{
    // Twenty names fontconfig answers with one face, as it answers every
    // name it does not know.
    for (int i = 0; i < 20; ++i)
        m_fonts.SetFaceFile("Face" + std::to_string(i), "default.ttf");
    const auto statics = [](int count, const std::function<std::string(int)>& attributes) {
        std::vector<std::string> all;
        for (int i = 0; i < count; ++i)
            all.push_back(attributes(i));
        return all;
    };
    const char* const FLAG_SETS[] = {"", "B", "I", "U", "BI", "BU", "IU", "BIU"};
    const auto flagged = [&](int i) {
        return "Font='Face0' Fontheight='256' Fontflag='" + std::string(FLAG_SETS[i % 8]) + "'";
    };
    const struct {
        const char* why;
        std::vector<std::string> statics;
        bool shown;
        uint32_t fonts; // built and kept
    } cases[] = {
        {"twenty faces of their own names, one face file",
         statics(20, [](int i) { return "Font='Face" + std::to_string(i) + "' Fontheight='256'"; }), true, 1},
        {"twenty heights of their own",
         statics(20, [](int i) { return "Font='Face0' Fontheight='" + std::to_string(256 - i) + "'"; }), false, 0},
        {"twenty statics of the eight flag sets", statics(20, flagged), false, 0},
        {"two of the largest fonts fill the budget",
         {"Font='Face1' Fontheight='300'", "Font='Face2' Fontflag='b' Fontheight='256'"}, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CloseDialog(m_game->screens);
        m_services->ClearFonts();
        WriteMenu(c.statics);
        const size_t opened = m_fonts.Requests().size();
        const SLogLines log(m_system);
        m_game->screens.currentScreen = ScreenId::Unset;
        SwitchScreen(*m_game, ScreenId::MainMenu);
        EXPECT_EQ(m_game->screens.dialog != nullptr, c.shown);
        EXPECT_EQ(m_services->GetFontCount(), c.fonts);
        if (c.shown) {
            EXPECT_EQ(m_fonts.Requests().size() - opened, c.fonts);
            EXPECT_EQ(log.Naming("Screen file"), 0u);
            continue;
        }
        // The font that passes the budget is the last one built.
        EXPECT_EQ(m_fonts.Requests().size() - opened, 3u);
        EXPECT_EQ(m_desktop->GetChildCount(), 0u);
        const std::string line =
            "Screen file \"Gui/800/MM.xml\" would hold more than 67108864 bytes of fonts; the screen is not shown.";
        EXPECT_EQ(log.lines, std::vector<std::string>{line});
    }
}

// The screen shown holds its fonts: a font asked for outside any screen
// file, which makes room by emptying the fonts no one holds, leaves them
// built.
TEST_F(FontBudgetTest, AShownScreensFontsStayBuiltWhenAFontIsAskedForOutsideAnyScreenFile)
{
    m_services->ClearFonts();
    WriteMenu({"Font='Face1' Fontheight='300'", "Font='Face2' Fontflag='b' Fontheight='256'"});
    m_game->screens.currentScreen = ScreenId::Unset;
    SwitchScreen(*m_game, ScreenId::MainMenu);
    CScreenWidget* screen = m_game->screens.dialog;
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetChildCount(), 2u);
    const CRef<CFont> other(m_services->GetFont("Face3", 290, font::FACE_ITALIC));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->HasTexture());
    for (uint32_t i = 0; i < screen->GetChildCount(); ++i) {
        const CFont* font = static_cast<CStaticWidget*>(screen->GetChild(i))->GetFont();
        ASSERT_NE(font, nullptr) << i;
        EXPECT_TRUE(font->HasTexture()) << "the shown screen's font " << i << " was emptied";
    }
}

// A file refused for any reason leaves the cache without the fonts it asked
// for, and is told in one line.
TEST_F(FontBudgetTest, ARefusedScreenFilesFontsLeaveTheCache)
{
    const std::string FONT_STATIC = "<static Text='x' Font='Face1' Fontheight='256'/>";
    std::string controls = "<screen>" + FONT_STATIC;
    for (uint32_t i = 0; i < MAX_SCREEN_CONTROLS; ++i)
        controls += "<static/>";
    controls += "</screen>";
    const struct {
        const char* why;
        std::string text;
        std::string line;
    } cases[] = {
        {"no screen", FONT_STATIC,
         "Screen file \"Gui/800/MM.xml\" is missing or damaged; the screen is not shown."},
        {"more controls than the budget", controls,
         "Screen file \"Gui/800/MM.xml\" would make more than 65536 controls; the screen is not shown."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CloseDialog(m_game->screens);
        m_services->ClearFonts();
        WriteData("Gui/800/MM.xml", c.text);
        const size_t opened = m_fonts.Requests().size();
        const SLogLines log(m_system);
        m_game->screens.currentScreen = ScreenId::Unset;
        SwitchScreen(*m_game, ScreenId::MainMenu);
        EXPECT_EQ(m_game->screens.dialog, nullptr);
        EXPECT_EQ(m_desktop->GetChildCount(), 0u);
        EXPECT_EQ(m_fonts.Requests().size() - opened, 1u) << "the file's font was built";
        EXPECT_EQ(m_services->GetFontCount(), 0u);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
    }
}

// The staged memory manager as the module memory, watched: the most its
// used memory reached at any block the game code of the test asks for.
class CPeakWatch final : public IMemory {
public:
    explicit CPeakWatch(IMemory* memory) : m_memory(memory), m_peak(memory->GetUsedMemory())
    {
        SetModuleMemory(this);
    }
    ~CPeakWatch() { SetModuleMemory(m_memory); }
    uint32_t Peak() const { return m_peak; }

    int32_t AddRef() override { return m_memory->AddRef(); }
    int32_t Release() override { return m_memory->Release(); }
    void* QueryInterface(uint32_t code) override { return m_memory->QueryInterface(code); }
    void* Alloc(uint32_t size) override { return Watched(m_memory->Alloc(size)); }
    void* AllocDebug(uint32_t size, const char* file, int32_t line) override
    {
        return Watched(m_memory->AllocDebug(size, file, line));
    }
    void* Realloc(void* data, uint32_t size) override { return Watched(m_memory->Realloc(data, size)); }
    void FreeRef(void** reference) override { m_memory->FreeRef(reference); }
    void Free(void* data) override { m_memory->Free(data); }
    IStream* CreateMemoryStream(uint32_t initialSize, int32_t growStep, const char* name) override
    {
        return m_memory->CreateMemoryStream(initialSize, growStep, name);
    }
    void* ReallocDebug(void* data, uint32_t size, const char* file, int32_t line) override
    {
        return Watched(m_memory->ReallocDebug(data, size, file, line));
    }
    uint32_t GetUsedMemory() override { return m_memory->GetUsedMemory(); }

private:
    void* Watched(void* block)
    {
        m_peak = std::max(m_peak, m_memory->GetUsedMemory());
        return block;
    }

    IMemory* m_memory;
    uint32_t m_peak;
};

// The screens' fonts from the installed faces, as the game has them.
struct SessionFontTest : HandlerTest {
    font::IFontSystem* Fonts() override { return m_fonts.get(); }

    // The shipped screen file with every font it names replaced by two faces
    // of its own: the texts alternate between the two sizes, each a font of
    // the largest texture.
    void WriteOwnFonts(const char* fileName, int32_t firstSize, int32_t secondSize) const
    {
        std::ifstream shipped(std::string(kv::test::GameFolder()) + "/Data/Gui/800/" + fileName);
        std::stringstream read;
        read << shipped.rdbuf();
        const std::string text = read.str();
        // Every Fontflag attribute dropped, every Fontheight value replaced.
        const std::string flagKey = " Fontflag=\"", heightKey = "Fontheight=\"";
        std::string rewritten;
        int texts = 0;
        for (size_t at = 0; at < text.size();) {
            const size_t flag = text.find(flagKey, at), height = text.find(heightKey, at);
            const size_t next = std::min(flag, height);
            if (next == std::string::npos) {
                rewritten.append(text, at, std::string::npos);
                break;
            }
            rewritten.append(text, at, next - at);
            const size_t valueStart = next + (next == flag ? flagKey : heightKey).size();
            const size_t valueEnd = text.find('"', valueStart);
            ASSERT_NE(valueEnd, std::string::npos) << fileName;
            if (next == height)
                rewritten += heightKey + std::to_string(texts++ % 2 == 0 ? firstSize : secondSize) + "\"";
            at = valueEnd + 1;
        }
        ASSERT_GE(texts, 2) << fileName;
        WriteData(std::string("Gui/800/") + fileName, rewritten);
    }
    // Every screen file with two faces of its own, sizes no other file asks
    // for.
    void WriteOwnFontsForEveryScreen() const
    {
        const char* const files[] = {"MM.xml", "LS.xml", "OP.xml", "CR.xml", "IG.xml"};
        for (int32_t i = 0; i < int32_t(std::size(files)); ++i)
            WriteOwnFonts(files[i], MAX_FONT_SIZE - 2 * i, MAX_FONT_SIZE - 2 * i - 1);
    }
    // Called with each screen the start shows.
    virtual void Shown() {}

    // The start through every screen, as a player clicks it: the main menu,
    // the level select and back, the options and back, the credits and back,
    // then a level. The most memory held at any point of it, above what was
    // held before it.
    uint64_t StartThroughEveryScreen()
    {
        m_services->ClearFonts();
        m_services->ClearTextures();
        const CPeakWatch watch(m_memory);
        const uint32_t before = m_memory->GetUsedMemory();
        Open(ScreenId::MainMenu);
        Shown();
        const struct {
            const char* click;
            ScreenId shown;
        } steps[] = {
            {controls::START, ScreenId::LevelSelect}, {controls::BACK, ScreenId::MainMenu},
            {controls::OPTIONS, ScreenId::Options},   {controls::BACK, ScreenId::MainMenu},
            {controls::CREDITS, ScreenId::Credits},   {controls::BACK, ScreenId::MainMenu},
            {controls::START, ScreenId::LevelSelect}, {controls::PLAY, ScreenId::InGame},
        };
        for (const auto& step : steps) {
            EXPECT_NE(m_game->screens.dialog, nullptr) << step.click;
            Click(step.click);
            // As the mode machine switches.
            SwitchScreen(*m_game,
                         m_game->mode == GameMode::Play ? ScreenId::InGame : m_game->screens.requestedScreen);
            EXPECT_EQ(m_game->screens.currentScreen, step.shown) << step.click;
            Shown();
        }
        EXPECT_NE(m_game->screens.dialog, nullptr);
        CloseDialog(m_game->screens);
        return watch.Peak() - before;
    }

    std::unique_ptr<font::IFontSystem> m_fonts = font::CreateFreeTypeFontSystem();
};

TEST_F(SessionFontTest, AStartThroughEveryScreenHoldsOneScreenFilesFontsBeyondTheShippedOnes)
{
    const uint64_t shipped = StartThroughEveryScreen();
    WriteOwnFontsForEveryScreen();
    const SLogLines log(m_system);
    const uint64_t own = StartThroughEveryScreen();
    EXPECT_EQ(log.Naming("Screen file"), 0u) << "every screen's fonts fit its budget";
    // A start through every screen holds the fonts of the one shown and at
    // most one budget of others, within one budget in all.
    EXPECT_GT(own, shipped + MAX_FILE_FONT_BYTES / 2) << "the screens' own fonts were built";
    EXPECT_LE(own, shipped + MAX_FILE_FONT_BYTES) << "shipped peak " << shipped;
    EXPECT_LE(m_services->GetFontBytes(), MAX_FILE_FONT_BYTES) << "what the closed screens leave cached";
}

// The same start with every screen drawn by the render kernel on the
// recording device, which keeps a device copy of every image id it binds
// until the display mode changes.
struct SessionFontCopyTest : SessionFontTest {
    IDrawcore* StartKernel() override
    {
        m_recorder->script.modes = render::testing::StandardModes();
        m_recorder->keepText = false;
        render::testing::CurrentRecorder() = m_recorder;
        SPlugInDescriptor descriptor = *render::PlugInList()[0];
        m_drawcore = static_cast<render::Drawcore*>(
            render::CreateKernel(m_system, &descriptor, render::testing::CreateRecordedDirect3D));
        if (!m_drawcore)
            return nullptr;
        EXPECT_EQ(m_drawcore->Init(), 1);
        EXPECT_EQ(m_drawcore->SetDisplayMode(800, 600, 32, 0, 0, 0), 1);
        return m_drawcore;
    }
    void StopKernel() override
    {
        if (m_drawcore) {
            m_drawcore->Shutdown();
            while (m_drawcore->Release() > 0) {
            }
        }
        render::testing::CurrentRecorder().reset();
    }
    CBatch2D* StartBatch() override { return StartDrawing(m_drawcore); }
    void StopBatch() override { StopDrawing(); }
    void Shown() override
    {
        ASSERT_NE(m_batch, nullptr);
        EXPECT_EQ(m_drawcore->BeginFrame(), 1);
        const float clip[4] = {0, 0, 800, 600};
        m_desktop->RenderAll(clip);
        m_batch->Flush(0);
        EXPECT_EQ(m_drawcore->EndFrame(), 1);
        EXPECT_EQ(m_drawcore->Present(), 1);
    }
    // What the kernel's device copies of images take.
    uint64_t TextureCopyBytes() const
    {
        uint64_t bytes = 0;
        for (render::CResourceEntry* bucket : m_drawcore->Resources().buckets)
            for (render::CResourceEntry* entry = bucket; entry; entry = entry->NextInBucket())
                if (render::CTextureResource* texture = entry->AsTexture())
                    bytes += texture->GetMemorySize();
        return bytes;
    }

    std::shared_ptr<gfx9::Recorder> m_recorder = std::make_shared<gfx9::Recorder>();
    render::Drawcore* m_drawcore = nullptr;
};

TEST_F(SessionFontCopyTest, AStartThroughEveryScreenKeepsDeviceCopiesOfOneScreenFilesFontsBeyondTheShippedOnes)
{
    // Each start clears the caches, so that its images and fonts are new
    // objects with new ids, as after an engine restart; the copies of the
    // start before stay in the kernel.
    const uint64_t before = TextureCopyBytes();
    StartThroughEveryScreen();
    const uint64_t shipped = TextureCopyBytes() - before;
    WriteOwnFontsForEveryScreen();
    StartThroughEveryScreen();
    const uint64_t own = TextureCopyBytes() - before - shipped;
    // The shown screen's fonts and at most one budget of others, where
    // copies of every font drawn would hold all five screens' fonts.
    EXPECT_GT(own, shipped + MAX_FILE_FONT_BYTES / 2) << "the screens' own fonts were drawn";
    EXPECT_LE(own, shipped + 2 * MAX_FILE_FONT_BYTES) << "shipped copies " << shipped;
}

struct PageTest : HandlerTest {
    void SetUp() override
    {
        HandlerTest::SetUp();
        // The game folder holds the pages; this one is the scratch folder.
        std::filesystem::create_directories(m_scratch / "Data" / "Pages");
        for (const char* page : {"Home.html", "Installer.html"})
            std::filesystem::copy_file(std::string(kv::test::GameFolder()) + "/Data/Pages/" + page,
                                       m_scratch / "Data" / "Pages" / page);
    }
    std::string PageAddress(const char* page) const
    {
        return "file://" + std::filesystem::current_path().string() + "/Data/Pages/" + page;
    }
};

TEST_F(PageTest, HomeAndInstallerButtonsOpenTheShippedPagesByFileAddress)
{
    const struct {
        ScreenId screen;
        const char* click;
        std::string address;
    } cases[] = {
        {ScreenId::MainMenu, "Home", PageAddress("Home.html")},
        {ScreenId::Credits, "Home", PageAddress("Home.html")},
        {ScreenId::Credits, "Inno", PageAddress("Installer.html")},
    };
    for (const auto& c : cases) {
        const shell::test::CRecordingOpener opener;
        Open(c.screen);
        ASSERT_NE(m_game->screens.dialog, nullptr);
        const int32_t cursorCount = window::CursorCount();
        Click(c.click);
        ASSERT_TRUE(opener.Ran()) << c.click;
        EXPECT_EQ(opener.Arguments(), std::vector<std::string>{c.address});
        EXPECT_EQ(m_game->screens.requestedScreen, ScreenId::Unset);
        // The system cursor shows over the page.
        EXPECT_EQ(window::CursorCount(), cursorCount + 1);
        window::ShowCursor(false);
    }
}

// Whether the window manager shows the window minimised. The offscreen
// video of the ordinary runs has none, and a window there is never
// minimised; the page test runs once more under openbox
// (PageTest.WindowManager_openbox), where it is.
bool Minimised(uint32_t window)
{
    return (SDL_GetWindowFlags(SDL_GetWindowFromID(window)) & SDL_WINDOW_MINIMIZED) != 0;
}

// Reads the display's events until the window is minimised or not, as
// asked; false when it is not after 5 s.
bool AwaitMinimised(uint32_t window, bool minimised)
{
    for (int wait = 0; wait < 500; ++wait) {
        SDL_PumpEvents();
        if (Minimised(window) == minimised)
            return true;
        SDL_Delay(10);
    }
    return false;
}

// The system commands the game sends its window, handled as Windows would.
std::vector<uintptr_t> g_systemCommands;

intptr_t RecordingWindowProc(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == window::WM_SYSCOMMAND)
        g_systemCommands.push_back(wParam);
    const intptr_t result = window::DefaultProcessing(window, message, wParam, lParam);
    // Windows minimises at once, a window manager in its own time: the
    // minimise is waited for, so that what follows meets a minimised window.
    if (message == window::WM_SYSCOMMAND && wParam == window::SC_MINIMIZE && window::test::TestWindowManager()) {
        EXPECT_TRUE(AwaitMinimised(window, true)) << "the window manager did not minimise the window";
    }
    return result;
}

TEST_F(PageTest, APageNothingOpensBringsTheWindowAndTheCursorBackWithOneLogLine)
{
    if (const char* manager = window::test::TestWindowManager()) {
        ASSERT_TRUE(window::test::WaitForWindowManager()) << manager << " did not start";
    }
    ASSERT_TRUE(window::InitVideo());
    const uint32_t gameWindow = window::CreateMainWindow("Pages", 64, 64, 0, &RecordingWindowProc);
    ASSERT_NE(gameWindow, 0u);
    window::ShowWindow(gameWindow);
    Application().window = gameWindow;
    // A file that may not be run stands in for an opener without rights.
    const std::string locked = (m_scratch / "locked-opener").string();
    std::ofstream(locked) << "#!/bin/sh\n";
    const struct {
        const char* name;
        std::string opener; // empty: the recording opener, which ends with status 3
        const char* reason;
    } rows[] = {
        {"opener fails", "", "that opens pages failed."},
        {"opener missing", (m_scratch / "no-such-opener").string(), "that opens pages is missing."},
        {"opener may not be run", locked, "that opens pages may not be run."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const shell::test::CRecordingOpener recording(3);
        const std::string opener = row.opener.empty() ? recording.Folder() + "/opener" : row.opener;
        setenv("KV_URL_OPENER", opener.c_str(), 1);
        Open(ScreenId::MainMenu);
        ASSERT_NE(m_game->screens.dialog, nullptr);
        const int32_t cursorCount = window::CursorCount();
        g_systemCommands.clear();
        const SLogLines log(m_system);
        Click("Home");
        EXPECT_EQ(g_systemCommands, (std::vector<uintptr_t>{window::SC_MINIMIZE, window::SC_RESTORE}));
        EXPECT_TRUE(AwaitMinimised(gameWindow, false)) << "the window stays minimised";
        EXPECT_EQ(window::CursorCount(), cursorCount);
        ASSERT_EQ(log.lines.size(), 1u);
        const std::string& line = log.lines[0];
        EXPECT_NE(line.find("\"" + PageAddress("Home.html") + "\" did not open"), std::string::npos) << line;
        EXPECT_NE(line.find("\"" + opener + "\""), std::string::npos) << line;
        EXPECT_NE(line.find(row.reason), std::string::npos) << line;
    }
    // A page that opens leaves the game minimised, the cursor shown and the
    // log quiet.
    {
        const shell::test::CRecordingOpener opener;
        g_systemCommands.clear();
        const int32_t cursorCount = window::CursorCount();
        const SLogLines log(m_system);
        Click("Home");
        EXPECT_EQ(g_systemCommands, std::vector<uintptr_t>{window::SC_MINIMIZE});
        EXPECT_EQ(Minimised(gameWindow), window::test::TestWindowManager() != nullptr);
        EXPECT_EQ(window::CursorCount(), cursorCount + 1);
        EXPECT_TRUE(log.lines.empty());
        window::ShowCursor(false);
    }
    Application().window = 0;
    window::DestroyWindow(gameWindow);
    window::FreeDestroyedWindows();
    window::ShutdownVideo();
}

} // namespace
} // namespace kv::game::test
