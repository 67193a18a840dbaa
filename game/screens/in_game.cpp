// The in-game overlay: the move counter and the play time, the restart and
// exit confirm box, the box that a solved level opens and the one that says
// the progress could not be saved.

#include <iterator>

#include "game/rules/level.h"
#include "game/screens/control_names.h"
#include "game/state/application.h"
#include "game/screens/screens.h"
#include "game/widgets/screen_widget.h"

namespace kv::game {

namespace {

using controls::PLAY_BUTTONS;

void UnlockPlayButtons(CGame& game)
{
    for (const char* name : PLAY_BUTTONS)
        UnlockControl(game.screens, name);
}

} // namespace

int32_t BuildInGame(CGame& game)
{
    static const SClickHandler HANDLERS[] = {
        {&CGame::OnGameRestartClick, controls::RESTART},
        {&CGame::OnGameExitClick, controls::EXIT},
        {&CGame::OnBackClick, controls::DIALOG_OK},
        {&CGame::OnGameCancelClick, controls::DIALOG_CANCEL},
        {&CGame::OnLevelFinishedOkClick, controls::DIALOG_LEVEL_OK},
        {&CGame::OnProgressNotSavedOkClick, controls::DIALOG_PROGRESS_OK},
    };
    return LoadScreen(game.screens, ScreenId::InGame, HANDLERS, std::size(HANDLERS)) ? 1 : 0;
}

void CGame::OnBackClick(CWidget* widget)
{
    CGame& game = *Application().game;
    if (game.screens.confirmPurpose == CONFIRM_RESTART) {
        OnGameCancelClick(widget);
        BuildLevel(game);
        return;
    }
    if (game.screens.confirmPurpose == CONFIRM_EXIT) {
        game.screens.requestedScreen = ScreenId::MainMenu;
        game.mode = GameMode::Menus;
    }
}

void CGame::OnGameExitClick(CWidget*)
{
    CGame& game = *Application().game;
    ShowConfirmBox(game, PLAY_BUTTONS, std::size(PLAY_BUTTONS), controls::EXIT);
    game.screens.confirmPurpose = CONFIRM_EXIT;
}

void CGame::OnGameRestartClick(CWidget*)
{
    CGame& game = *Application().game;
    ShowConfirmBox(game, PLAY_BUTTONS, std::size(PLAY_BUTTONS), controls::RESTART);
    game.screens.confirmPurpose = CONFIRM_RESTART;
}

void CGame::OnGameCancelClick(CWidget*)
{
    CGame& game = *Application().game;
    if (!FindControl(game.screens, controls::DIALOG_BACK))
        return;
    HideConfirmBox(game, PLAY_BUTTONS, std::size(PLAY_BUTTONS));
}

void CGame::OnLevelFinishedOkClick(CWidget*)
{
    CGame& game = *Application().game;
    if (!FindControl(game.screens, controls::DIALOG_FINISH))
        return;
    HideControl(game.screens, controls::DIALOG_FINISH);
    UnlockPlayButtons(game);
    game.mode = GameMode::NextLevel;
}

bool IsProgressNotSavedBoxShown(CGame& game)
{
    const CWidget* box = FindControl(game.screens, controls::DIALOG_PROGRESS_NOT_SAVED);
    return box && (box->GetFlagWord() & WIDGET_VISIBLE);
}

bool ShowProgressNotSavedBox(CGame& game)
{
    return ShowBox(game, controls::DIALOG_PROGRESS_NOT_SAVED, PLAY_BUTTONS, std::size(PLAY_BUTTONS), nullptr);
}

// Goes on as the finished box's OK does; the progress is raised in memory
// already, so the step to the next level writes nothing again.
void CGame::OnProgressNotSavedOkClick(CWidget*)
{
    CGame& game = *Application().game;
    if (!IsProgressNotSavedBoxShown(game))
        return;
    HideBox(game, controls::DIALOG_PROGRESS_NOT_SAVED, PLAY_BUTTONS, std::size(PLAY_BUTTONS));
    game.mode = GameMode::NextLevel;
}

} // namespace kv::game
