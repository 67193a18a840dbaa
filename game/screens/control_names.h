#pragma once
// The names of the controls the game looks up in its screen files. The
// screens tool writes the files with these names and the game finds its
// buttons, boxes and counters by them alone, so both read them from here.

#include <cstdint>

namespace kv::game::controls {

// Main menu, and the confirm box of the main menu and the play screen.
inline constexpr char START[] = "Start";
inline constexpr char OPTIONS[] = "Options";
inline constexpr char CREDITS[] = "Credits";
inline constexpr char EXIT[] = "Exit";
inline constexpr char HOME[] = "Home";
inline constexpr char DIALOG_BACK[] = "DialogBack";
inline constexpr char DIALOG_OK[] = "DialogOk";
inline constexpr char DIALOG_CANCEL[] = "DialogCancel";

// Level select.
inline constexpr char PLAY[] = "Play";
inline constexpr char BACK[] = "Back";
inline constexpr char COLL_PREV[] = "COLL_PREV";
inline constexpr char COLL_NEXT[] = "COLL_NEXT";
inline constexpr char COLL_NAME[] = "COLL_NAME";
inline constexpr char COLL_DIFF[] = "COLL_DIFF";
inline constexpr char LEVEL_PREV[] = "LEVEL_PREV";
inline constexpr char LEVEL_NEXT[] = "LEVEL_NEXT";
inline constexpr char LEVEL_FREED[] = "LEVEL_FREED";
// "Level 01 of 12": two digits of the level, two of the collection's count.
inline constexpr const char* LEVEL_DIGITS[] = {"LEVEL_1", "LEVEL_2", "LEVEL_3", "LEVEL_4"};

// Options.
inline constexpr char OK[] = "OK";
inline constexpr char SFX_PREV[] = "SFX_PREV";
inline constexpr char SFX_NEXT[] = "SFX_NEXT";
inline constexpr char RESOLUTION[] = "RESOLUTION";
inline constexpr char BITDEPTH[] = "BITDEPTH";
inline constexpr char MUSIC_PATH[] = "MUSIC_PATH";
// The box that tells the player the settings could not be saved; its
// button is DIALOG_OK.
inline constexpr char DIALOG_NOT_SAVED[] = "DialogNotSaved";
// The dots of the effect and music volumes, lowest first.
inline constexpr int32_t VOLUME_DOT_COUNT = 10;
inline constexpr const char* SFX_DOTS[VOLUME_DOT_COUNT] = {"SFX_0", "SFX_1", "SFX_2", "SFX_3", "SFX_4",
                                                           "SFX_5", "SFX_6", "SFX_7", "SFX_8", "SFX_9"};
inline constexpr const char* MUS_DOTS[VOLUME_DOT_COUNT] = {"MUS_0", "MUS_1", "MUS_2", "MUS_3", "MUS_4",
                                                           "MUS_5", "MUS_6", "MUS_7", "MUS_8", "MUS_9"};

// Credits.
inline constexpr char INNO[] = "Inno";

// The play screen.
inline constexpr char RESTART[] = "Restart";
inline constexpr char UNDO[] = "Undo";
inline constexpr char DIALOG_FINISH[] = "DialogFinish";
inline constexpr char DIALOG_LEVEL_OK[] = "DialogLevelOk";
inline constexpr char LEV_FIN_LAST[] = "LEV_FIN_LAST";
inline constexpr char LEV_FIN_DID[] = "LEV_FIN_DID";
// The play buttons every box of the play screen locks while it shows, in
// locking order.
inline constexpr const char* PLAY_BUTTONS[] = {UNDO, RESTART, EXIT};
// The box that tells the player the progress could not be saved, and its OK.
inline constexpr char DIALOG_PROGRESS_NOT_SAVED[] = "DialogProgressNotSaved";
inline constexpr char DIALOG_PROGRESS_OK[] = "DialogProgressOk";
// The move counter's digits, "MOVE_0" the highest, and the play time's
// characters (hh:mm:ss).
inline constexpr int32_t MOVE_DIGIT_COUNT = 4;
inline constexpr const char* MOVE_DIGITS[MOVE_DIGIT_COUNT] = {"MOVE_0", "MOVE_1", "MOVE_2", "MOVE_3"};
inline constexpr int32_t TIME_CHARACTER_COUNT = 8;
inline constexpr const char* TIME_CHARACTERS[TIME_CHARACTER_COUNT] = {"TIME_0", "TIME_1", "TIME_2", "TIME_3",
                                                                      "TIME_4", "TIME_5", "TIME_6", "TIME_7"};

} // namespace kv::game::controls
