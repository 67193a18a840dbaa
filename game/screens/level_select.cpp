// The level select: the collection and the level shown behind the menu,
// stepped through with the arrows, and "Play" for an unlocked level.

#include <iterator>

#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/rules/level.h"
#include "game/screens/control_names.h"
#include "game/screens/counters.h"
#include "game/screens/screens.h"
#include "game/widgets/screen_widget.h"

namespace kv::game {

namespace {

// An index past the end, as with an empty list where 0 >= 0, gives null, so callers must test the
// result. The pointer comes from the list and is not theirs to free.
const CollectionEntry* SelectedEntry(const SBoardState& board)
{
    if (board.collectionIndex >= board.collectionList.GetCount())
        return nullptr;
    return board.collectionList.At(board.collectionIndex);
}

// Without a loaded collection this is 0, so a caller must test for 0 before it takes levelCount -
// 1, which would wrap around to the largest unsigned value.
uint32_t LevelCount(const SBoardState& board)
{
    return board.collection ? board.collection->levels.GetCount() : 0;
}

// The level index of the selected entry's progress: its highest unlocked
// level, within the collection (progress files the game writes never hold
// more).
void SelectUnlockedLevel(SBoardState& board)
{
    // The count is used directly as a zero-based index: in a collection of 10 levels, an
    // unlockedCount of 3 selects index 3, the fourth level, and a count of 10 is cut to index 9.
    const CollectionEntry* entry = SelectedEntry(board);
    const uint32_t levelCount = LevelCount(board);
    uint32_t index = entry ? entry->unlockedCount : 0;
    if (levelCount > 0 && index > levelCount - 1)
        index = levelCount - 1;
    board.levelIndex = levelCount > 0 ? index : 0;
}

void LoadSelectedCollection(CGame& game)
{
    // The pointer is cleared straight after the free, so with no selected entry the board holds
    // null and not a freed collection.
    FreeCollection(game.board.collection);
    game.board.collection = nullptr;
    if (const CollectionEntry* entry = SelectedEntry(game.board))
        game.board.collection = LoadCollection(game.fileSystem, entry->path);
}

// Shows the selected collection's selected level behind the menu.
void ShowSelection(CGame& game)
{
    // Without a collection no level is built, but the screen's controls are still updated.
    if (game.board.collection)
        BuildLevel(game);
    UpdateLevelSelect(game);
}

// The order matters: the level is clamped to the level count of the collection just loaded, and
// the level built last is the one that clamping chose.
void AfterCollectionChange(CGame& game)
{
    LoadSelectedCollection(game);
    SelectUnlockedLevel(game.board);
    ShowSelection(game);
}

} // namespace

int32_t BuildLevelSelect(CGame& game)
{
    // Static, because LoadScreen hands the dialog pointers to these entries, and they have to stay
    // valid after this function returns.
    static const SClickHandler HANDLERS[] = {
        {&CGame::OnPlayClick, controls::PLAY},
        {&CGame::OnPrevCollectionClick, controls::COLL_PREV},
        {&CGame::OnNextCollectionClick, controls::COLL_NEXT},
        {&CGame::OnPrevLevelClick, controls::LEVEL_PREV},
        {&CGame::OnNextLevelClick, controls::LEVEL_NEXT},
        {&CGame::OnBackClick, controls::BACK},
    };
    // The screen opens on the first collection each time. If its file fails to load, the function
    // returns with these indices reset but the loaded collection untouched.
    game.board.collectionIndex = 0;
    game.board.levelIndex = 0;
    if (!LoadScreen(game.screens, ScreenId::LevelSelect, HANDLERS, std::size(HANDLERS)))
        return 0;
    ShowCollectionName(game, game.board.collectionIndex);
    LoadSelectedCollection(game);
    // The level index counts from 0 and the number shown from 1.
    ShowLevelNumbers(game, game.board.levelIndex + 1, LevelCount(game.board));
    ShowDifficulty(game);
    SelectUnlockedLevel(game.board);
    if (game.board.collection)
        BuildLevel(game);
    // Both turns start from the identity and go X first, then Z; rotations do not commute, so
    // swapping them would tilt the board differently.
    CQuaternion orientation{0, 0, 0, 1};
    orientation.RotateX(45);
    orientation.RotateZ(45);
    game.view.boardOrientation = orientation;
    game.view.boardPosition = CVector3{0, 0, 0};
    game.view.yaw = 45;
    game.view.pitch = 45;
    UpdateLevelSelect(game);
    return 1;
}

void CGame::OnNextCollectionClick(CWidget*)
{
    CGame& game = *Application().game;
    const uint32_t entryCount = game.board.collectionList.GetCount();
    game.board.collectionIndex += 1;
    // With 3 entries, index 2 steps to 3 and returns to 0; an empty list ends at 0 too.
    if (game.board.collectionIndex >= entryCount)
        game.board.collectionIndex = 0;
    AfterCollectionChange(game);
}

void CGame::OnPrevCollectionClick(CWidget*)
{
    CGame& game = *Application().game;
    const uint32_t entryCount = game.board.collectionList.GetCount();
    game.board.collectionIndex -= 1;
    // Stepping back from 0 wraps to a huge unsigned value, which this same test catches: with 3
    // entries it becomes 2.
    if (game.board.collectionIndex >= entryCount)
        game.board.collectionIndex = entryCount > 0 ? entryCount - 1 : 0;
    game.board.levelIndex = 0;
    AfterCollectionChange(game);
}

void CGame::OnNextLevelClick(CWidget*)
{
    CGame& game = *Application().game;
    const uint32_t levelCount = LevelCount(game.board);
    game.board.levelIndex += 1;
    // Past the last level the index returns to 0. There is no check for unlocked levels here, so
    // the arrows reach locked ones as well.
    if (levelCount == 0 || game.board.levelIndex > levelCount - 1)
        game.board.levelIndex = 0;
    ShowSelection(game);
}

void CGame::OnPrevLevelClick(CWidget*)
{
    CGame& game = *Application().game;
    const uint32_t levelCount = LevelCount(game.board);
    game.board.levelIndex -= 1;
    // No levels is handled first, since levelCount - 1 would wrap and the clamp below would let
    // any index through. With 5 levels, stepping back from 0 wraps past 4 and lands on 4.
    if (levelCount == 0)
        game.board.levelIndex = 0;
    else if (game.board.levelIndex > levelCount - 1)
        game.board.levelIndex = levelCount - 1;
    ShowSelection(game);
}

} // namespace kv::game
