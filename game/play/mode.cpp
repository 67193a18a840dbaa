#include "game/play/mode.h"

#include "game/play/game_input.h"
#include "game/play/play.h"
#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/rules/jingles.h"
#include "game/rules/level.h"
#include "game/scene/level_scene.h"
#include "game/screens/control_names.h"
#include "game/screens/screens.h"
#include "game/state/application.h"
#include "game/state/game.h"

namespace kv::game {
namespace {

// The level is solved when the goal markers equal its goal count: the
// level-finished box opens once, with its line for the last level or not.
void TestSolved(CGame& game)
{
    const Level* level = CurrentLevel(game.board);
    if (!level || game.board.goalMarkers.GetCount() != level->goalCount)
        return;
    CWidget* finish = FindGameControl(game, controls::DIALOG_FINISH);
    // The box that says the progress could not be saved stands over the
    // solved level until its OK goes on to the next one. A question asked
    // while the last box still slid onto its goal is answered first: the
    // finished box would cover it, the hit test would hand the finished
    // box's OK to it, and its No would unlock the play buttons under the
    // finished box. Its No brings the finished box on the next tick.
    if (IsControlVisible(finish) || IsProgressNotSavedBoxShown(game) ||
        IsControlVisible(FindGameControl(game, controls::DIALOG_BACK)))
        return;
    // A screen without the box counts it as hidden; the stopped clock then
    // says that this level's solve has been handled.
    if (!finish && !game.timerRunning)
        return;
    game.timerRunning = false;
    game.jingles->Play(JINGLE_SOLVED);
    SetVisible(finish, true);
    const bool last = game.board.levelIndex + 1 == game.board.collection->levels.GetCount();
    SetVisible(FindGameControl(game, controls::LEV_FIN_LAST), last);
    SetVisible(FindGameControl(game, controls::LEV_FIN_DID), !last);
    for (const char* name : controls::PLAY_BUTTONS)
        SetLocked(FindGameControl(game, name), true);
    game.screens.confirmPurpose = CONFIRM_EXIT;
}

void AdvanceLevel(CGame& game)
{
    const uint32_t count = game.board.collection ? game.board.collection->levels.GetCount() : 0;
    if (game.board.levelIndex + 1 >= count) {
        game.mode = GameMode::Menus;
        game.screens.requestedScreen = ScreenId::MainMenu;
        return;
    }
    const uint32_t solved = game.board.levelIndex;
    game.board.levelIndex = solved + 1;
    // Progress that cannot be saved is told over the solved level, and that
    // box's OK comes back here: the count already raised in memory writes
    // nothing then. A screen without the box goes straight on.
    if (!SaveProgress(game.fileSystem, game.board, Application().system.Get()) && ShowProgressNotSavedBox(game)) {
        game.board.levelIndex = solved;
        game.mode = GameMode::Play;
        return;
    }
    BuildLevel(game);
    game.mode = GameMode::Play;
}

} // namespace

bool GameTick(CGame& game)
{
    const float frameTime = Application().frameTime;
    if (game.mode == GameMode::Start) {
        ScanCollections(game.fileSystem, game.board, Application().system.Get());
        LoadFigures(game.scene);
        game.mode = GameMode::Menus;
        game.screens.requestedScreen = ScreenId::MainMenu;
        SwitchScreen(game, ScreenId::MainMenu);
        game.jingles->Load();
    }
    if (game.mode == GameMode::Menus)
        SwitchScreen(game, game.screens.requestedScreen);
    if (game.mode == GameMode::Play) {
        SwitchScreen(game, ScreenId::InGame);
        UpdatePlay(game, frameTime);
        TestSolved(game);
    }
    TurnGoalMarkers(game.board, frameTime);
    if (game.mode == GameMode::NextLevel)
        AdvanceLevel(game);
    return game.mode != GameMode::Quit;
}

} // namespace kv::game
