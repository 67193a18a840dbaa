// The counters and option displays on screen files the tests write: each
// control's image by file name and its visibility, for move counts, play
// times, level numbers, volumes and display modes, and controls that are
// missing or of another kind.

#include <string>
#include <vector>

#include "game/state/application.h"
#include "game/rules/collection.h"
#include "game/screens/counters.h"
#include "game/screens/screens.h"
#include "game/app/testing/screen_fixture.h"
#include "game/widgets/button_widget.h"
#include "game/widgets/display_widgets.h"
#include "kv/IImage.h"

namespace kv::game::test {
namespace {

std::string Digit(uint32_t digit)
{
    return "Bitmaps/Gui/" + std::to_string(digit) + "_green.png";
}

struct CountersTest : ScreenTest {
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // images would be written with the fixture half built.
        if (HasFatalFailure())
            return;
        // "10_green.png" too, so that a digit above nine would show.
        for (uint32_t digit = 0; digit <= 10; ++digit)
            WriteImage(Digit(digit), 0xFF000000u | digit);
        WriteImage("Bitmaps/Gui/Colon_green.png");
        WriteImage("Bitmaps/Gui/Red_dot.png", 0xFFFF0000u);
        WriteImage("Bitmaps/Gui/Blue_dot.png", 0xFF0000FFu);
        // These are the only pictures for difficulties, widths and bit depths written here. There
        // is none for a width of 1920, which the display mode test relies on.
        for (const char* word : {"Easy", "Normal", "Hard", "800", "32bit", "16bit"})
            WriteImage(std::string("Bitmaps/Gui/") + word + ".png");
    }
    // Gives the history exactly count entries. Their values are all zero because the counter
    // depends on the number of moves alone, and the reset lets a case go down as well as up, as
    // from 1000 to 123.
    void SetMoves(uint32_t count)
    {
        m_game->board.moveHistory.Reset(0);
        for (uint32_t i = 0; i < count; ++i)
            m_game->board.moveHistory.Add(int32_t(0));
    }
    // The images expected on a row of controls: a file name per control, ""
    // for a hidden one.
    void ExpectRow(const char* prefix, const std::vector<std::string>& files, const std::string& label)
    {
        // Only as many controls as there are entries are checked. Controls past the end of the
        // list may hold anything, so a case that cares about them must list them.
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string name = prefix + std::to_string(i);
            // The image of a hidden control is not compared, since it may still hold the digit of
            // an earlier count.
            if (files[i].empty()) {
                EXPECT_FALSE(Visible(name.c_str())) << label << ": " << name;
                continue;
            }
            // Both checks are needed: a control can hold the right image and still be hidden.
            EXPECT_TRUE(Visible(name.c_str())) << label << ": " << name;
            EXPECT_TRUE(Shows(name.c_str(), files[i].c_str())) << label << ": " << name << " " << files[i];
        }
    }
};

TEST_F(CountersTest, MoveCounterShowsEachDigitMostSignificantFirstAndHidesTheRest)
{
    Open(ScreenId::InGame);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    // The order of the rows matters. 123 after 1000 shows that the fourth control is hidden again,
    // and the second 0 after 123 shows that two more are.
    const struct {
        uint32_t moves;
        std::vector<std::string> files;
    } cases[] = {
        {0, {Digit(0), "", "", ""}},
        {9, {Digit(9), "", "", ""}},
        {10, {Digit(1), Digit(0), "", ""}},
        {999, {Digit(9), Digit(9), Digit(9), ""}},
        {1000, {Digit(1), Digit(0), Digit(0), Digit(0)}},
        {123, {Digit(1), Digit(2), Digit(3), ""}},
        {0, {Digit(0), "", "", ""}},
        {9999, {Digit(9), Digit(9), Digit(9), Digit(9)}},
        // Four controls cannot show more; no "10_green.png" is asked for.
        {10000, {Digit(9), Digit(9), Digit(9), Digit(9)}},
    };
    for (const auto& c : cases) {
        SetMoves(c.moves);
        ShowMoves(*m_game);
        ExpectRow("MOVE_", c.files, std::to_string(c.moves) + " moves");
        // The count is remembered unclamped: after 10000 moves the controls read 9999 but this
        // field holds 10000.
        EXPECT_EQ(m_game->screens.lastShownMoveCount, c.moves);
    }
}

TEST_F(CountersTest, PlayTimeShowsAtLeastMinutesAndSecondsAndHoursOnlyFromTheFirstHour)
{
    Open(ScreenId::InGame);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    const std::string colon = "Bitmaps/Gui/Colon_green.png";
    // Fractions of a second are cut off, so 59.9 reads 0:59. The leading part has no padding and
    // the later ones have two digits: 61.5 gives 1:01, and 3661 = 3600 + 60 + 1 gives 1:01:01. The
    // row of 100 hours fills all eight controls and loses its last zero.
    const struct {
        float seconds;
        std::vector<std::string> files;
    } cases[] = {
        {0.0f, {Digit(0), colon, Digit(0), Digit(0)}},
        {59.9f, {Digit(0), colon, Digit(5), Digit(9)}},
        {60.0f, {Digit(1), colon, Digit(0), Digit(0)}},
        {61.5f, {Digit(1), colon, Digit(0), Digit(1)}},
        {3599.0f, {Digit(5), Digit(9), colon, Digit(5), Digit(9)}},
        // "100:00:00" has one character more than there are controls.
        {360000.0f, {Digit(1), Digit(0), Digit(0), colon, Digit(0), Digit(0), colon, Digit(0)}},
        {3600.0f, {Digit(1), colon, Digit(0), Digit(0), colon, Digit(0), Digit(0)}},
        {3661.0f, {Digit(1), colon, Digit(0), Digit(1), colon, Digit(0), Digit(1)}},
    };
    for (const auto& c : cases) {
        m_game->playSeconds = c.seconds;
        ShowTime(*m_game);
        ExpectRow("TIME_", c.files, std::to_string(c.seconds) + " s");
    }
    // Nothing hides time characters: after a restart "TIME_4" keeps the
    // second colon of 1:01:01.
    m_game->playSeconds = 5;
    // Five seconds give the four characters 0:05, so only TIME_0 to TIME_3 are written and the
    // fifth entry below is the colon left at index 4 of 1:01:01.
    ShowTime(*m_game);
    ExpectRow("TIME_", {Digit(0), colon, Digit(0), Digit(5), colon}, "after a restart");
}

TEST_F(CountersTest, LevelNumbersShowTwoDigitsEachAndNeverAskForADigitAboveNine)
{
    Open(ScreenId::LevelSelect);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    // Each number is held at 99 and split into tens and units: 250 and 7 give 9, 9, 0, 7. Without
    // the limit, the tens of 100 would be 10 and name an image that is not a digit.
    const struct {
        uint32_t first, second;
        uint32_t digits[4];
    } cases[] = {
        {1, 12, {0, 1, 1, 2}},
        {9, 10, {0, 9, 1, 0}},
        {99, 100, {9, 9, 9, 9}},
        {250, 7, {9, 9, 0, 7}},
    };
    for (const auto& c : cases) {
        ShowLevelNumbers(*m_game, c.first, c.second);
        for (int i = 0; i < 4; ++i) {
            // These controls count from 1, unlike MOVE_ and TIME_: LEVEL_1 and LEVEL_2 hold the
            // first number, LEVEL_3 and LEVEL_4 the second.
            const std::string name = "LEVEL_" + std::to_string(i + 1);
            EXPECT_TRUE(Shows(name.c_str(), Digit(c.digits[i]).c_str())) << c.first << "/" << c.second << " " << name;
        }
    }
}

TEST_F(CountersTest, VolumeDotsAreRedUpToTheVolumeInStepsOfTwentyFive)
{
    Open(ScreenId::Options);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    // The number of red dots is the volume divided by 25, rounded down, at most 10: 128 gives 5,
    // 49 gives 1, 24 gives 0 and 255 gives 10. Unequal pairs such as 250 and 24 would reveal two
    // swapped rows.
    const struct {
        int32_t effect, music;
        int32_t redEffect, redMusic;
    } cases[] = {{128, 255, 5, 10}, {250, 24, 10, 0}, {25, 49, 1, 1}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        Application().settings.effectVolume = c.effect;
        Application().settings.musicVolume = c.music;
        ShowVolumes(*m_game);
        for (int32_t i = 0; i < 10; ++i) {
            const std::string sfx = "SFX_" + std::to_string(i), mus = "MUS_" + std::to_string(i);
            EXPECT_TRUE(Shows(sfx.c_str(), i < c.redEffect ? "Bitmaps/Gui/Red_dot.png" : "Bitmaps/Gui/Blue_dot.png"))
                << c.effect << " " << sfx;
            EXPECT_TRUE(Shows(mus.c_str(), i < c.redMusic ? "Bitmaps/Gui/Red_dot.png" : "Bitmaps/Gui/Blue_dot.png"))
                << c.music << " " << mus;
        }
    }
}

TEST_F(CountersTest, DisplayModeShowsTheSettingsEvenWithoutAModeListOrAnImageForTheWidth)
{
    // The list is emptied before the screen opens because opening already fills the display: the
    // first two checks pass without a call to ShowDisplayMode.
    Application().displayModes.Clear();
    Open(ScreenId::Options);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    EXPECT_TRUE(Shows("RESOLUTION", "Bitmaps/Gui/800.png"));
    EXPECT_TRUE(Shows("BITDEPTH", "Bitmaps/Gui/32bit.png"));
    // A mode the game has no picture of shows nothing rather than a stale one.
    Application().settings.width = 1920;
    Application().settings.bitDepth = 16;
    ShowDisplayMode(*m_game);
    // The missing width clears its own control only; the bit depth after it is still updated.
    EXPECT_EQ(ImageOf("RESOLUTION"), nullptr);
    EXPECT_TRUE(Shows("BITDEPTH", "Bitmaps/Gui/16bit.png"));
}

TEST_F(CountersTest, DifficultyAndCollectionNameFollowTheSelectionAndIgnoreWhatHasNoPicture)
{
    Open(ScreenId::LevelSelect);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    ASSERT_NE(m_game->board.collection, nullptr);
    EXPECT_TRUE(Shows("COLL_DIFF", "Bitmaps/Gui/Easy.png"));
    // Unlike an unknown width, an unknown difficulty leaves the earlier picture in place.
    m_game->board.collection->difficulty = 3;
    ShowDifficulty(*m_game);
    EXPECT_TRUE(Shows("COLL_DIFF", "Bitmaps/Gui/Easy.png")) << "an unknown difficulty changes nothing";

    ASSERT_GT(m_game->board.collectionList.GetCount(), 0u);
    WriteImage("Bitmaps/Gui/Short.png");
    auto* entry = m_game->board.collectionList.At(0);
    // The cases point the title at a literal and at the buffer of longTitle, which ends with this
    // test. The entry's own pointer is kept to be put back at the end, and the checks in between
    // are EXPECT ones, which do not leave the test early.
    char* shipped = entry->title;
    const std::string longTitle(400, 'T');
    const struct {
        const char* title;
        const char* shown;
    } cases[] = {{"Short", "Bitmaps/Gui/Short.png"}, {longTitle.c_str(), "Bitmaps/Gui/Short.png"}};
    for (const auto& c : cases) {
        entry->title = const_cast<char*>(c.title);
        ShowCollectionName(*m_game, 0);
        EXPECT_TRUE(Shows("COLL_NAME", c.shown)) << strlen(c.title);
    }
    // The count itself is the first index past the list: with three collections, 3.
    ShowCollectionName(*m_game, m_game->board.collectionList.GetCount());
    EXPECT_TRUE(Shows("COLL_NAME", "Bitmaps/Gui/Short.png")) << "an index past the list changes nothing";
    entry->title = shipped;
}

TEST_F(CountersTest, ControlsOfAnotherKindOrMissingAreSkipped)
{
    // "MOVE_0" a button, "MOVE_1" missing, "MUSIC_PATH" a bitmap.
    WriteData("Gui/800/IG.xml", "<screen><button name='MOVE_0'/><bitmap name='MOVE_2'/>"
                                "<bitmap name='TIME_0' visible='false'/></screen>");
    Open(ScreenId::InGame);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    // Three digits for three controls, of which only MOVE_2 is a bitmap. It must still get the 3,
    // so a skipped control uses up its digit and the rest do not move along.
    SetMoves(123);
    ShowMoves(*m_game);
    m_game->playSeconds = 1;
    ShowTime(*m_game);
    auto* button = static_cast<CButtonWidget*>(Control("MOVE_0"));
    for (int32_t state = 0; state < CButtonWidget::IMAGE_COUNT; ++state)
        EXPECT_EQ(button->GetImage(state), nullptr);
    EXPECT_TRUE(Shows("MOVE_2", Digit(3).c_str()));
    EXPECT_TRUE(Shows("TIME_0", Digit(0).c_str()));
    // The screen file declares this control hidden, so ShowTime must have made it visible as well
    // as given it an image.
    EXPECT_TRUE(Visible("TIME_0"));

    WriteData("Gui/800/OP.xml", "<screen><bitmap name='MUSIC_PATH'/><static name='SFX_0'/></screen>");
    Open(ScreenId::Options);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    // No Show function is called here: opening the options has already tried to fill both
    // controls, and each must be left empty.
    EXPECT_EQ(ImageOf("MUSIC_PATH"), nullptr);
    EXPECT_STREQ(static_cast<CStaticWidget*>(Control("SFX_0"))->GetText(), nullptr);
}

TEST_F(CountersTest, LevelSelectShowsPlayOnlyForAnUnlockedLevel)
{
    Open(ScreenId::LevelSelect);
    ASSERT_NE(m_game->screens.dialog, nullptr);
    auto* entry = m_game->board.collectionList.At(0);
    // A level is playable when its index is not above unlockedCount, so with a count of 0 the
    // first level is open, and with 3 the levels 0 to 3 are.
    const struct {
        uint32_t unlocked, level;
        bool playable;
    } cases[] = {{0, 0, true}, {0, 1, false}, {3, 3, true}, {3, 4, false}};
    for (const auto& c : cases) {
        entry->unlockedCount = c.unlocked;
        m_game->board.levelIndex = c.level;
        UpdateLevelSelect(*m_game);
        EXPECT_EQ(Visible("Play"), c.playable) << c.unlocked << " " << c.level;
        EXPECT_EQ(Visible("LEVEL_FREED"), !c.playable) << c.unlocked << " " << c.level;
        // The index counts from 0 and the display from 1, so index 4 shows 5 as its units digit.
        EXPECT_TRUE(Shows("LEVEL_2", Digit((c.level + 1) % 10).c_str()));
    }
}

} // namespace
} // namespace kv::game::test
