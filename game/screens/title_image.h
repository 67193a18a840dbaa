#pragma once
// The image by which the level select names a collection: its title as a
// file name under "Bitmaps/Gui/", read by the game and painted by the level
// and screens tools.

#include <cstddef>

namespace kv::game {

inline constexpr char TITLE_IMAGE_FOLDER[] = "Bitmaps/Gui/";
inline constexpr char TITLE_IMAGE_EXTENSION[] = ".png";
// The level select builds the image's name in a buffer of Windows' MAX_PATH
// with its terminator; a title whose name does not fit shows no image.
inline constexpr size_t TITLE_IMAGE_NAME_SIZE = 260;
inline constexpr size_t MAX_TITLE_BYTES =
    TITLE_IMAGE_NAME_SIZE - (sizeof TITLE_IMAGE_FOLDER - 1) - (sizeof TITLE_IMAGE_EXTENSION - 1) - 1;
static_assert(MAX_TITLE_BYTES == 243, "the README states this limit");

} // namespace kv::game
