#include "game/state/game.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/play/game_input.h"
#include "game/play/play.h"
#include "game/scene/board_geometry.h"
#include "game/scene/level_scene.h"
#include "game/scene/star_field.h"
#include "game/screens/screens.h"
#include "game/rules/jingles.h"
#include "game/sound/sound.h"
#include "game/widgets/screen_widget.h"
#include "kv/IInput.h"
#include "kv/IMemory.h"

namespace kv::game {
namespace {

// The level is solved when the goal markers equal its goal count: the
// level-finished box opens once, with its line for the last level or not.
void TestSolved(CGame& game)
{
    const Level* level = CurrentLevel(game);
    if (!level || game.board.goalMarkers.GetCount() != level->goalCount)
        return;
    CWidget* finish = FindGameControl(game, "DialogFinish");
    if (IsControlVisible(finish))
        return;
    // A screen without the box counts it as hidden; the stopped clock then
    // says that this level's solve has been handled.
    if (!finish && !game.timerRunning)
        return;
    game.timerRunning = false;
    PlayJingle(game, JINGLE_SOLVED);
    SetVisible(finish, true);
    const bool last = game.board.levelIndex + 1 == game.board.collection->levels.GetCount();
    SetVisible(FindGameControl(game, "LEV_FIN_LAST"), last);
    SetVisible(FindGameControl(game, "LEV_FIN_DID"), !last);
    for (const char* name : {"Undo", "Restart", "Exit"})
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
    ++game.board.levelIndex;
    SaveProgress(game);
    BuildLevel(game);
    game.mode = GameMode::Play;
}

// A rebuilt level starts with no move and no slide running: an animation
// of the old board must not write a box into the new one.
void CancelMotion(CGame& game)
{
    SKeeperState& keeper = game.keeper;
    keeper.busy = false;
    keeper.dx = keeper.dy = 0;
    keeper.turnDelta = 0;
    keeper.turnProgress = keeper.stepProgress = 0;
    ClearSlideList(game);
}

} // namespace

CGame::CGame(IFileSystem* files, IBoardGeometry* boardGeometry, IJingles* gameJingles)
    : fileSystem(files), geometry(boardGeometry ? boardGeometry : new CBoardGeometry),
      jingles(gameJingles ? gameJingles : new CGameSound(sound, Application()))
{
}

CGame::~CGame()
{
    IInput* input = Application().input;
    if (input)
        input->UnregisterHandler(this);
    ClearMusicList(*this);
    FreeJingles(*this);
    ModuleMemory()->FreeRef(reinterpret_cast<void**>(&screens.savedOptions.musicFolder));
    if (scene.starField) {
        scene.starField->Release();
        scene.starField = nullptr;
    }
    FreeCollectionList(*this);
    CloseDialog(*this);
    ClearGoalMarkers(*this);
    ClearSlideList(*this);
    for (uint32_t i = 0; i < scene.menuLights.GetCount(); ++i)
        ModuleMemory()->Free(scene.menuLights.At<void*>(i));
    scene.menuLights.Clear();
    FreeBoard(*this);
    geometry->ClearTileMeshes(*this);
    // The geometry holds the board stream declaration.
    delete geometry;
    geometry = nullptr;
    ReleaseGoalBoxModel(*this);
    ReleaseKeeperFigure(*this);
    FreeCollection(*this, board.collection);
    board.collection = nullptr;
    delete jingles;
    jingles = nullptr;
}

bool CGame::NoteMissingControl(const char* name)
{
    for (const std::string& missing : m_missingControls)
        if (missing == name)
            return false;
    m_missingControls.emplace_back(name);
    return true;
}

bool GameTick(CGame& game)
{
    const float frameTime = Application().frameTime;
    if (game.mode == GameMode::Start) {
        ScanCollections(game);
        LoadFigures(game);
        game.mode = GameMode::Menus;
        game.screens.requestedScreen = ScreenId::MainMenu;
        SwitchScreen(game, ScreenId::MainMenu);
        LoadJingles(game);
    }
    if (game.mode == GameMode::Menus)
        SwitchScreen(game, game.screens.requestedScreen);
    if (game.mode == GameMode::Play) {
        SwitchScreen(game, ScreenId::InGame);
        UpdatePlay(game, frameTime);
        TestSolved(game);
    }
    TurnGoalMarkers(game, frameTime);
    if (game.mode == GameMode::NextLevel)
        AdvanceLevel(game);
    return game.mode != GameMode::Quit;
}

void BuildLevel(CGame& game)
{
    CancelMotion(game);
    BuildBoard(game);
    game.geometry->ClearTileMeshes(game);
    game.geometry->Rebuild(game, CHANGE_ALL);
    game.scene.levelWithoutShader = nullptr;
    ClearGoalMarkers(game);
    UpdateGoalMarkers(game);
    SKeeperState& keeper = game.keeper;
    FindKeeperStart(game, &keeper.keeperX, &keeper.keeperY);
    keeper.targetX = keeper.keeperX;
    keeper.targetY = keeper.keeperY;
    keeper.heading = keeper.headingAtMoveStart = 0;
    keeper.facing = 0;
    game.screens.lastShownMoveCount = 1;
    game.board.moveHistory.Clear();
    game.playSeconds = 0;
    keeper.slideEnded = false;
    game.timerRunning = true;
}

} // namespace kv::game
