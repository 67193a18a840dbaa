#pragma once
// The game's screens: widget trees read from the screen file of the current
// width, one at a time, whose buttons are bound by control name to the
// game's click handlers. The game object owns the current screen; the mode
// machine asks for the screen it wants and SwitchScreen builds it.

#include <cstdint>
#include <string>

#include "game/state/game.h"

namespace kv {
enum class DialogRefusal;
class CScreenWidget;
class CWidget;
struct SClickHandler;
} // namespace kv

namespace kv::game {

// Builds the screen unless it is the current one already; a screen whose
// file did not load is not tried again until another one was shown.
void SwitchScreen(CGame& game, ScreenId screen);
// The screens the game cannot go on without: the main menu is the only way
// out of the game (the other menus go back to it with B) and the in-game
// screen the only way out of a level (its exit box, and the box a solved
// level opens). Without them the player would be held in a window with no
// menu and no key that gets out.
bool IsScreenNeeded(ScreenId screen);
// The widgets of a screen file, or null (with why, when asked) when it does
// not open or parse, is no screen, or asks for more fonts than a screen
// file may hold; a refused file leaves nothing built.
CScreenWidget* LoadDialog(const char* path, DialogRefusal* why = nullptr);
// Detaches and deletes the current screen.
void CloseDialog(SScreenState& screens);

// The five builders: 1 when the screen was built, 0 when its file did not
// load (the dialog is then null).
int32_t BuildMainMenu(CGame& game);
int32_t BuildLevelSelect(CGame& game);
int32_t BuildOptions(CGame& game);
int32_t BuildCredits(CGame& game);
int32_t BuildInGame(CGame& game);

// The path of a screen's file for a screen width ("Gui/800/MM.xml"); false
// for the ids that have no file.
bool ScreenFilePath(ScreenId screen, int32_t width, char* path, uint32_t size);

// The steps every builder shares: load the screen file of the current
// width, keep it as the dialog and bind the handlers in table order. False,
// with a log line saying why and the reason kept as the screens' load
// failure, when the file did not load. A screen the game cannot go on
// without (IsScreenNeeded) that lacks a control of its table
// (screen_controls.h), or holds it as another kind, is kept, its failure
// ("Screen file "Gui/800/MM.xml" has no button "Start"") kept as the load
// failure for the main loop to end the game with: a main menu without Start or Exit, or a play
// screen without its exit box or counters, would hold the player with no
// way on and no way out.
bool LoadScreen(SScreenState& screens, ScreenId screen, const SClickHandler* handlers, uint32_t count);

// The named control of the current screen, or null; with a type code, only
// a control of that kind.
CWidget* FindControl(SScreenState& screens, const char* name, uint32_t typeCode = 0);
// Show or hide, lock or unlock a control; a null one is skipped.
void SetVisible(CWidget* control, bool visible);
void SetLocked(CWidget* control, bool locked);
// Show, hide, lock and unlock a named control; a missing one is skipped.
void ShowControl(SScreenState& screens, const char* name);
void HideControl(SScreenState& screens, const char* name);
void LockControl(SScreenState& screens, const char* name);
void UnlockControl(SScreenState& screens, const char* name);
// Clears a button's pressed state before it is locked.
void ResetControl(SScreenState& screens, const char* name);

// The named box shown with the screen's buttons locked in order; the
// clicked one (null: the box opens without a click) loses its pressed look
// as it is locked. False, with nothing locked, when the screen has no such
// box.
bool ShowBox(CGame& game, const char* box, const char* const* buttons, uint32_t count, const char* clicked);
// The named box hidden and the buttons unlocked.
void HideBox(CGame& game, const char* box, const char* const* buttons, uint32_t count);
// The in-game box that says the progress could not be saved, over the
// locked play buttons; false, with nothing locked, on a screen without it.
bool ShowProgressNotSavedBox(CGame& game);
// True while that box shows; false on a screen without it.
bool IsProgressNotSavedBoxShown(CGame& game);
// The same for the confirm box "DialogBack", whose buttons are locked even
// where the screen lacks the box.
void ShowConfirmBox(CGame& game, const char* const* buttons, uint32_t count, const char* clicked);
void HideConfirmBox(CGame& game, const char* const* buttons, uint32_t count);

} // namespace kv::game
