#include "platform/clipboard/clipboard.h"
#include "platform/clipboard/fake/fake_clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace kv::clipboard {
namespace {

TEST(Clipboard, CodePage1252BytesBecomeTheirUtf8Characters)
{
    struct Case {
        std::string_view bytes;
        const char* utf8;
    };
    const Case cases[] = {
        {"plain ASCII ~", "plain ASCII ~"},
        {"\x80", "\u20AC"},           // euro sign
        {"\x82\x83\x84\x85", "\u201A\u0192\u201E\u2026"},
        {"\x8A\x8C\x8E", "\u0160\u0152\u017D"},
        {"\x91\x92\x93\x94\x95\x96\x97", "\u2018\u2019\u201C\u201D\u2022\u2013\u2014"},
        {"\x98\x99\x9A\x9C\x9E\x9F", "\u02DC\u2122\u0161\u0153\u017E\u0178"},
        {"\xA0", "\u00A0"},
        {"\xA9\xBF", "\u00A9\u00BF"},
        {"\xC4\xE9\xF6", "\u00C4\u00E9\u00F6"},
        {"\xFF", "\u00FF"},
        // The undefined bytes: C1 controls of the same value.
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        // CF_TEXT ends at its NUL.
        {std::string_view("ab\0cd", 5), "ab"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(CodePage1252ToUtf8(c.bytes), c.utf8);
    }
}

TEST(Clipboard, EveryByteFromA0UpIsTheLatin1CodePoint)
{
    for (uint32_t byte = 0xA0; byte <= 0xFF; ++byte) {
        const std::string utf8 = CodePage1252ToUtf8(std::string(1, char(byte)));
        ASSERT_EQ(utf8.size(), 2u) << byte;
        const uint32_t decoded = (uint32_t(uint8_t(utf8[0])) & 0x1F) << 6 | (uint8_t(utf8[1]) & 0x3F);
        EXPECT_EQ(decoded, byte);
    }
}

TEST(Clipboard, SetTextHandsTheConvertedTextToTheCurrentClipboard)
{
    CFakeClipboard fake;
    EXPECT_TRUE(SetText("price \x80 5"));
    EXPECT_EQ(fake.text, "price \u20AC 5");
    fake.refuse = true;
    EXPECT_FALSE(SetText("x"));
    EXPECT_EQ(fake.setCount, 2);
}

TEST(Clipboard, FakeGivesTheSdlClipboardBackWhenItEnds)
{
    {
        CFakeClipboard fake;
        EXPECT_EQ(ReplaceClipboard(&fake), &fake);
    }
    EXPECT_EQ(ReplaceClipboard(nullptr), nullptr);
}

TEST(Clipboard, SdlClipboardRefusesWithoutVideo)
{
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_FALSE(SetText("nothing to take it"));
}

TEST(Clipboard, SdlClipboardKeepsTheUtf8TextUnderTheOffscreenDriver)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    EXPECT_TRUE(SetText("caf\xE9 \x80\x99"));
    char* text = SDL_GetClipboardText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "caf\u00E9 \u20AC\u2122");
    SDL_free(text);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
} // namespace kv::clipboard
