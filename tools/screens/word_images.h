#pragma once
// Word images of the screens: lines of text painted onto a canvas.

#include <cstdint>
#include <string>

#include "tools/screens/canvas.h"

namespace kv::screens {

// Text centred on the canvas by its ink, with a dark rim for contrast over
// the moving scene behind the screens.
void DrawCentred(CCanvas& canvas, CTypeface& face, const std::string& text, int32_t size, SColour top,
                 SColour bottom, float rim, bool leftAligned = false);

// A word image: the text on a transparent ground, centred, with a rim.
bool PaintWord(const std::string& data, const std::string& name, int32_t width, int32_t height,
               const std::string& text, SColour top, SColour bottom, CTypeface& face, bool leftAligned = false,
               int32_t margin = 8, float heightShare = 0.72f);

// A title's text is painted TITLE_TEXT_SIZE pixels high into its image,
// TITLE_WIDTH x TITLE_HEIGHT, and shrunk until it fits TITLE_TEXT_WIDTH
// pixels; a title that would have to go below MIN_TITLE_TEXT_SIZE is too
// long to be read in the level select.
inline constexpr int32_t TITLE_TEXT_SIZE = 33, TITLE_TEXT_WIDTH = 372, MIN_TITLE_TEXT_SIZE = 12;

// A collection's title image, which the level select shows: its name in
// the data folder, "Bitmaps/Gui/<title>.png".
std::string TitleImageName(const std::string& title);
// Why a title cannot be painted as its image in "Bitmaps/Gui/", or "" when
// it can: it must be a file name there (not empty, no '/' or '\\', which the
// game's file system reads as '/') whose image name fits the level select's
// buffer, and UTF-8 text of characters the bold face draws, laid out from
// left to right, none of them a control or an invisible format character,
// short enough to be painted at a readable size. The title's bytes stay the
// image's file name.
std::string TitleImageProblem(const std::string& title, CTypeface& bold);
// The title between quotes as a line on stderr shows it: a byte that is not
// UTF-8 text is written as \xNN, a control or an invisible format character
// as \uNNNN (\UNNNNNNNN past U+FFFF).
std::string QuotedTitle(const std::string& title);
// Paints the title image into file in the look of every shipped title;
// false, with a line on stderr, when the title names no image (before
// anything is painted) or the file cannot be written.
bool PaintTitleImage(const std::string& file, const std::string& title, CTypeface& bold);
// The bold face the build found for the screens, which the titles use.
const char* TitleFontFile();

} // namespace kv::screens
