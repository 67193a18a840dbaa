#pragma once
// The screen sizes the game's screens are laid out for: the screens tool
// writes a folder of screen files, "Gui/<width>/", for each of them. A
// window of any other width would show no screen, and one of another height
// would cut the screens of its width off or leave them short of its bottom
// (FitScreenMode opens the default window instead). They are the sizes the
// render layer lists where they fit the desktop.

#include <cstdint>

namespace kv::game {

struct SScreenSize {
    int32_t width, height;
};

inline constexpr SScreenSize SCREEN_SIZES[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};

// True when the screens are laid out for this size.
constexpr bool HasScreens(int32_t width, int32_t height)
{
    for (const SScreenSize& size : SCREEN_SIZES)
        if (size.width == width && size.height == height)
            return true;
    return false;
}

} // namespace kv::game
