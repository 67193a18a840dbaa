#pragma once
// The screen sizes the game's screens are laid out for: the screens tool
// writes a folder of screen files, "Gui/<width>/", for each of them, and a
// window of any other width would show no screen (FitScreenMode opens the
// default window instead). They are the sizes the render layer lists where
// they fit the desktop.

#include <cstdint>

namespace kv::game {

struct SScreenSize {
    int32_t width, height;
};

inline constexpr SScreenSize SCREEN_SIZES[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};

// True when the screens are laid out for this width.
constexpr bool HasScreens(int32_t width)
{
    for (const SScreenSize& size : SCREEN_SIZES)
        if (size.width == width)
            return true;
    return false;
}

} // namespace kv::game
