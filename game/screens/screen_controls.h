#pragma once
// Every control name the game looks up in each screen file, with the kind
// of widget it must be. The game finds its buttons, boxes and counters by
// these names alone, so the screen files and the data check read this
// table; a name added to the code is added here.

#include <cstdint>

#include "game/state/game.h"
#include "kv/Types.h"

namespace kv::game {

// Widget type codes of the kinds the game relies on; 0 accepts any kind.
inline constexpr uint32_t CONTROL_ANY = 0;
inline constexpr uint32_t CONTROL_BUTTON = FourCC("btn ");
inline constexpr uint32_t CONTROL_BITMAP = FourCC("bitm");
inline constexpr uint32_t CONTROL_STATIC = FourCC("stat");

struct SScreenControl {
    const char* name;
    uint32_t typeCode;
};

struct SScreenFile {
    ScreenId screen;
    const char* fileName; // in the folder "Gui/<width>/"
    const SScreenControl* controls;
    uint32_t controlCount;
};

// The counters' controls: "MOVE_0" to "MOVE_3", and the play time's
// characters "TIME_0" to "TIME_7" (hh:mm:ss).
inline constexpr int32_t MOVE_DIGIT_COUNT = 4;
inline constexpr int32_t TIME_CHARACTER_COUNT = 8;
inline constexpr int32_t VOLUME_DOT_COUNT = 10;

inline constexpr SScreenControl MAIN_MENU_CONTROLS[] = {
    {"Start", CONTROL_BUTTON},       {"Options", CONTROL_BUTTON}, {"Credits", CONTROL_BUTTON},
    {"Exit", CONTROL_BUTTON},        {"DialogOk", CONTROL_BUTTON}, {"DialogCancel", CONTROL_BUTTON},
    {"Home", CONTROL_BUTTON},        {"DialogBack", CONTROL_ANY},
};

inline constexpr SScreenControl LEVEL_SELECT_CONTROLS[] = {
    {"Play", CONTROL_BUTTON},       {"COLL_PREV", CONTROL_BUTTON},  {"COLL_NEXT", CONTROL_BUTTON},
    {"LEVEL_PREV", CONTROL_BUTTON}, {"LEVEL_NEXT", CONTROL_BUTTON}, {"Back", CONTROL_BUTTON},
    {"LEVEL_FREED", CONTROL_ANY},   {"COLL_NAME", CONTROL_BITMAP},  {"COLL_DIFF", CONTROL_BITMAP},
    {"LEVEL_1", CONTROL_BITMAP},    {"LEVEL_2", CONTROL_BITMAP},    {"LEVEL_3", CONTROL_BITMAP},
    {"LEVEL_4", CONTROL_BITMAP},
};

inline constexpr SScreenControl OPTIONS_CONTROLS[] = {
    {"OK", CONTROL_BUTTON},       {"Back", CONTROL_BUTTON},     {"SFX_PREV", CONTROL_BUTTON},
    {"SFX_NEXT", CONTROL_BUTTON}, {"SFX_0", CONTROL_BITMAP},    {"SFX_1", CONTROL_BITMAP},
    {"SFX_2", CONTROL_BITMAP},    {"SFX_3", CONTROL_BITMAP},    {"SFX_4", CONTROL_BITMAP},
    {"SFX_5", CONTROL_BITMAP},    {"SFX_6", CONTROL_BITMAP},    {"SFX_7", CONTROL_BITMAP},
    {"SFX_8", CONTROL_BITMAP},    {"SFX_9", CONTROL_BITMAP},    {"MUS_0", CONTROL_BITMAP},
    {"MUS_1", CONTROL_BITMAP},    {"MUS_2", CONTROL_BITMAP},    {"MUS_3", CONTROL_BITMAP},
    {"MUS_4", CONTROL_BITMAP},    {"MUS_5", CONTROL_BITMAP},    {"MUS_6", CONTROL_BITMAP},
    {"MUS_7", CONTROL_BITMAP},    {"MUS_8", CONTROL_BITMAP},    {"MUS_9", CONTROL_BITMAP},
    {"RESOLUTION", CONTROL_BITMAP}, {"BITDEPTH", CONTROL_BITMAP}, {"MUSIC_PATH", CONTROL_STATIC},
};

inline constexpr SScreenControl CREDITS_CONTROLS[] = {
    {"Back", CONTROL_BUTTON},
    {"Inno", CONTROL_BUTTON},
    {"Home", CONTROL_BUTTON},
};

inline constexpr SScreenControl IN_GAME_CONTROLS[] = {
    {"Restart", CONTROL_BUTTON},      {"Exit", CONTROL_BUTTON},        {"DialogOk", CONTROL_BUTTON},
    {"DialogCancel", CONTROL_BUTTON}, {"DialogLevelOk", CONTROL_BUTTON}, {"DialogBack", CONTROL_ANY},
    {"DialogFinish", CONTROL_ANY},    {"LEV_FIN_LAST", CONTROL_ANY},   {"LEV_FIN_DID", CONTROL_ANY},
    {"Undo", CONTROL_ANY},            {"MOVE_0", CONTROL_BITMAP},      {"MOVE_1", CONTROL_BITMAP},
    {"MOVE_2", CONTROL_BITMAP},       {"MOVE_3", CONTROL_BITMAP},      {"TIME_0", CONTROL_BITMAP},
    {"TIME_1", CONTROL_BITMAP},       {"TIME_2", CONTROL_BITMAP},      {"TIME_3", CONTROL_BITMAP},
    {"TIME_4", CONTROL_BITMAP},       {"TIME_5", CONTROL_BITMAP},      {"TIME_6", CONTROL_BITMAP},
    {"TIME_7", CONTROL_BITMAP},
};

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
