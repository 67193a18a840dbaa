// One level of a shipped collection played through the game's input
// handler, frame by frame, to the level-finished box and the next level.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/engine_session.h"
#include "game/play/mode.h"
#include "game/rules/level.h"
#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/state/game.h"
#include "game/rules/level_source.h"
#include "game/play/testing/game_fixture.h"
#include "game/widgets/screen_widget.h"
#include "kv/InputEvent.h"

using namespace kv::game;
using kv::CWidget;
using kv::game::test::CRecordingJingles;
using kv::game::test::CScratchFolder;

namespace {

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Translates a solution step into the key a player would press, so that the test goes through the
// input handler and not straight to the move functions.
int32_t KeyOf(kv::game::levels::Command command)
{
    switch (command) {
    case kv::game::levels::STEP_FORWARD: return KEY_UP;
    case kv::game::levels::STEP_BACK: return KEY_DOWN;
    case kv::game::levels::TURN_LEFT: return KEY_LEFT;
    case kv::game::levels::TURN_RIGHT: return KEY_RIGHT;
    }
    return KEY_NOKEY;
}

// The in-game screen's controls that the mode machine and the input use.
kv::CScreenWidget* InGameControls()
{
    auto* dialog = static_cast<kv::CScreenWidget*>(kv::CreateScreenWidget());
    for (const char* name : {"DialogBack", "DialogFinish", "LEV_FIN_LAST", "LEV_FIN_DID", "Undo", "Restart", "Exit"}) {
        CWidget* control = new CWidget(0);
        control->SetName(name);
        // A rfind from position 0 is a test for a prefix. The finished box and its texts start
        // hidden, because the test takes the visible flag of DialogFinish as the sign that the
        // level is solved. Undo, Restart and Exit are not hidden.
        if (std::string(name).rfind("Dialog", 0) == 0 || std::string(name).rfind("LEV_", 0) == 0)
            control->ClearFlags(kv::WIDGET_VISIBLE);
        dialog->AddChild(control);
    }
    return dialog;
}

int Count(const std::vector<std::string>& calls, const std::string& call)
{
    return int(std::count(calls.begin(), calls.end(), call));
}

} // namespace

TEST(PlayThrough, FirstEasyLevelFromKeysToTheFinishedBoxAndTheNextLevel)
{
    // The shipped collection in a game folder of the test's own.
    CScratchFolder scratch;
    scratch.Write("Data/Collections/1-easy.col", ReadBytes(KV_GAME_DIR "/Data/Collections/1-easy.col"));
    kv::game::levels::CollectionSource source;
    std::string error;
    // The solution comes from the text source, while the level that is played comes from the
    // binary collection. The test therefore needs both files to describe the same first level.
    ASSERT_TRUE(kv::game::levels::ParseSource(ReadText(KV_SOURCE_DIR "/tools/levels/source/1-easy.lvl"), &source, &error))
        << error;
    // Only the solution text is used from here on, so the parsed collection can go at once.
    FreeCollection(source.collection);
    std::vector<kv::game::levels::SolutionStep> steps;
    ASSERT_TRUE(kv::game::levels::SolutionToCommands(source.levels[0].solution, &steps, &error)) << error;
    // Counted from the solution itself, to be compared with the number of push jingles at the end.
    const int pushes = int(std::count_if(steps.begin(), steps.end(), [](const auto& step) { return step.push; }));

    kv::CEngineSession session;
    auto* jingles = new CRecordingJingles;
    CGame* game = new CGame(session.Files(), nullptr, jingles);
    CApplication& app = Application();
    // The application owns the game from here; the plain pointer stays usable until the reset at
    // the end of the test.
    app.game.reset(game);
    app.frameTime = 0.02f;

    // The start tick scans the collection; the level select then loads it
    // and "Play" starts its first level.
    ASSERT_TRUE(GameTick(*game));
    ASSERT_EQ(game->board.collectionList.GetCount(), 1u);
    const CollectionEntry* entry = game->board.collectionList.At(0);
    game->board.collection = LoadCollection(game->fileSystem, entry->path);
    ASSERT_NE(game->board.collection, nullptr);
    // Collection and index must both be set before BuildLevel, since CurrentLevel picks the level
    // from these two.
    game->board.levelIndex = 0;
    BuildLevel(*game);
    // The in-game screen as SwitchScreen would have built it.
    game->screens.dialog = InGameControls();
    game->screens.currentScreen = ScreenId::InGame;
    game->mode = GameMode::Play;
    const uint32_t goalCount = CurrentLevel(game->board)->goalCount;

    CWidget* finish = game->screens.dialog->FindByName("DialogFinish");
    size_t next = 0;
    int frame = 0;
    // 5000 frames of 0.02 s are 100 s of play. The bound ends the loop if the box never appears,
    // and the checks below then report it.
    for (; frame < 5000 && !(finish->GetFlagWord() & kv::WIDGET_VISIBLE); ++frame) {
        if (next < steps.size()) {
            // A key pressed while the keeper is busy is ignored, so the same key is pressed again
            // in every frame until the move history grows. Only that growth shows that the step
            // was taken, and the next step waits for the following frame.
            const uint32_t before = game->board.moveHistory.GetCount();
            SInputEvent press{};
            press.type = EVENT_PRESSED;
            press.value = KeyOf(steps[next].command);
            game->OnInputEvent(&press);
            if (game->board.moveHistory.GetCount() > before)
                ++next;
        }
        ASSERT_TRUE(GameTick(*game));
    }
    ASSERT_EQ(next, steps.size()) << "the level was solved before its solution ended";
    ASSERT_TRUE(finish->GetFlagWord() & kv::WIDGET_VISIBLE) << "after " << frame << " frames";
    EXPECT_EQ(game->board.goalMarkers.GetCount(), goalCount);
    // One entry per solution step also shows that the many ignored key presses left no trace in
    // the history.
    EXPECT_EQ(game->board.moveHistory.GetCount(), steps.size());
    EXPECT_FALSE(game->timerRunning);
    EXPECT_TRUE(game->screens.dialog->FindByName("LEV_FIN_DID")->GetFlagWord() & kv::WIDGET_VISIBLE);
    EXPECT_FALSE(game->screens.dialog->FindByName("LEV_FIN_LAST")->GetFlagWord() & kv::WIDGET_VISIBLE);
    // Comparing against both bits together makes a button with only one of them set fail.
    for (const char* name : {"Undo", "Restart", "Exit"})
        EXPECT_EQ(game->screens.dialog->FindByName(name)->GetFlagWord() & (kv::WIDGET_DISABLED | kv::WIDGET_NO_HIT),
                  kv::WIDGET_DISABLED | kv::WIDGET_NO_HIT)
            << name;
    EXPECT_EQ(Count(jingles->calls, "load"), 1);
    EXPECT_EQ(Count(jingles->calls, "play 3"), pushes);
    // This jingle sounds whenever the marker count rises, so the number matches the goals only if
    // the solution never moves a box off a goal and back onto one.
    EXPECT_EQ(Count(jingles->calls, "play 1"), int(goalCount)) << "each box reaches its goal once";
    EXPECT_EQ(Count(jingles->calls, "play 2"), 1);

    // While the box shows, keys move nothing and the jingle does not repeat.
    const float keeperX = game->keeper.keeperX, keeperY = game->keeper.keeperY;
    // 30 frames are 0.6 s, longer than the 17 frames of a step, so a move that slipped through
    // would show in the keeper's position.
    for (int i = 0; i < 30; ++i) {
        for (int32_t key : {KEY_UP, KEY_LEFT, KEY_DOWN}) {
            SInputEvent press{};
            press.type = EVENT_PRESSED;
            press.value = key;
            game->OnInputEvent(&press);
        }
        ASSERT_TRUE(GameTick(*game));
    }
    EXPECT_EQ(game->board.moveHistory.GetCount(), steps.size());
    EXPECT_EQ(game->keeper.keeperX, keeperX);
    EXPECT_EQ(game->keeper.keeperY, keeperY);
    EXPECT_EQ(Count(jingles->calls, "play 2"), 1);

    // A joystick's button 0 confirms the box: the next level is built and
    // the progress file holds the new index.
    SInputEvent confirm{};
    confirm.type = EVENT_PRESSED;
    confirm.value = BUTTON_0;
    confirm.deviceIndex = 2;
    game->OnInputEvent(&confirm);
    // The button only changes the mode; the level itself is built in the tick that follows.
    EXPECT_EQ(game->mode, GameMode::NextLevel);
    ASSERT_TRUE(GameTick(*game));
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_EQ(game->board.levelIndex, 1u);
    EXPECT_EQ(game->board.moveHistory.GetCount(), 0u);
    EXPECT_TRUE(game->timerRunning);
    // The index 1 is stored as four bytes with the lowest first.
    EXPECT_EQ(scratch.Read("Data/Collections/1-easy.coi"), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(entry->unlockedCount, 1u);

    // The application object is not local to this test, so its frame time is set again and its
    // game is destroyed here, while the session and the scratch folder the game works with still
    // exist.
    app.frameTime = 1.0f;
    app.game.reset();
}
