// Where a full-screen picture goes in a window of another size.

#include "platform/gfx9/gl/gl_window_size.h"

#include <gtest/gtest.h>

namespace kv::gfx9 {
namespace {

TEST(LetterboxRect, ThePictureFillsTheWindowAsFarAsItsAspectLetsCentred)
{
    struct SCase {
        const char* name;
        uint32_t pictureWidth, pictureHeight;
        int32_t windowWidth, windowHeight;
        Rect expected;
    };
    const SCase cases[] = {
        {"same size", 800, 600, 800, 600, {0, 0, 800, 600}},
        {"same aspect, larger", 800, 600, 1600, 1200, {0, 0, 1600, 1200}},
        {"wider window (16:9)", 800, 600, 1920, 1080, {240, 0, 1680, 1080}},
        {"taller window (5:4)", 800, 600, 1280, 1024, {0, 32, 1280, 992}},
        {"smaller window", 800, 600, 400, 400, {0, 50, 400, 350}},
        {"odd window, height rounded down", 800, 600, 1279, 1023, {0, 32, 1279, 991}},
        {"odd picture, width rounded up", 641, 479, 1366, 768, {169, 0, 1197, 768}},
        {"odd bar split: the extra pixel goes after", 800, 600, 1281, 960, {0, 0, 1280, 960}},
        {"a window without pixels", 800, 600, 0, 0, {0, 0, 0, 0}},
        {"a window of negative size", 800, 600, -5, 600, {0, 0, 0, 0}},
        {"sizes at their limits", 0xFFFFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFF, 0x7FFFFFFE, {0, 0, 0x7FFFFFFE, 0x7FFFFFFE}},
    };
    for (const SCase& c : cases) {
        Rect got = LetterboxRect(c.pictureWidth, c.pictureHeight, c.windowWidth, c.windowHeight);
        EXPECT_EQ(got.left, c.expected.left) << c.name;
        EXPECT_EQ(got.top, c.expected.top) << c.name;
        EXPECT_EQ(got.right, c.expected.right) << c.name;
        EXPECT_EQ(got.bottom, c.expected.bottom) << c.name;
    }
}

} // namespace
} // namespace kv::gfx9
