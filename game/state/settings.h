#pragma once
// The settings document "config.txt": screen size, bit depth, full screen,
// detail level, effect and music volume and the music folder, read at every
// engine start and written back by the options screen.

#include <cstdint>

#include "game/state/screen_sizes.h"

struct IConfig;
struct IConfigNode;
struct IFileSystem;
struct ISystem;
struct SDisplayMode;

namespace kv::game {

constexpr int32_t APP_FLAG_LOW_DETAIL = 4;

// The settings fields of the application object, with their values before
// any document is read. An engine restart keeps the values of the previous
// read for every setting the document does not give.
struct SSettings {
    int32_t fullscreen = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitDepth = 0;
    char* musicFolder = nullptr; // IMemory text, or null
    int32_t effectVolume = 128;
    int32_t musicVolume = 255;
    int32_t flags = 0; // APP_FLAG_LOW_DETAIL; the application keeps its own bits here too
};

// The mode the game opens when no settings document is there at all, for
// every screen size or bit depth the document lacks or gives as 0, and for
// a mode the display cannot show or a size without screens
// (FitScreenMode): a window of 800 x 600 in 32 bits, a size the game has
// screens for.
constexpr int32_t DEFAULT_WIDTH = 800;
constexpr int32_t DEFAULT_HEIGHT = 600;
constexpr int32_t DEFAULT_BIT_DEPTH = 32;
static_assert(HasScreens(DEFAULT_WIDTH, DEFAULT_HEIGHT), "the default window shows the screens");

// Reads "config.txt" through the root folders and applies it, including the
// detail root folder ("data/high" or "data/low"). A missing or unreadable
// document leaves every setting as it is, with one log line through the
// system object when one is given: "Data/config.txt" named, missing or
// damaged, the default settings in use and what brings the shipped file
// back. A screen size or bit depth that is 0 afterwards (never set, or a key
// missing or 0 in the document) takes the default above.
void ReadConfig(SSettings& settings, IFileSystem* fileSystem, IConfig* config, ISystem* system = nullptr);
// Writes the settings into the keys the document already holds and saves it
// as "Data/config.txt". A document that is missing or does not parse is
// not overwritten. 1 when the document was saved; 0, with one log line
// through the system object when there is one, when it is missing or
// damaged, when "Data/config.txt" cannot be opened for writing or when not
// all of it could be written. The settings keep their values either way.
int32_t WriteConfig(const SSettings& settings, IFileSystem* fileSystem, IConfig* config, ISystem* system = nullptr);
// A screen mode the display cannot show, with a width or height below 1 or
// above the largest of the listed modes, or a bit depth none of them has,
// opens the default mode in a window instead, with one log line: the window
// could not be made, and the start would end. Without listed modes the
// display is not checked. A size the screens are not laid out for
// (SCREEN_SIZES, width and height) opens the default mode in a window too,
// with one log line naming the sizes that have screens: with another width
// every screen would be missing and the player would have no way out of the
// game; with another height the lower part of the screens (the level
// select's Play) would lie below the window, or the screens would stop short
// of its bottom.
void FitScreenMode(SSettings& settings, const SDisplayMode* modes, uint32_t count, ISystem* system);

// Accessors of one key element below parent, through its attribute "value".
// The integer reader sets out to 0 when the key is missing; the others leave
// out unchanged then.
void ReadSettingInt(IConfigNode* parent, const char* key, int32_t* out);
void ReadSettingBool(IConfigNode* parent, const char* key, int32_t* out);
// Replaces *out (freed through IMemory) with a copy of the text, or null
// when the text is empty.
void ReadSettingText(IConfigNode* parent, const char* key, char** out);
void WriteSettingInt(IConfigNode* parent, const char* key, int32_t value);
void WriteSettingBool(IConfigNode* parent, const char* key, int32_t value);
// A null text leaves the value as it was.
void WriteSettingText(IConfigNode* parent, const char* key, const char* text);

// The integer form of the settings document: the decimal reading of the
// leading digits (optional sign, the rest ignored), or, for a text longer
// than two characters that starts with a lowercase "0x", the hexadecimal
// reading of what follows. Empty text gives 0.
int32_t ParseSettingInteger(const char* text);

} // namespace kv::game
