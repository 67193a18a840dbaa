#pragma once
// The game's five screens described once and laid out for each screen
// width: the widget elements of the screen files, the images they name and
// the texts of the text base they name; and the Home page.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/state/screen_sizes.h"

namespace kv::screens {

// Fixed-size images, shared by every width: their file names are formatted
// by the game from numbers and titles.
constexpr int32_t DIGIT_WIDTH = 18, DIGIT_HEIGHT = 32;
constexpr int32_t WORD_WIDTH = 180, WORD_HEIGHT = 34;   // "Easy", "Normal", "Hard"
constexpr int32_t TITLE_WIDTH = 380, TITLE_HEIGHT = 46; // collection titles
constexpr int32_t DOT_SIZE = 18, DOT_STEP = 24;
constexpr int32_t MODE_WIDTH = 190, MODE_HEIGHT = 34;   // "800 x 600"
constexpr int32_t DEPTH_WIDTH = 110, DEPTH_HEIGHT = 34; // "32 bit"
constexpr int32_t LOCKED_WIDTH = 200, LOCKED_HEIGHT = 50;

// One element of a screen file.
struct SElement {
    std::string kind;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<SElement> children;

    SElement& Set(const std::string& key, const std::string& value);
    SElement& Set(const std::string& key, int32_t value);
    SElement& Add(SElement child);
};

std::string ToXml(const SElement& screen);
// Text as an attribute value.
std::string EscapeXml(const std::string& text);

// Images whose look depends on their size, painted for each size a layout
// asks for.
enum class ImageKind { Button, Arrow, Panel, Box, GameTitle };

struct SImageRequest {
    ImageKind kind;
    int32_t width, height;
    int32_t state;     // buttons and arrows: 0 normal, 1 pointer over, 2 pressed
    bool pointsRight;  // arrows
};

// What the screens of every width name, gathered while they are laid out.
// A text of the text base in the rectangle a static text widget gives it.
struct SLabelFit {
    std::string text;
    bool bold;
    int32_t points, width, height;
};

struct SScreenData {
    std::map<std::string, SImageRequest> images; // file name under the game's Data folder
    std::map<std::string, std::string> texts;    // text id to English text
    std::vector<SLabelFit> labels;
};

using SDisplayMode = game::SScreenSize;

// The screens in the order of their file names: "MM", "LS", "OP", "CR", "IG".
struct SScreenFile {
    std::string name;
    SElement screen;
};
std::vector<SScreenFile> LayOutScreens(SDisplayMode mode, SScreenData& data);

// The page the Home buttons open (Pages/Home.html): the game and its keys,
// the camera keys named as the play screen names them.
std::string HomePage();

} // namespace kv::screens
