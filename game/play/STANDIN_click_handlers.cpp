// TEMPORARY STAND-IN, branch gameobj only: the screens' click handlers until
// the screens land. Never to be landed on main.
#include "game/app/application.h"
#include "game/play/game.h"
#include "game/widgets/screen_widget.h"

namespace kv::game {
namespace {
CGame& Game() { return *Application().game; }
void Set(const char* name, bool on)
{
    if (!Game().screens.dialog) return;
    if (CWidget* w = Game().screens.dialog->FindByName(name)) { if (on) w->SetFlags(WIDGET_VISIBLE); else w->ClearFlags(WIDGET_VISIBLE); }
}
}
void CGame::OnStartClick(CWidget*) { Game().screens.requestedScreen = ScreenId::LevelSelect; }
void CGame::OnMenuExitClick(CWidget*) { Set("DialogBack", true); }
void CGame::OnMenuExitConfirmClick(CWidget*) { Game().mode = GameMode::Quit; }
void CGame::OnMenuExitCancelClick(CWidget*) { Set("DialogBack", false); }
void CGame::OnBackClick(CWidget*) { Game().screens.requestedScreen = ScreenId::MainMenu; Game().mode = GameMode::Menus; }
void CGame::OnGameExitClick(CWidget*) { Set("DialogBack", true); Game().screens.confirmPurpose = 0; }
void CGame::OnGameCancelClick(CWidget*) { Set("DialogBack", false); }
void CGame::OnLevelFinishedOkClick(CWidget*) { Set("DialogFinish", false); Game().mode = GameMode::NextLevel; }
} // namespace kv::game
