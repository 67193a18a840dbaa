// The sizes the screens are laid out for are the classic sizes the render
// layer lists: a size it stopped listing could no longer be chosen in full
// screen, and one it lists without screens would open the default window.

#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

#include "game/state/screen_sizes.h"
#include "platform/gfx9/gl/gl_display_modes.h"

namespace kv::game {
namespace {

TEST(ScreenSizes, AreTheClassicSizesTheRenderLayerLists)
{
    std::vector<std::pair<uint32_t, uint32_t>> screens;
    for (const SScreenSize& size : SCREEN_SIZES)
        screens.emplace_back(uint32_t(size.width), uint32_t(size.height));
    // On a desktop larger than all of them, every classic size is listed,
    // then the desktop.
    const std::vector<gfx9::DisplayMode> modes = gfx9::ListDisplayModes(4096, 2160, 60, gfx9::D3DFMT_X8R8G8B8);
    ASSERT_FALSE(modes.empty());
    std::vector<std::pair<uint32_t, uint32_t>> listed;
    for (size_t i = 0; i + 1 < modes.size(); ++i)
        listed.emplace_back(modes[i].width, modes[i].height);
    EXPECT_EQ(listed, screens);
    EXPECT_EQ(modes.back().width, 4096u);
    EXPECT_EQ(modes.back().height, 2160u);
}

} // namespace
} // namespace kv::game
