/*
 * Ties each screen id to its file name and to a table of the control names and widget kinds
 * expected in that file. ScreenFilePath in screens.cpp takes the file name from SCREEN_FILES, and
 * MissingNeededControl walks the matching table through FindControl after a load. At run time
 * LoadScreen makes that check for the main menu and the in-game screen alone; gaps in the other
 * tables are not reported there. All of it is constant data, so nothing here needs setting up
 * before use.
 */
#pragma once
// Every control the game looks up in each screen file (control_names.h),
// with the kind of widget it must be. The game checks a loaded screen file
// against this table, as the data check does every shipped one; a name added
// to the code is added here.

#include <cstdint>

#include "game/screens/control_names.h"
#include "game/state/game.h"
#include "game/widgets/widget_kinds.h"

namespace kv::game {

// Widget type codes of the kinds the game relies on; 0 accepts any kind.
inline constexpr uint32_t CONTROL_ANY = 0;
// FindControl compares these codes with a widget's own type code. They also serve as case labels
// in KindWord, so they must stay compile-time constants that differ from each other and from
// CONTROL_ANY, whose 0 turns the comparison off.
inline constexpr uint32_t CONTROL_BUTTON = TypeCodeOf(WidgetKind::Button);
inline constexpr uint32_t CONTROL_BITMAP = TypeCodeOf(WidgetKind::Bitmap);
inline constexpr uint32_t CONTROL_STATIC = TypeCodeOf(WidgetKind::Static);

// A typeCode of CONTROL_ANY asks only that the name exists; another code makes a control of the
// wrong kind count as missing.
struct SScreenControl {
    const char* name;
    uint32_t typeCode;
};

// Points at a control table without owning or copying it, so controlCount must match the array
// that controls points to; CountOf takes it from the array itself.
struct SScreenFile {
    ScreenId screen;
    const char* fileName; // in the screen folder of each width (ScreenFolder)
    const SScreenControl* controls;
    uint32_t controlCount;
};

using controls::MOVE_DIGIT_COUNT;
using controls::TIME_CHARACTER_COUNT;
using controls::VOLUME_DOT_COUNT;

// Table order decides which failure is reported, since the check stops at the first gap: a file
// without START and EXIT is reported for START alone. DIALOG_BACK accepts any kind because the
// confirm box is only shown and hidden.
inline constexpr SScreenControl MAIN_MENU_CONTROLS[] = {
    {controls::START, CONTROL_BUTTON},
    {controls::OPTIONS, CONTROL_BUTTON},
    {controls::CREDITS, CONTROL_BUTTON},
    {controls::EXIT, CONTROL_BUTTON},
    {controls::DIALOG_OK, CONTROL_BUTTON},
    {controls::DIALOG_CANCEL, CONTROL_BUTTON},
    {controls::HOME, CONTROL_BUTTON},
    {controls::DIALOG_BACK, CONTROL_ANY},
};

// Not checked by LoadScreen, as the game can go on without this screen. A file that lacks one of
// these still loads, and the lookup of that name gives null.
inline constexpr SScreenControl LEVEL_SELECT_CONTROLS[] = {
    {controls::PLAY, CONTROL_BUTTON},
    {controls::COLL_PREV, CONTROL_BUTTON},
    {controls::COLL_NEXT, CONTROL_BUTTON},
    {controls::LEVEL_PREV, CONTROL_BUTTON},
    {controls::LEVEL_NEXT, CONTROL_BUTTON},
    {controls::BACK, CONTROL_BUTTON},
    {controls::LEVEL_FREED, CONTROL_ANY},
    {controls::COLL_NAME, CONTROL_BITMAP},
    {controls::COLL_DIFF, CONTROL_BITMAP},
    {controls::LEVEL_DIGITS[0], CONTROL_BITMAP},
    {controls::LEVEL_DIGITS[1], CONTROL_BITMAP},
    {controls::LEVEL_DIGITS[2], CONTROL_BITMAP},
    {controls::LEVEL_DIGITS[3], CONTROL_BITMAP},
};

// OK belongs to the screen itself, DIALOG_OK to the box that reports unsaved settings. Each dot
// has its own entry, ten for the effects and ten for the music, so a change in the number of dots
// has to be made here too.
inline constexpr SScreenControl OPTIONS_CONTROLS[] = {
    {controls::OK, CONTROL_BUTTON},
    {controls::BACK, CONTROL_BUTTON},
    {controls::SFX_PREV, CONTROL_BUTTON},
    {controls::SFX_NEXT, CONTROL_BUTTON},
    {controls::SFX_DOTS[0], CONTROL_BITMAP},
    {controls::SFX_DOTS[1], CONTROL_BITMAP},
    {controls::SFX_DOTS[2], CONTROL_BITMAP},
    {controls::SFX_DOTS[3], CONTROL_BITMAP},
    {controls::SFX_DOTS[4], CONTROL_BITMAP},
    {controls::SFX_DOTS[5], CONTROL_BITMAP},
    {controls::SFX_DOTS[6], CONTROL_BITMAP},
    {controls::SFX_DOTS[7], CONTROL_BITMAP},
    {controls::SFX_DOTS[8], CONTROL_BITMAP},
    {controls::SFX_DOTS[9], CONTROL_BITMAP},
    {controls::MUS_DOTS[0], CONTROL_BITMAP},
    {controls::MUS_DOTS[1], CONTROL_BITMAP},
    {controls::MUS_DOTS[2], CONTROL_BITMAP},
    {controls::MUS_DOTS[3], CONTROL_BITMAP},
    {controls::MUS_DOTS[4], CONTROL_BITMAP},
    {controls::MUS_DOTS[5], CONTROL_BITMAP},
    {controls::MUS_DOTS[6], CONTROL_BITMAP},
    {controls::MUS_DOTS[7], CONTROL_BITMAP},
    {controls::MUS_DOTS[8], CONTROL_BITMAP},
    {controls::MUS_DOTS[9], CONTROL_BITMAP},
    {controls::RESOLUTION, CONTROL_BITMAP},
    {controls::BITDEPTH, CONTROL_BITMAP},
    {controls::MUSIC_PATH, CONTROL_STATIC},
    {controls::DIALOG_OK, CONTROL_BUTTON},
    {controls::DIALOG_NOT_SAVED, CONTROL_ANY},
};

// HOME is also in the main menu's table; names are looked up in the current dialog only, so
// screens can share them.
inline constexpr SScreenControl CREDITS_CONTROLS[] = {
    {controls::BACK, CONTROL_BUTTON},
    {controls::INNO, CONTROL_BUTTON},
    {controls::HOME, CONTROL_BUTTON},
};

// Checked in full at each load of the in-game screen: a single absent entry, even one digit of the
// move counter or one character of the time, becomes the load failure. The entries with
// CONTROL_ANY must exist but may be of any kind.
inline constexpr SScreenControl IN_GAME_CONTROLS[] = {
    {controls::RESTART, CONTROL_BUTTON},
    {controls::EXIT, CONTROL_BUTTON},
    {controls::DIALOG_OK, CONTROL_BUTTON},
    {controls::DIALOG_CANCEL, CONTROL_BUTTON},
    {controls::DIALOG_LEVEL_OK, CONTROL_BUTTON},
    {controls::DIALOG_PROGRESS_OK, CONTROL_BUTTON},
    {controls::DIALOG_BACK, CONTROL_ANY},
    {controls::DIALOG_FINISH, CONTROL_ANY},
    {controls::DIALOG_PROGRESS_NOT_SAVED, CONTROL_ANY},
    {controls::LEV_FIN_LAST, CONTROL_ANY},
    {controls::LEV_FIN_DID, CONTROL_ANY},
    {controls::UNDO, CONTROL_ANY},
    {controls::MOVE_DIGITS[0], CONTROL_BITMAP},
    {controls::MOVE_DIGITS[1], CONTROL_BITMAP},
    {controls::MOVE_DIGITS[2], CONTROL_BITMAP},
    {controls::MOVE_DIGITS[3], CONTROL_BITMAP},
    {controls::TIME_CHARACTERS[0], CONTROL_BITMAP},
    {controls::TIME_CHARACTERS[1], CONTROL_BITMAP},
    {controls::TIME_CHARACTERS[2], CONTROL_BITMAP},
    {controls::TIME_CHARACTERS[3], CONTROL_BITMAP},
    {controls::TIME_CHARACTERS[4], CONTROL_BITMAP},
    {controls::TIME_CHARACTERS[5], CONTROL_BITMAP},
    {controls::TIME_CHARACTERS[6], CONTROL_BITMAP},
    {controls::TIME_CHARACTERS[7], CONTROL_BITMAP},
};

// The size is deduced from the array type, so MAIN_MENU_CONTROLS gives 8 and a plain pointer does
// not compile. Adding a row to a table updates its count by itself.
template <class T, uint32_t N>
constexpr uint32_t CountOf(const T (&)[N])
{
    return N;
}

// In the order of the screen ids.
inline constexpr SScreenFile SCREEN_FILES[] = {
    {ScreenId::MainMenu, "MM.xml", MAIN_MENU_CONTROLS, CountOf(MAIN_MENU_CONTROLS)},
    {ScreenId::LevelSelect, "LS.xml", LEVEL_SELECT_CONTROLS, CountOf(LEVEL_SELECT_CONTROLS)},
    {ScreenId::Options, "OP.xml", OPTIONS_CONTROLS, CountOf(OPTIONS_CONTROLS)},
    {ScreenId::Credits, "CR.xml", CREDITS_CONTROLS, CountOf(CREDITS_CONTROLS)},
    {ScreenId::InGame, "IG.xml", IN_GAME_CONTROLS, CountOf(IN_GAME_CONTROLS)},
};

} // namespace kv::game
