// The message box's picture as the program paints it, compared with small
// reference images (KV_UPDATE_GOLDEN=1 rewrites them): the icon, the text
// beside it, broken between words past the box's width and at newlines,
// UTF-8 drawn through code page 1252, and the OK button centred below.

#include <gtest/gtest.h>

#include <string>

#include "platform/gfx9/tests/golden.h"
#include "platform/os/message_window.h"

namespace kv::os {
namespace {

TEST(MessageBoxPicture, IconTextAndButtonAreLaidOutAsTheReferencesShow)
{
    const struct {
        const char* reference;
        const char* text;
        BoxIcon icon;
    } cases[] = {
        {"one_line_error", "Couldn't load important component (base.kv).", BoxIcon::Error},
        // A line broken between words, a newline, a file name in UTF-8 with
        // a byte that starts no character, and a word wider than the box.
        {"broken_lines_information",
         "Screen file \"Gui/800/Men\xC3\xBC.xml\" is missing or damaged; the game cannot go on without it.\n"
         "Bad byte: \xFF. Path: /a/very/long/folder/name/without/any/space/that/is/wider/than/the/box/allows/file",
         BoxIcon::Information},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        SBoxPicture picture;
        ASSERT_TRUE(PaintMessageBox(c.text, c.icon, &picture));
        EXPECT_TRUE(gfx9::testing::MatchesGolden(std::string(KV_OS_GOLDEN_DIR "/") + c.reference + ".png",
                                                 picture.pixels, uint32_t(picture.width), uint32_t(picture.height)));
        // The button is where the picture shows it, inside the box.
        EXPECT_GE(picture.button.x, 0);
        EXPECT_LE(picture.button.x + picture.button.width, picture.width);
        EXPECT_LE(picture.button.y + picture.button.height, picture.height);
    }
}

} // namespace
} // namespace kv::os
