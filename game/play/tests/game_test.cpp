/*
 * Drives the game through GameTick and checks the modes, boxes, jingle calls and progress file
 * that follow. The simple tests put a small board straight into a game. The fixture instead writes
 * a real two-level collection into a scratch folder, lets the start tick find it, then loads it
 * and builds a level. That path needs a game still in its start mode, so tests that play several
 * cases create a new game for each. The application's game, frame time and system are shared, and
 * every test that changes them puts them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "game/play/mode.h"
#include "game/rules/level.h"
#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/state/game.h"
#include "game/screens/counters.h"
#include "game/play/play.h"
#include "game/rules/jingles.h"
#include "game/rules/collection.h"
#include "game/rules/level_source.h"
#include "game/play/testing/game_fixture.h"
#include "game/widgets/screen_widget.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "core/engine_session.h"
#include "core/testing/fake_system.h"
#include "kv/InputEvent.h"

using namespace kv::game;
using kv::CWidget;
using kv::game::test::CBoardGame;
using kv::game::test::CRecordingJingles;
using kv::game::test::CScratchFolder;
using Strings = std::vector<std::string>;

namespace {

// The application's frame time for the ticks of one test.
class CFrameTime {
public:
    // The old value is saved in the initialiser, before the body overwrites it, so the destructor
    // can restore it even when an assertion leaves the test early.
    explicit CFrameTime(float seconds) : m_previous(Application().frameTime) { Application().frameTime = seconds; }
    ~CFrameTime() { Application().frameTime = m_previous; }

private:
    float m_previous;
};

// The in-game screen's controls, all hidden, as SwitchScreen would have
// built the screen; with the progress box or without it.
void BuildInGameScreen(CGame& game, bool progressBox = true)
{
    // The controls carry only names and flags, because the game finds them by name and shows or
    // hides them.
    auto* dialog = static_cast<kv::CScreenWidget*>(kv::CreateScreenWidget());
    for (const char* name : {"DialogBack", "DialogFinish", "LEV_FIN_LAST", "LEV_FIN_DID", "Undo", "Restart", "Exit",
                             "DialogProgressNotSaved"}) {
        // Leaves the box out entirely instead of hiding it, so the game has nothing to show and
        // must go on without it.
        if (!progressBox && std::string(name) == "DialogProgressNotSaved")
            continue;
        CWidget* control = new CWidget(0);
        control->SetName(name);
        control->ClearFlags(kv::WIDGET_VISIBLE);
        dialog->AddChild(control);
    }
    game.screens.dialog = dialog;
    // The screen is put in place by hand, so the field naming the current screen has to be set to
    // match.
    game.screens.currentScreen = ScreenId::InGame;
}

// Reads as hidden when there is no screen or no such control, so callers need no null checks.
bool Shown(CGame& game, const char* name)
{
    CWidget* control = game.screens.dialog ? game.screens.dialog->FindByName(name) : nullptr;
    return control && (control->GetFlagWord() & kv::WIDGET_VISIBLE);
}

// A game in a scratch folder whose one collection holds two levels; the
// first already solved unless its box must be pushed.
class ModeMachineTest : public ::testing::Test {
protected:
    ModeMachineTest()
    {
        // In this map the single box already stands on its goal, so level 0 is solved as soon as
        // it is built.
        std::string text = kv::game::test::SourceOf({"*@"}, 1);
        // The keeper above the box and the goal below it, facing down the text.
        text += "level Two\ngoals 1\nshader board.sha\nmap\n@\n$\n.\nend\n";
        kv::game::levels::CollectionSource source;
        std::string error;
        EXPECT_TRUE(kv::game::levels::ParseSource(text, &source, &error)) << error;
        scratch.MakeFolder("Data/Collections");
        // The collection goes through a real file so that the start tick finds it by scanning and
        // LoadCollection reads it back, as in a running game.
        IStream* stream = session.Files()->OpenFile("Data/Collections/two.col", OPEN_WRITE | OPEN_CREATE, 0,
                                                    CACHE_BYPASS);
        EXPECT_TRUE(WriteCollection(stream, source.collection));
        // The stream is given back before any tick runs, so the file is finished when the game
        // opens it.
        stream->Release();
        // The parsed copy served only to write the file; StartLevel loads the game's own.
        FreeCollection(source.collection);
        Application().game.reset(game);
        Application().frameTime = 0.02f;
    }
    ~ModeMachineTest() override
    {
        (void)Application().game.release();
        // Runs after the application has released the game, so the delete below is the only one.
        Application().frameTime = 1.0f;
        delete game;
    }
    // The start tick, then the collection loaded and a level built in play.
    void StartLevel(uint32_t levelIndex, bool progressBox = true)
    {
        // The scan happens in the start mode, so this helper works once per game; a test that
        // calls it again must first put a new game in place.
        ASSERT_TRUE(GameTick(*game));
        ASSERT_EQ(game->board.collectionList.GetCount(), 1u);
        game->board.collection =
            LoadCollection(game->fileSystem, game->board.collectionList.At(0)->path);
        ASSERT_NE(game->board.collection, nullptr);
        // BuildLevel takes the level from this index, so it has to be set before the call.
        game->board.levelIndex = levelIndex;
        BuildLevel(*game);
        BuildInGameScreen(*game, progressBox);
        // Set last, because the start tick left the game in the menus.
        game->mode = GameMode::Play;
        // Drops the "load" from the start tick and whatever the build recorded, so the tests count
        // from zero.
        jingles->calls.clear();
    }
    // A file that does not exist reads as empty, so this is true only once something has been
    // written.
    bool ProgressWritten() { return !scratch.Read("Data/Collections/two.coi").empty(); }

    // Members are built in this order and destroyed in reverse: the game needs the session's files
    // and the jingles, and the session must end before the folder goes.
    CScratchFolder scratch;
    kv::CEngineSession session;
    // Kept beside the game so that a test can read the calls. A new game needs a new recorder, and
    // both pointers are then replaced together.
    CRecordingJingles* jingles = new CRecordingJingles;
    CGame* game = new CGame(session.Files(), nullptr, jingles);
};

} // namespace

TEST(Game, ConstructionGivesTheStartModeAndTheTableValues)
{
    kv::CEngineSession session;
    // Only the file system is passed, so the geometry and jingles checked at the end come from the
    // constructor's own defaults.
    CGame game(session.Files());
    EXPECT_EQ(game.mode, GameMode::Start);
    EXPECT_EQ(game.screens.currentScreen, ScreenId::InGame);
    EXPECT_EQ(game.screens.requestedScreen, ScreenId::Unset);
    EXPECT_EQ(game.screens.confirmPurpose, CONFIRM_EXIT);
    EXPECT_EQ(game.screens.dialog, nullptr);
    EXPECT_EQ(game.screens.savedOptions.musicFolder, nullptr);
    for (int i = 0; i < JINGLE_COUNT; ++i) {
        EXPECT_EQ(game.sound.jingleSamples[i], -1);
        EXPECT_EQ(game.sound.jingleChannels[i], 0);
    }
    EXPECT_EQ(game.board.collection, nullptr);
    EXPECT_EQ(game.board.collectionIndex, 0u);
    EXPECT_EQ(game.board.levelIndex, 0u);
    EXPECT_EQ(game.board.workingTiles, nullptr);
    EXPECT_EQ(game.scene.starField.Get(), nullptr);
    EXPECT_EQ(game.scene.keeperFigure.Get(), nullptr);
    EXPECT_EQ(game.scene.goalBoxModel.Get(), nullptr);
    EXPECT_FALSE(game.view.rotateDrag);
    EXPECT_FALSE(game.view.zoomDrag);
    // A unit quaternion with w = 1 is no rotation, so the starting angles of 45 and 45 below are
    // not yet part of the orientation.
    EXPECT_EQ(game.view.boardOrientation.w, 1.0f);
    EXPECT_EQ(game.view.cameraMode, 5);
    EXPECT_EQ(game.view.yaw, 45.0f);
    EXPECT_EQ(game.view.pitch, 45.0f);
    EXPECT_FALSE(game.keeper.busy);
    EXPECT_EQ(game.keeper.keeperX, 5.0f);
    EXPECT_EQ(game.keeper.keeperY, 5.0f);
    EXPECT_EQ(game.keeper.targetX, 5.0f);
    EXPECT_EQ(game.keeper.targetY, 5.0f);
    EXPECT_FALSE(game.keeper.slideEnded);
    // The running game's seams are the real objects.
    EXPECT_NE(game.geometry, nullptr);
    EXPECT_NE(game.jingles, nullptr);
}

TEST(Game, FirstTickScansLoadsTheJinglesAndAsksForTheMainMenu)
{
    // The folder is empty, so the scan finds no collection. The game must still go on to the main
    // menu.
    CScratchFolder scratch;
    CBoardGame game({"@"});
    game->mode = GameMode::Start;
    CFrameTime frame(0.02f);
    EXPECT_TRUE(GameTick(game.Get()));
    EXPECT_EQ(game->mode, GameMode::Menus);
    EXPECT_EQ(game->screens.requestedScreen, ScreenId::MainMenu);
    EXPECT_EQ(game->board.collectionList.GetCount(), 0u);
    // Comparing the whole list also shows that the first tick plays and stops nothing.
    EXPECT_EQ(game.jingles.calls, Strings{"load"});
}

TEST(Game, TickAnswersFalseOnlyOnceTheGameQuits)
{
    // One game serves all rows; the mode is forced before each tick, so no row depends on the one
    // before.
    CBoardGame game({"@"});
    CFrameTime frame(0.02f);
    const struct {
        GameMode mode;
        bool result;
    } cases[] = {{GameMode::Menus, true}, {GameMode::Play, true}, {GameMode::Quit, false}};
    for (const auto& c : cases) {
        game->mode = c.mode;
        // The mode is a scoped enum, which does not print by itself, hence the conversion.
        EXPECT_EQ(GameTick(game.Get()), c.result) << int(c.mode);
    }
}

// Rebuilds the level while a box is being pushed. Both the keeper's move and the box's slide must
// be dropped, because a slide that went on would later write its box into the new board.
TEST(Game, BuildLevelDuringAPushCancelsTheMoveAndTheSlide)
{
    CBoardGame game({" ", "$", "@"}, -1, true);
    StepForward(game.Get());
    // One frame of 0.02 s starts the push without finishing it; the two assertions after it make
    // sure that the rebuild really interrupts something.
    UpdatePlay(game.Get(), 0.02f);
    ASSERT_TRUE(game->keeper.busy);
    ASSERT_EQ(game->board.slideList.GetCount(), 1u);

    BuildLevel(game.Get());
    EXPECT_FALSE(game->keeper.busy);
    EXPECT_EQ(game->keeper.dx, 0.0f);
    EXPECT_EQ(game->keeper.dy, 0.0f);
    EXPECT_EQ(game->keeper.turnDelta, 0.0f);
    EXPECT_EQ(game->keeper.stepProgress, 0.0f);
    EXPECT_EQ(game->keeper.turnProgress, 0.0f);
    EXPECT_EQ(game->board.slideList.GetCount(), 0u);
    // The old slide writes no box into the new board.
    for (int frame = 0; frame < 30; ++frame)
        UpdatePlay(game.Get(), 0.02f);
    // The 30 frames make 0.6 s, longer than a whole step, so a slide left over would have ended by
    // now and put the box in row 0. The box must still be in row 1 and the keeper in row 2.
    EXPECT_EQ(game.ObjectAt(0, 0), 0);
    EXPECT_EQ(game.ObjectAt(0, 1), '$');
    EXPECT_EQ(game->keeper.keeperY, 2.0f);
}


// Each row gets a new game, a built level and a forced mode, then exactly one tick under test.
TEST_F(ModeMachineTest, ModesAndTransitionsByTheTable)
{
    struct Case {
        const char* name;
        uint32_t levelIndex;
        GameMode mode;             // set before the tick
        // The two play rows start from CONFIRM_RESTART, so that the solved one can prove that
        // opening the finished box sets the purpose to CONFIRM_EXIT.
        int32_t confirmPurpose;    // set before the tick
        GameMode modeAfter;
        // MainMenu in every row, because the start tick inside StartLevel already asked for it and
        // no screen switch has answered the request.
        ScreenId requested;
        uint32_t levelAfter;
        bool finishShown;
        const char* finishLine;    // the line of the finished box shown, or null
        // Whether the progress file exists afterwards. Moving from the first level to the second
        // writes it; finishing the last level opens nothing new and writes nothing.
        bool progress;
        bool result;
    } cases[] = {
        {"solved first level", 0, GameMode::Play, CONFIRM_RESTART, GameMode::Play, ScreenId::MainMenu, 0, true,
         "LEV_FIN_DID", false, true},
        {"unsolved last level", 1, GameMode::Play, CONFIRM_RESTART, GameMode::Play, ScreenId::MainMenu, 1, false,
         nullptr, false, true},
        {"next after the first level", 0, GameMode::NextLevel, CONFIRM_EXIT, GameMode::Play, ScreenId::MainMenu, 1,
         false, nullptr, true, true},
        {"next after the last level", 1, GameMode::NextLevel, CONFIRM_EXIT, GameMode::Menus, ScreenId::MainMenu, 1,
         false, nullptr, false, true},
        {"quit", 0, GameMode::Quit, CONFIRM_EXIT, GameMode::Quit, ScreenId::MainMenu, 0, false, nullptr, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartLevel(c.levelIndex);
        game->mode = c.mode;
        game->screens.confirmPurpose = c.confirmPurpose;
        EXPECT_EQ(GameTick(*game), c.result);
        EXPECT_EQ(game->mode, c.modeAfter);
        EXPECT_EQ(game->screens.requestedScreen, c.requested);
        EXPECT_EQ(game->board.levelIndex, c.levelAfter);
        EXPECT_EQ(Shown(*game, "DialogFinish"), c.finishShown);
        if (c.finishLine) {
            EXPECT_TRUE(Shown(*game, c.finishLine));
            EXPECT_EQ(game->screens.confirmPurpose, CONFIRM_EXIT);
            EXPECT_FALSE(game->timerRunning);
            // Counts this call alone, so other jingles played in the same tick do not matter.
            EXPECT_EQ(std::count(jingles->calls.begin(), jingles->calls.end(), "play 2"), 1);
        }
        EXPECT_EQ(ProgressWritten(), c.progress);
        if (c.progress) {
            // The four bytes are the number 1, low byte first, which matches the level index this
            // row reaches.
            EXPECT_EQ(scratch.Read("Data/Collections/two.coi"), (std::vector<uint8_t>{1, 0, 0, 0}));
        }
        // The next case starts from a new start tick.
        jingles = new CRecordingJingles;
        // The application still holds the old game, so the reset below destroys it while taking
        // over the new one. The fixture's pointer has to move along, since its destructor deletes
        // whatever it points to.
        game = new CGame(session.Files(), nullptr, jingles);
        Application().game.reset(game);
        // A file left behind would make ProgressWritten true for the next row, whatever that row
        // did.
        std::remove((scratch.Path() + "/Data/Collections/two.coi").c_str());
    }
}

TEST_F(ModeMachineTest, TheLastLevelShowsItsLineAndTheBoxOpensOnce)
{
    // In this level one step forward pushes the box onto the only goal.
    StartLevel(1);
    StepForward(*game);
    ASSERT_TRUE(game->keeper.busy);
    // The box reaches the goal when its slide ends; the markers follow the
    // rebuild of the next idle frame, and the box opens in that tick.
    int frames = 0;
    // The limit of 100 ends the loop if the box never opens; the frame count checked below then
    // fails.
    while (!Shown(*game, "DialogFinish") && frames < 100) {
        // Checked before each tick: the box must not open later than the tick in which the markers
        // appear.
        ASSERT_EQ(game->board.goalMarkers.GetCount(), 0u);
        GameTick(*game);
        ++frames;
    }
    // At 0.02 s a step takes 17 frames, and one more idle frame rebuilds the markers and opens the
    // box.
    EXPECT_EQ(frames, 18);
    EXPECT_TRUE(Shown(*game, "LEV_FIN_LAST"));
    EXPECT_FALSE(Shown(*game, "LEV_FIN_DID"));
    // The level stays solved during these ticks, so a game that announced it again would raise the
    // counts below above one.
    for (int i = 0; i < 10; ++i)
        GameTick(*game);
    EXPECT_EQ(std::count(jingles->calls.begin(), jingles->calls.end(), "play 2"), 1);
    EXPECT_EQ(std::count(jingles->calls.begin(), jingles->calls.end(), "play 1"), 1);
    // Compared exactly, because a stopped clock adds nothing at all, not merely a small amount.
    const float seconds = game->playSeconds;
    GameTick(*game);
    EXPECT_EQ(game->playSeconds, seconds) << "the time stops";
}

TEST_F(ModeMachineTest, AScreenWithoutTheFinishedBoxIsSolvedOnce)
{
    StartLevel(0);
    // Swaps the full screen for an empty one before the first play tick, so the solved level finds
    // no box to open.
    game->screens.dialog->Destroy(1);
    game->screens.dialog = static_cast<kv::CScreenWidget*>(kv::CreateScreenWidget());
    // With no box whose visibility could mark the level as finished, repeated ticks show that the
    // ending is still handled once: the timer stops and the jingle plays a single time.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(GameTick(*game));
    EXPECT_FALSE(game->timerRunning);
    EXPECT_EQ(std::count(jingles->calls.begin(), jingles->calls.end(), "play 2"), 1);
    EXPECT_EQ(game->mode, GameMode::Play);
}

// The progress file cannot be written: a folder stands in its place. The
// finished box's OK then shows the progress box over the solved level, with
// the play buttons locked and one log line; keys do not walk and the
// finished box does not come back while it shows. Its OK (pad button 0 here)
// goes on to the next level and writes nothing again. A screen without the
// box goes on at once.
TEST_F(ModeMachineTest, ProgressThatCannotBeSavedIsToldBeforeTheNextLevel)
{
    // Stands on the stack and is detached at the end of the test, before it goes out of scope.
    kv::test::CFakeSystem system;
    Application().system.Reset(&system);
    scratch.MakeFolder("Data/Collections/two.coi");
    SInputEvent up{}, padButton0{};
    up.type = padButton0.type = EVENT_PRESSED;
    up.value = KEY_UP;
    padButton0.value = BUTTON_0;
    padButton0.deviceIndex = 2;
    // The message counts levels from one, so level 2 is the one with index 1.
    const std::string line = "The progress could not be saved: \"" + scratch.Path() +
                             "/Data/Collections/two.coi\" cannot be written; level 2 stays open until the game ends.";
    for (const bool progressBox : {true, false}) {
        SCOPED_TRACE(progressBox ? "with the box" : "without the box");
        StartLevel(0, progressBox);
        // Removes lines from the previous round or from the start tick, so the comparison below
        // sees only what the failed save logs.
        system.log.clear();
        ASSERT_TRUE(GameTick(*game));
        ASSERT_TRUE(Shown(*game, "DialogFinish"));
        // The click handler is given no widget and reaches the game through the application. The
        // tick after it tries to write the progress.
        CGame::OnLevelFinishedOkClick(nullptr);
        ASSERT_TRUE(GameTick(*game));
        EXPECT_EQ(system.log, Strings{line});
        // The second level is unlocked in memory although the file could not be written.
        EXPECT_EQ(game->board.collectionList.At(0)->unlockedCount, 1u);
        EXPECT_EQ(game->mode, GameMode::Play);
        if (progressBox) {
            // The level has not changed yet; the move to the next one waits for the box to be
            // answered.
            EXPECT_EQ(game->board.levelIndex, 0u);
            // Each round sends a step key and runs a tick, giving the keeper a chance to walk and
            // the finished box a chance to reopen.
            for (int i = 0; i < 5; ++i) {
                game->OnInputEvent(&up);
                ASSERT_TRUE(GameTick(*game));
            }
            EXPECT_TRUE(Shown(*game, "DialogProgressNotSaved"));
            EXPECT_FALSE(Shown(*game, "DialogFinish"));
            EXPECT_EQ(game->board.moveHistory.GetCount(), 0u);
            for (const char* button : {"Undo", "Restart", "Exit"})
                EXPECT_TRUE(game->screens.dialog->FindByName(button)->GetFlagWord() & kv::WIDGET_DISABLED)
                    << button;
            game->OnInputEvent(&padButton0);
            // The button only sets the mode; the tick below does the move to the next level and
            // unlocks the buttons.
            EXPECT_EQ(game->mode, GameMode::NextLevel);
            ASSERT_TRUE(GameTick(*game));
            EXPECT_FALSE(Shown(*game, "DialogProgressNotSaved"));
            for (const char* button : {"Undo", "Restart", "Exit"})
                EXPECT_FALSE(game->screens.dialog->FindByName(button)->GetFlagWord() & kv::WIDGET_DISABLED)
                    << button;
        }
        // From here both rounds must agree: with the box after its OK, without it straight after
        // the failed save.
        EXPECT_EQ(game->board.levelIndex, 1u);
        EXPECT_EQ(game->mode, GameMode::Play);
        // Still the same single line, so going on after the box did not try to save and log a
        // second time.
        EXPECT_EQ(system.log, Strings{line});
        EXPECT_TRUE(std::filesystem::is_directory(scratch.Path() + "/Data/Collections/two.coi"));
        jingles = new CRecordingJingles;
        game = new CGame(session.Files(), nullptr, jingles);
        Application().game.reset(game);
    }
    (void)Application().system.Detach();
}

// Two ways to have nothing to play: no collection at all, or index 1 in a collection that holds
// one level. The Play button and the four move commands must then change nothing.
TEST(Game, PlayDoesNothingWithoutALevelToPlay)
{
    struct Case {
        const char* name;
        bool collection;
        uint32_t levelIndex;
    } cases[] = {{"no collection", false, 0}, {"index past the levels", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBoardGame game({"@"});
        if (!c.collection) {
            FreeCollection(game->board.collection);
            // Cleared so that the game does not keep a pointer to the freed collection.
            game->board.collection = nullptr;
        }
        game->board.levelIndex = c.levelIndex;
        BuildLevel(game.Get());
        game->mode = GameMode::Menus;
        // The click handler has no game argument, so the game is lent to the application for this
        // one call and released right after it.
        Application().game.reset(&game.Get());
        CGame::OnPlayClick(nullptr);
        (void)Application().game.release();
        EXPECT_EQ(game->mode, GameMode::Menus);
        for (void (*command)(CGame&) : {StepForward, StepBack, TurnLeft, TurnRight})
            command(game.Get());
        EXPECT_EQ(game->board.moveHistory.GetCount(), 0u);
    }
}

// Unlocking alone is not enough to play a level: the index must also lie within the collection.
TEST(Game, TheLevelSelectOffersPlayOnlyForALevelTheCollectionHolds)
{
    struct Case {
        const char* name;
        uint32_t levelIndex;
        bool playShown;
    } cases[] = {{"the unlocked level", 0, true}, {"past the levels though unlocked", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBoardGame game({"@"});
        // The list stores pointers, so the entry is allocated and not a local. Its 5 is more than
        // the one level on the board, so index 1 is unlocked and yet does not exist.
        auto* entry = static_cast<CollectionEntry*>(kv::ModuleMemory()->Alloc(sizeof(CollectionEntry)));
        *entry = {CopyText("one.col"), CopyText("One"), 5};
        game->board.collectionList.Add(entry);
        game->board.levelIndex = c.levelIndex;
        auto* dialog = static_cast<kv::CScreenWidget*>(kv::CreateScreenWidget());
        // Both controls start visible, so UpdateLevelSelect has to hide one of them in either row;
        // the two expectations are exact opposites.
        for (const char* name : {"Play", "LEVEL_FREED"}) {
            CWidget* control = new CWidget(0);
            control->SetName(name);
            dialog->AddChild(control);
        }
        game->screens.dialog = dialog;
        UpdateLevelSelect(game.Get());
        EXPECT_EQ(Shown(game.Get(), "Play"), c.playShown);
        EXPECT_EQ(Shown(game.Get(), "LEVEL_FREED"), !c.playShown);
        // The game ends with this round of the loop, so the test's screen is destroyed and its
        // pointer cleared first.
        dialog->Destroy(1);
        game->screens.dialog = nullptr;
    }
}
