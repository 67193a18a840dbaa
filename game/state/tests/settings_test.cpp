/*
 * Checks how the settings document is turned into SSettings, fitted to the display and written
 * back. Most cases serve a small text from an in-memory file system, run ReadConfig or WriteConfig
 * on it, and compare the fields, the text saved, the root folder changes and the log lines. Tests
 * of links, size limits and the detail folders instead make a scratch game folder the current
 * folder and use the core's file system there. The two sweeps at the end feed mutated copies of
 * the shipped document through the same calls. Music folder text belongs to whoever holds the
 * settings, so tests that read one free it through the memory object it came from.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory.h"
#include "core/module_memory.h"
#include "core/testing/config_module_fixture.h"
#include "core/testing/fake_file_system.h"
#include "core/testing/fake_system.h"
#include "core/testing/file_size_limit.h"
#include "core/testing/log_lines.h"
#include "core/testing/mutation_sweep.h"
#include "core/testing/scratch_folder.h"
#include "game/state/settings.h"
#include "kv/IConfigNode.h"
#include "kv/IDrawcore.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "plugins/config/config_reader.h"

using namespace kv::game;

namespace kv::test {
namespace {

// The keys go in as they stand, so a case can pass several Key() results in a row or hand-written
// elements such as a height without a value.
std::string Screen(const std::string& keys)
{
    return "<screen>" + keys + "</screen>";
}

// Name and value are pasted without escaping, so a value must not hold a double quote, an
// ampersand or a less-than sign, or the document would no longer parse.
std::string Key(const char* name, const char* value)
{
    return std::string("<") + name + " value=\"" + value + "\"/>";
}

// Joins the configuration module of the base fixture with an in-memory file system. GoogleTest
// builds a new fixture for every test, so m_settings starts from the defaults each time, but
// inside one test it carries values from case to case unless the test resets it.
class SettingsTest : public ConfigModuleTest {
protected:
    void SetUp() override
    {
        // Has to come first: the base provides m_memory, which the fake file system is given on
        // the next line.
        ConfigModuleTest::SetUp();
        m_files.memory = m_memory;
        // With this one root, the "config.txt" that ReadConfig asks for is found under the served
        // path "Data/config.txt".
        m_files.roots = {"Data"};
        // Kept to read what was written and to see that callers released theirs.
        m_files.keepStreams = true;
    }

    void TearDown() override
    {
        // Asked before Reset, while the file system still holds the streams of the test.
        EXPECT_TRUE(m_files.EveryStreamReleased());
        m_files.Reset();
        // Done ahead of the base tear-down, while m_memory is still there to take the text back.
        // The first check covers a set-up that ended before m_memory was set.
        if (m_memory && m_settings.musicFolder)
            m_memory->Free(m_settings.musicFolder);
        ConfigModuleTest::TearDown();
    }

    void Serve(const std::string& path, const std::string& text) { m_files.AddText(path, text); }

    CFakeFileSystem m_files;
    // Owns musicFolder: a test that reads into m_settings may leave the text here for TearDown,
    // but one that frees it must also set the pointer to null.
    SSettings m_settings;
};

TEST(SettingInteger, DecimalLeadingDigitsOrLowercaseHexPrefix)
{
    // The less obvious rows: "0x320" is 3 * 256 + 2 * 16 = 800; "0X320" has no lowercase prefix,
    // so the decimal reading stops at the X and gives 0; "0x" is too short for the prefix rule;
    // "0x0x10" reads "0x10" after the prefix, giving 16. "0xFFFFFFFF" wraps to -1, while the
    // decimal "99999999999" stops at INT32_MAX.
    static const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0x320", 800}, {"800", 800},       {"", 0},          {"0X320", 0},           {"12px", 12},
        {"-5", -5},     {"  7", 7},         {"+3", 3},        {"0x", 0},              {"0xzz", 0},
        {"0x0x10", 16}, {"0xFFFFFFFF", -1}, {"0x-10", -16},   {"99999999999", INT32_MAX}, {"x12", 0},
    };
    for (const auto& test : cases) {
        // Names the input in a failure message, since all rows share one check.
        SCOPED_TRACE(test.text);
        EXPECT_EQ(ParseSettingInteger(test.text), test.value);
    }
}

struct SReadCase {
    const char* name;
    std::string document; // empty: no file at all
    // The musicFolder in here stays null and is not compared; the text expected for it is the last
    // member.
    SSettings expected;
    // Root folder changes in the order they were made, "-" for a removal and "+" for an addition.
    // Both detail folders are removed before one is added, so the choice of an earlier read cannot
    // remain. Empty means that the roots were left alone.
    const char* rootLog;
    // Compared by text, with null standing for a null pointer.
    const char* musicFolder;
};

TEST_F(SettingsTest, ReadAppliesTheKeysTheDocumentHoldsAndKeepsTheRest)
{
    // Values of an earlier read, which keys the document lacks keep.
    SSettings previous;
    // These values all differ from the defaults 800 x 600 x 32 in a window, so a kept value cannot
    // be mistaken for a default one.
    previous.width = 1024;
    previous.height = 768;
    previous.bitDepth = 16;
    previous.fullscreen = 1;
    // Bit 1 stands for a bit of the application's own, which reading must not touch: with high
    // detail the flags go from 5 to 1, not to 0.
    previous.flags = 1 | APP_FLAG_LOW_DETAIL;

    // Each case states just its difference from the earlier read. The copy of previous shares no
    // text, as its musicFolder is null.
    auto with = [&](auto change) {
        SSettings settings = previous;
        change(settings);
        return settings;
    };
    // A declaration and a comment precede the root element to show that they do not hide it.
    // Decimal and hexadecimal values are mixed: "0x320" gives 800 and "0x20" gives 32.
    const std::string full =
        "<?xml version=\"1.0\"?><!-- c --><config>" +
        Screen(Key("width", "0x320") + Key("height", "600") + Key("bitdepth", "32") + Key("fullscreen", "false") +
               Key("highdetail", "true")) +
        "<sound>" + Key("FXVolume", "10") + Key("MusicVolume", "0x20") + Key("MusicPath", "Music/Here") +
        "</sound></config>";

    // The first case lists the fields in declaration order: full screen 0, 800 x 600 x 32, no
    // music text, volumes 10 and 32, flags 1. Where there is a sound group but a volume key is
    // missing or spelled in another case, that volume becomes 0 and does not keep its earlier
    // value. A group named "Screen" is not the "screen" group, so it changes neither the size nor
    // the roots.
    const SReadCase cases[] = {
        {"every key", full, with([](SSettings& s) { s = {0, 800, 600, 32, nullptr, 10, 32, 1}; }),
         "-data/low -data/high +data/high ", "Music/Here"},
        {"empty and missing values read as 0, which opens the default mode",
         "<config>" + Screen(Key("width", "") + "<height/>" + Key("bitdepth", "0X20")) + "</config>",
         with([](SSettings& s) {
             // An empty width, a height without a value and "0X20" all read as 0, so each takes
             // its default, although the earlier read had 1024 x 768 x 16. Full screen has no key
             // here and stays 1.
             s.width = 800, s.height = 600, s.bitDepth = 32;
             // A screen group without a highdetail key counts as high detail: the low-detail bit
             // goes, 5 becomes 1, and "data/high" is the folder added.
             s.flags = 1;
         }),
         "-data/low -data/high +data/high ", nullptr},
        {"low detail", "<config>" + Screen(Key("highdetail", "false") + Key("fullscreen", "0")) + "</config>",
         with([](SSettings& s) {
             // Missing size and depth keys in a screen group give 0 and then the defaults; they do
             // not keep 1024 x 768 x 16.
             s.width = 800, s.height = 600, s.bitDepth = 32;
             // "0" is read as false just as "false" is. The flags stay 5, since low detail was
             // already set.
             s.fullscreen = 0;
         }),
         "-data/low -data/high +data/low ", nullptr},
        {"sound group without volumes", "<config><sound>" + Key("MusicPath", "") + "</sound></config>",
         with([](SSettings& s) { s.effectVolume = s.musicVolume = 0; }), "", nullptr},
        {"keys compare with case", "<config><Screen>" + Key("width", "640") + "</Screen><sound><fxvolume value=\"1\"/>"
         "</sound></config>",
         with([](SSettings& s) { s.effectVolume = 0, s.musicVolume = 0; }), "", nullptr},
        {"no config element", "<settings>" + Screen(Key("width", "640")) + "</settings>", previous, "", nullptr},
        {"does not parse", "<config>" + Screen(Key("width", "640")), previous, "", nullptr},
        {"no file", "", previous, "", nullptr},
    };
    for (const SReadCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Clears the served document, the opened files and the root log of the case before, so
        // that each expectation covers one read.
        m_files.Reset();
        if (!test.document.empty())
            Serve("Data/config.txt", test.document);
        // Overwrites the pointer in musicFolder without freeing it, which loses nothing because
        // the end of the loop has freed the text and set it to null.
        m_settings = previous;
        ReadConfig(m_settings, &m_files, m_config);
        EXPECT_EQ(m_settings.width, test.expected.width);
        EXPECT_EQ(m_settings.height, test.expected.height);
        EXPECT_EQ(m_settings.bitDepth, test.expected.bitDepth);
        EXPECT_EQ(m_settings.fullscreen, test.expected.fullscreen);
        EXPECT_EQ(m_settings.flags, test.expected.flags);
        EXPECT_EQ(m_settings.effectVolume, test.expected.effectVolume);
        EXPECT_EQ(m_settings.musicVolume, test.expected.musicVolume);
        EXPECT_EQ(m_settings.musicFolder ? std::string(m_settings.musicFolder) : "<null>",
                  test.musicFolder ? test.musicFolder : "<null>");
        EXPECT_EQ(m_files.rootLog, test.rootLog);
        // Each file opened for the read must have been opened for reading alone and past the
        // cache.
        for (const auto& entry : m_files.opened) {
            EXPECT_EQ(entry.openMode, uint32_t(OPEN_READ));
            EXPECT_EQ(entry.cacheMode, uint32_t(CACHE_BYPASS));
        }
        EXPECT_TRUE(m_files.EveryStreamReleased());
        if (m_settings.musicFolder)
            m_memory->Free(m_settings.musicFolder);
        // Without this, TearDown would free the last case's text a second time.
        m_settings.musicFolder = nullptr;
    }
}

// No file and a document cut off before its end tags must come to the same result: the size and
// depth of 0 take the defaults, and the volumes keep their initial 128 and 255 instead of falling
// to 0, since no sound group was read.
TEST_F(SettingsTest, FirstStartWithoutDocumentOpensTheDefaultWindow)
{
    for (const char* document : {"", "<config><screen>"}) {
        SCOPED_TRACE(document);
        m_files.Reset();
        if (*document)
            Serve("Data/config.txt", document);
        // Fresh settings for each document, as at a first start; what one case leaves cannot help
        // the next.
        SSettings settings;
        ReadConfig(settings, &m_files, m_config);
        EXPECT_EQ(settings.width, 800);
        EXPECT_EQ(settings.height, 600);
        EXPECT_EQ(settings.bitDepth, 32);
        EXPECT_EQ(settings.fullscreen, 0);
        EXPECT_EQ(settings.flags, 0);
        EXPECT_EQ(settings.effectVolume, 128);
        EXPECT_EQ(settings.musicVolume, 255);
        EXPECT_EQ(settings.musicFolder, nullptr);
    }
}

TEST_F(SettingsTest, IntegerKeyEmptyWithoutValueOrMissingReadsAsZero)
{
    // Covers three ways to have no number: width has an empty value, height has no value
    // attribute, and bitdepth has no element at all.
    IConfigNode* document = ParseText(Screen(Key("width", "") + "<height/>"));
    ASSERT_NE(document, nullptr);
    IConfigNode* screen = document->FirstChild("screen");
    ASSERT_NE(screen, nullptr);
    for (const char* key : {"width", "height", "bitdepth"}) {
        SCOPED_TRACE(key);
        // Starts away from 0, so the check shows that the reader writes 0 and does not just leave
        // the variable alone.
        int32_t value = 1024;
        ReadSettingInt(screen, key, &value);
        EXPECT_EQ(value, 0);
    }
    // Both nodes are references held by the test, and both have to be given back.
    screen->Release();
    document->Release();
}

// A window of size or depth 0 cannot be made: each screen value the document
// lacks or gives as 0 opens what a start without any document opens, and the
// values it does give stand.
TEST_F(SettingsTest, MissingOrZeroScreenValuesOpenTheDefaultWindow)
{
    // A sound group goes with every document, so that the last check still has a usable document
    // when the screen group is left out.
    const std::string sound = "<sound>" + Key("FXVolume", "10") + "</sound>";
    static const struct {
        const char* name;
        // For these four strings null leaves the key out of the document, while "0" writes it with
        // that value.
        const char* width;
        const char* height;
        const char* bitDepth;
        const char* fullscreen;
        // Width, height, bit depth and full screen, in the order in which read returns them.
        int32_t expected[4];
    } cases[] = {
        {"no width", nullptr, "768", "16", "true", {800, 768, 16, 1}},
        {"no height", "1024", nullptr, "16", "true", {1024, 600, 16, 1}},
        {"no bit depth", "1024", "768", nullptr, "true", {1024, 768, 32, 1}},
        {"no full-screen flag", "1024", "768", "16", nullptr, {1024, 768, 16, 0}},
        {"width 0", "0", "768", "16", "true", {800, 768, 16, 1}},
        {"height 0", "1024", "0x0", "16", "true", {1024, 600, 16, 1}},
        {"bit depth 0", "1024", "768", "0", "true", {1024, 768, 32, 1}},
        {"everything 0", "0", "0", "0", "false", {800, 600, 32, 0}},
    };
    // Reads into new settings, so a missing key falls back to the initial 0 and then to the
    // default. These documents hold no MusicPath, so there is no text to free.
    auto read = [&](const std::string& document) {
        m_files.Reset();
        Serve("Data/config.txt", document);
        SSettings settings;
        ReadConfig(settings, &m_files, m_config);
        return std::vector<int32_t>{settings.width, settings.height, settings.bitDepth, settings.fullscreen};
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::string keys;
        if (test.width)
            keys += Key("width", test.width);
        if (test.height)
            keys += Key("height", test.height);
        if (test.bitDepth)
            keys += Key("bitdepth", test.bitDepth);
        if (test.fullscreen)
            keys += Key("fullscreen", test.fullscreen);
        EXPECT_EQ(read("<config>" + Screen(keys) + sound + "</config>"),
                  std::vector<int32_t>(std::begin(test.expected), std::end(test.expected)));
    }
    SCOPED_TRACE("no screen group");
    // The defaults for size and depth apply even when there is no screen group to read.
    EXPECT_EQ(read("<config>" + sound + "</config>"), (std::vector<int32_t>{800, 600, 32, 0}));
}

// A mode the display cannot show ends the start ("Couldn't create window.")
// or opens a window no screen file is laid out for; a width without screens
// leaves the player with no menu and no way out, and a height other than
// the screens' of that width puts the lower part of them (the level
// select's Play) below the window or leaves the window's bottom empty: the
// whole mode becomes the default window instead, with one log line.
TEST(ScreenModeFit, AModeTheDisplayCannotShowOrASizeWithoutScreensOpensTheDefaultWindow)
{
    // The widest mode is 1920 and the tallest 1080, and the formats stand for 32 and 16 bits. The
    // limits span the whole list and are not kept per depth or per mode: 1024 x 768 x 16 stands
    // although the list has that size with 32 bits only.
    const SDisplayMode modes[] = {
        {640, 480, 60, DISPLAY_FORMAT_X8R8G8B8},  {1024, 768, 60, DISPLAY_FORMAT_X8R8G8B8},
        {1152, 864, 60, DISPLAY_FORMAT_X8R8G8B8}, {1280, 1024, 60, DISPLAY_FORMAT_X8R8G8B8},
        {1920, 1080, 60, DISPLAY_FORMAT_X8R8G8B8}, {640, 480, 60, DISPLAY_FORMAT_R5G6B5},
        {1280, 1024, 60, DISPLAY_FORMAT_R5G6B5},
    };
    const std::vector<int32_t> fallback = {800, 600, 32, 0};
    // The two line starts tell which check refused the mode. The display check comes first: 100000
    // x 768 has no screens either, yet its line must start with "Screen mode ".
    const std::string noDisplay = "Screen mode ";
    const std::string noScreens = "Screen size ";
    const struct {
        const char* name;
        std::vector<int32_t> mode; // width, height, bit depth, full screen
        // A reference, so that the loop can tell the two kinds of line apart by address. The empty
        // braces in the table bind it to an empty string that lives as long as the array.
        const std::string& line;   // the start of the log line; empty: the mode stands
    } cases[] = {
        {"a listed mode", {1024, 768, 16, 1}, {}},
        {"the largest listed size", {1280, 1024, 32, 1}, {}},
        {"a height between the listed ones", {1024, 700, 32, 0}, noScreens},
        {"a wide size almost every display shows", {1280, 720, 32, 0}, noScreens},
        {"a small wide size", {1024, 600, 32, 1}, noScreens},
        {"a height above the screens' of the width", {1024, 900, 32, 0}, noScreens},
        {"the height of another width's screens", {800, 768, 16, 0}, noScreens},
        {"a width the display lists without screens", {1152, 864, 32, 0}, noScreens},
        {"the desktop's own size in full screen", {1920, 1080, 32, 1}, noScreens},
        {"a width between the listed ones", {1000, 700, 32, 0}, noScreens},
        {"negative width", {-800, 600, 32, 1}, noDisplay},
        {"width past the largest mode", {100000, 768, 32, 1}, noDisplay},
        {"largest integer width", {INT32_MAX, 768, 32, 0}, noDisplay},
        {"width one past the largest mode", {1921, 1024, 32, 0}, noDisplay},
        {"negative height", {800, -600, 32, 0}, noDisplay},
        {"height one past the largest mode", {1024, 1081, 16, 1}, noDisplay},
        {"bit depth no mode has", {1024, 768, 24, 1}, noDisplay},
        {"bit depth 8", {800, 600, 8, 0}, noDisplay},
        {"negative bit depth", {800, 600, -32, 0}, noDisplay},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // One system object per case, so the number of log lines counts that case alone.
        CFakeSystem system;
        SSettings settings;
        settings.width = test.mode[0];
        settings.height = test.mode[1];
        settings.bitDepth = test.mode[2];
        settings.fullscreen = test.mode[3];
        FitScreenMode(settings, modes, uint32_t(std::size(modes)), &system);
        const bool fits = test.line.empty();
        // The mode is replaced as a whole: 800 x 768 x 16 becomes 800 x 600 x 32, so the depth
        // changes too although 16 bits would have been accepted.
        EXPECT_EQ((std::vector<int32_t>{settings.width, settings.height, settings.bitDepth, settings.fullscreen}),
                  fits ? test.mode : fallback);
        EXPECT_EQ(system.log.size(), fits ? 0u : 1u);
        // A line count other than 1 has been reported above; going on would index a log that may
        // be empty.
        if (fits || system.log.size() != 1)
            continue;
        // Gives for example "Screen size 1280 x 720", or with the depth added below "Screen mode
        // 1024 x 768 x 24". The numbers are those asked for, not those of the default window.
        std::string named = test.line + std::to_string(test.mode[0]) + " x " + std::to_string(test.mode[1]);
        // Only the display line names the bit depth, as the size check does not look at it.
        if (&test.line == &noDisplay)
            named += " x " + std::to_string(test.mode[2]);
        // A reverse search that starts at position 0 can match nowhere else, so this tests that
        // the line begins with the text.
        EXPECT_EQ(system.log[0].rfind(named, 0), 0u) << system.log[0];
        if (&test.line == &noScreens) {
            // The sizes are spelled out here, so a change to the sizes that the line lists needs
            // the same change in this text.
            EXPECT_NE(system.log[0].find("the sizes 640 x 480, 800 x 600, 1024 x 768 and 1280 x 1024); the game "
                                         "opens 800 x 600 x 32 in a window."),
                      std::string::npos)
                << system.log[0];
        }
    }
    // Without listed modes the display is not checked; the size still is.
    const struct {
        // The first size has screens and stands; the second has the width of a screen size but
        // another height; the third matches in neither.
        int32_t width, height;
        size_t logLines;
    } unlisted[] = {{1280, 1024, 0}, {1280, 1200, 1}, {1600, 1200, 1}};
    for (const auto& test : unlisted) {
        SCOPED_TRACE("no listed modes, " + std::to_string(test.width) + " x " + std::to_string(test.height));
        CFakeSystem system;
        SSettings settings;
        settings.width = test.width, settings.height = test.height, settings.bitDepth = 32;
        // No modes and a count of 0: the width and height limits and the depth check drop out, and
        // the size table alone decides.
        FitScreenMode(settings, nullptr, 0, &system);
        EXPECT_EQ(settings.width, test.logLines ? 800 : test.width);
        EXPECT_EQ(system.log.size(), test.logLines);
    }
}

TEST_F(SettingsTest, RereadingTheMusicFolderGivesTheEarlierTextBack)
{
    Serve("Data/config.txt", "<config><sound>" + Key("MusicPath", "Music") + "</sound></config>");
    ReadConfig(m_settings, &m_files, m_config);
    ASSERT_NE(m_settings.musicFolder, nullptr);
    // The fake file system keeps its streams for inspection; they are released before each
    // measurement so that they do not count as used memory.
    m_files.ReleaseOpened();
    // Taken after the first read, so the figure already includes one copy of the text. Each later
    // read must free the old copy as it makes the new one, or the total would grow.
    const uint32_t used = m_memory->GetUsedMemory();
    for (int i = 0; i < 3; ++i) {
        ReadConfig(m_settings, &m_files, m_config);
        m_files.ReleaseOpened();
    }
    EXPECT_EQ(m_memory->GetUsedMemory(), used);
    EXPECT_STREQ(m_settings.musicFolder, "Music");
}

// The document is in the form the reader writes, so everything but the
// changed key must come back byte for byte.
TEST_F(SettingsTest, WriteChangesOnlyTheChangedKeyAndSavesToTheDataFolder)
{
    // Holds what a rewrite could easily lose: the declaration, a comment, a processing
    // instruction, additional attributes, an unknown key and a second width in another group,
    // which must keep its value of 1.
    const std::string original = "<?xml version=\"1.0\"?>\n"
                                 "<!-- kept -->\n"
                                 "<config version=\"2\">\n"
                                 "\t<screen>\n"
                                 "\t\t<width value=\"800\" note=\"kept\" />\n"
                                 "\t\t<height value=\"600\" />\n"
                                 "\t\t<fullscreen value=\"false\" />\n"
                                 "\t\t<highdetail value=\"true\" />\n"
                                 "\t\t<unknown value=\"x\" />\n"
                                 "\t</screen>\n"
                                 "\t<?lua kept()?>\n"
                                 "\t<other>\n"
                                 "\t\t<width value=\"1\" />\n"
                                 "\t</other>\n"
                                 "</config>\n";
    // The document is found in "Other", the first root, while the save must go to "Data": the
    // place of writing does not follow the place of reading.
    m_files.roots = {"Other", "Data"};
    Serve("Other/config.txt", original);
    ReadConfig(m_settings, &m_files, m_config);
    EXPECT_EQ(m_settings.width, 800);
    m_settings.width = 1024;
    m_settings.bitDepth = 16; // no key for it: stays unsaved

    EXPECT_EQ(WriteConfig(m_settings, &m_files, m_config), 1);
    const std::string* written = m_files.Written("Data/config.txt");
    ASSERT_NE(written, nullptr);
    std::string expected = original;
    // Five characters are the three digits with their quotes. The first match is the width in the
    // screen group, the one key whose value changed.
    expected.replace(expected.find("\"800\""), 5, "\"1024\"");
    EXPECT_EQ(*written, expected);
    // WriteConfig reads the document before it saves, so the last file opened is the one written.
    // Truncating keeps the tail of a longer old text from staying behind.
    EXPECT_EQ(m_files.opened.back().openMode, uint32_t(OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE));
    EXPECT_EQ(m_files.opened.back().cacheMode, uint32_t(CACHE_BYPASS));
    EXPECT_EQ(m_files.Written("Other/config.txt"), nullptr);
}

// A document that is missing or damaged is left alone; it, a
// Data/config.txt that cannot be opened for writing and one that takes not
// all of the text leave the settings unsaved, with one log line that says
// why. A saved document logs nothing.
TEST_F(SettingsTest, WriteThatCannotSaveReturns0WithOneLogLineSayingWhy)
{
    const std::string document = "<config><sound>" + Key("FXVolume", "1") + "</sound></config>";
    const struct {
        const char* name;
        std::string served; // empty: no document
        // The first makes opening for writing fail; the second lets the file open but not take the
        // whole text.
        bool unwritable, full;
        const char* reason; // null: saved
    } cases[] = {
        {"saved", document, false, false, nullptr},
        {"missing", "", false, false, "is missing or damaged"},
        {"damaged", "<config><screen><width value=\"800\"/></screen>", false, false, "is missing or damaged"},
        {"cannot be opened for writing", document, true, false, "cannot be written"},
        {"a full disk", document, false, true, "could not be written whole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Also has to clear the unwritable mark of the case before, or the full-disk case would
        // already fail when the file is opened.
        m_files.Reset();
        if (!c.served.empty())
            Serve("Data/config.txt", c.served);
        if (c.unwritable)
            m_files.unwritable = {"Data/config.txt"};
        if (c.full)
            m_files.full = {"Data/config.txt"};
        CFakeSystem system;
        // Differs from both the 1 in the document and the default 128, so the saved text shows
        // where its value came from.
        m_settings.effectVolume = 200;
        EXPECT_EQ(WriteConfig(m_settings, &m_files, m_config, &system), c.reason ? 0 : 1);
        std::vector<std::string> lines;
        // The line names the full path below the current folder, although the file itself is
        // opened as "Data/config.txt".
        if (c.reason)
            lines.push_back("The settings could not be saved: \"" + std::filesystem::current_path().string() +
                            "/Data/config.txt\" " + c.reason + "; the changed options hold until the game ends.");
        EXPECT_EQ(system.log, lines);
        const std::string* written = m_files.Written("Data/config.txt");
        // A full disk is the exception among the failures: the file was opened, so a record of the
        // write exists even though the save returned 0.
        if (c.reason && !c.full) {
            EXPECT_EQ(written, nullptr);
        } else {
            ASSERT_NE(written, nullptr);
            // What is saved is the settings' value, not the document's.
            if (!c.reason) {
                // The writer puts a space before the closing slash, which Key() does not, so this
                // text can come only from a rewritten document.
                EXPECT_NE(written->find("<FXVolume value=\"200\" />"), std::string::npos) << *written;
            }
        }
    }
}

TEST_F(SettingsTest, WriteWithoutMusicFolderKeepsTheStoredOne)
{
    Serve("Data/config.txt", "<config><sound>" + Key("MusicPath", "Music") + Key("FXVolume", "1") + "</sound></config>");
    // A changed volume proves that the document was really saved; the music path could otherwise
    // be unchanged merely because nothing was written.
    m_settings.effectVolume = 200;
    ASSERT_EQ(m_settings.musicFolder, nullptr);
    WriteConfig(m_settings, &m_files, m_config);
    const std::string* written = m_files.Written("Data/config.txt");
    ASSERT_NE(written, nullptr);
    EXPECT_NE(written->find("<MusicPath value=\"Music\" />"), std::string::npos) << *written;
    EXPECT_NE(written->find("<FXVolume value=\"200\" />"), std::string::npos) << *written;
}

TEST_F(SettingsTest, AuthoredSettingsOpenAnEightHundredWideWindowAndWriteBackUnchanged)
{
    // Opened as binary so that the comparison at the end covers the exact bytes, line ends
    // included.
    std::ifstream file(KV_SOURCE_DIR "/data/Data/config.txt", std::ios::binary);
    ASSERT_TRUE(file) << "the data tree holds Data/config.txt";
    std::stringstream authored;
    authored << file.rdbuf();
    Serve("Data/config.txt", authored.str());
    ReadConfig(m_settings, &m_files, m_config);
    EXPECT_EQ(m_settings.width, 800);
    EXPECT_EQ(m_settings.height, 600);
    EXPECT_EQ(m_settings.bitDepth, 32);
    EXPECT_EQ(m_settings.fullscreen, 0);
    EXPECT_EQ(m_settings.flags & APP_FLAG_LOW_DETAIL, 0);
    EXPECT_EQ(m_settings.effectVolume, 128);
    EXPECT_EQ(m_settings.musicVolume, 255);
    ASSERT_NE(m_settings.musicFolder, nullptr);
    EXPECT_STREQ(m_settings.musicFolder, "Data/Music");

    // Nothing was changed, so the save must reproduce the file. This holds only while the shipped
    // document keeps the writer's own spacing and spelling of values; reformatting it by hand
    // makes the test fail.
    WriteConfig(m_settings, &m_files, m_config);
    const std::string* written = m_files.Written("Data/config.txt");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(*written, authored.str());
}

// Callback for EnumRootFolders: user must point to the std::string that collects the paths, each
// ended by a semicolon so that two neighbours cannot run together into a false match.
bool CollectRootFolder(const char* path, uint32_t, void* user)
{
    static_cast<std::string*>(user)->append(path).append(";");
    return true;
}

// Gives empty text for a file that cannot be opened, so a missing file shows up as a failed
// comparison and not as an error here.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A game folder of its own as the current folder, with the core's file
// system: the detail folder is found through the case fallback and the
// write lands in the game folder's Data/config.txt.
TEST_F(SettingsTest, LowDetailFolderServesFilesAndWriteLandsInTheGameFolder)
{
    const CScratchFolder scratch("kv_settings_game");
    const std::filesystem::path game = scratch.Path();
    // "probe.txt" lies only in the two detail folders, with a different text in each, so what is
    // read from it tells which folder is a root.
    scratch.WriteText("Data/high/probe.txt", "high");
    scratch.WriteText("Data/low/probe.txt", "low");
    std::string authored = ReadFile(KV_SOURCE_DIR "/data/Data/config.txt");
    const std::string highDetail = "<highdetail value=\"true\"";
    // The key must be in the shipped file in just this form: if find came back empty-handed,
    // replace would throw.
    authored.replace(authored.find(highDetail), highDetail.size(), "<highdetail value=\"false\"");
    scratch.WriteText("Data/config.txt", authored);

    // The current folder belongs to the whole process, so it is put back before the scratch folder
    // goes out of scope and other tests run.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(game);
    auto* fileSystem = static_cast<IFileSystem*>(m_system->GetInterface(FourCC("FSYS"), 1));
    ASSERT_NE(fileSystem, nullptr);
    fileSystem->AddRootFolders("Data");
    // An earlier start chose high detail.
    fileSystem->AddRootFolders("data/high");

    ReadConfig(m_settings, fileSystem, m_config);
    EXPECT_EQ(m_settings.flags & APP_FLAG_LOW_DETAIL, APP_FLAG_LOW_DETAIL);
    IStream* probe = fileSystem->OpenFile("probe.txt", OPEN_READ, 0, CACHE_BYPASS);
    ASSERT_NE(probe, nullptr);
    char text[8] = {};
    // "low" has 3 bytes where "high" has 4. At most 7 of the 8 zeroed bytes are filled, so the
    // text stays terminated.
    EXPECT_EQ(probe->Read(text, sizeof text - 1), 3);
    EXPECT_STREQ(text, "low");
    probe->Release();
    std::string roots;
    fileSystem->EnumRootFolders(CollectRootFolder, &roots);
    EXPECT_EQ(roots.find("/data/high"), std::string::npos) << roots;
    EXPECT_NE(roots.find("/data/low"), std::string::npos) << roots;

    m_settings.width = 1024;
    WriteConfig(m_settings, fileSystem, m_config);
    fileSystem->Release();
    std::filesystem::current_path(saved);

    // Starts from the document with low detail, so the save must also keep highdetail at false;
    // the width is the only difference.
    std::string expected = authored;
    expected.replace(expected.find("\"800\""), 5, "\"1024\"");
    EXPECT_EQ(ReadFile(game / "Data" / "config.txt"), expected);
}

// Data/config.txt is written anew beside the old file and takes its name
// only once whole: a name that links to another file is read through but
// never written through, and a full disk leaves the old settings. Either
// save fails with its line and leaves every file as it was.
TEST_F(SettingsTest, SettingsAreNeverWrittenThroughALinkNorLostOnAFullDisk)
{
    namespace fs = std::filesystem;
    const std::string authored = ReadFile(KV_SOURCE_DIR "/data/Data/config.txt");
    const struct {
        const char* name;
        bool link;        // config.txt links to other.txt, which holds the settings
        // Bytes a file may grow to while saving. 64 is less than the settings document needs, so
        // the write stops partway as it would on a full disk.
        rlim_t sizeLimit; // 0: none
        const char* why;
    } cases[] = {
        {"a link to another file", true, 0, "cannot be written"},
        {"a full disk", false, 64, "could not be written whole"},
    };
    const fs::path saved = fs::current_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CScratchFolder game("kv_settings_replace");
        const std::string config = game.Path() + "/Data/config.txt";
        game.WriteText(c.link ? "other.txt" : "Data/config.txt", authored);
        if (c.link) {
            // In this case the settings were written beside the Data folder, so the folder has to
            // be made before the link can be placed in it.
            game.MakeFolder("Data");
            fs::create_symlink(game.Path() + "/other.txt", config);
        }
        fs::current_path(game.Path());
        auto* fileSystem = static_cast<IFileSystem*>(m_system->GetInterface(FourCC("FSYS"), 1));
        ASSERT_NE(fileSystem, nullptr);
        fileSystem->AddRootFolders("Data");
        // Differs from the shipped 800, so a save that got through to the old file or to the
        // link's target would change its bytes.
        m_settings.width = 1024;
        CFakeSystem system;
        int32_t result = -1;
        {
            // The limit lasts for the save alone; the block ends it before the results are
            // checked.
            kv::test::CFileSizeLimit limit(c.sizeLimit);
            ASSERT_TRUE(limit.Set());
            result = WriteConfig(m_settings, fileSystem, m_config, &system);
        }
        fileSystem->Release();
        fs::current_path(saved);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(system.log, std::vector<std::string>{"The settings could not be saved: \"" + config + "\" " +
                                                       c.why + "; the changed options hold until the game ends."});
        // With a link, the file it points to is read, since that is the one a write through the
        // link would have changed.
        EXPECT_EQ(ReadFile(c.link ? game.Path() + "/other.txt" : config), authored);
        EXPECT_EQ(fs::is_symlink(config), c.link);
        // Counts whatever else lies in the Data folder: the new file that was started beside the
        // old one must be gone after a failed save.
        size_t names = 0;
        for (const auto& entry : fs::directory_iterator(game.Path() + "/Data"))
            names += entry.path().filename() != "config.txt";
        EXPECT_EQ(names, 0u) << "a file left beside it";
    }
}

// A settings file the start cannot use is said in one line through the
// system object, and in no other line: the file, the default settings in use and what brings the
// shipped file back (the build stages it only into a folder without one).
TEST_F(SettingsTest, ReadWithoutAUsableFileSaysSoInOneLine)
{
    // Used where something lies under the name and must be deleted first. The missing case has its
    // own wording, as there is nothing to delete.
    const std::string later = "; the game runs with the default settings. Delete it, and the next \"bash "
                              "tools/play.sh\" puts the shipped file back.";
    const struct {
        const char* name;
        // Fills the scratch folder before the file system is given its root folder.
        std::function<void(const CScratchFolder&)> prepare;
        std::string after; // what follows the quoted path; empty: no line
    } cases[] = {
        {"the shipped file", [](const CScratchFolder& game) {
             game.WriteText("Data/config.txt", ReadFile(KV_SOURCE_DIR "/data/Data/config.txt"));
         }, ""},
        {"missing", [](const CScratchFolder& game) { game.MakeFolder("Data"); },
         " is missing; the game runs with the default settings, and the next \"bash tools/play.sh\" puts the "
         "shipped file back."},
        {"not a document", [](const CScratchFolder& game) { game.WriteText("Data/config.txt", "<config"); },
         " is damaged" + later},
        {"no config element", [](const CScratchFolder& game) {
             game.WriteText("Data/config.txt", "<settings><screen/></settings>");
         }, " is damaged" + later},
        {"a folder in its place", [](const CScratchFolder& game) { game.MakeFolder("Data/config.txt"); },
         " cannot be read" + later},
    };
    const std::filesystem::path saved = std::filesystem::current_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CScratchFolder game("kv_settings_read");
        c.prepare(game);
        std::filesystem::current_path(game.Path());
        auto* fileSystem = static_cast<IFileSystem*>(m_system->GetInterface(FourCC("FSYS"), 1));
        ASSERT_NE(fileSystem, nullptr);
        fileSystem->AddRootFolders("Data");
        // Separate from m_system: the reader's line lands here, while what the file system logs
        // goes to m_system and is gathered by fileSystemLog.
        CFakeSystem system;
        SSettings settings;
        {
            // One fault, one line: the file system says nothing of its own
            // about a file the reader does not find.
            const SLogLines fileSystemLog(m_system);
            ReadConfig(settings, fileSystem, m_config, &system);
            // Lines about other things are allowed; just a second mention of the settings file
            // would report the same fault twice.
            for (const std::string& line : fileSystemLog.lines)
                EXPECT_EQ(line.find("config.txt"), std::string::npos) << line;
        }
        fileSystem->Release();
        std::filesystem::current_path(saved);
        std::vector<std::string> lines;
        if (!c.after.empty())
            lines.push_back("The settings file \"" + game.Path() + "/Data/config.txt\"" + c.after);
        EXPECT_EQ(system.log, lines);
        // Holds in every case, whether the width comes from the shipped file or from the default.
        EXPECT_EQ(settings.width, 800);
        if (settings.musicFolder)
            m_memory->Free(settings.musicFolder);
    }
}

TEST_F(SettingsTest, DamagedSettingsDocumentsNeverBreakTheStart)
{
    std::ifstream file(std::string(KV_SOURCE_DIR) + "/data/Data/config.txt", std::ios::binary);
    const std::vector<uint8_t> valid{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(valid.empty());
    kv::test::SMutationSweep sweep;
    sweep.checkMemory = false; // the documents live in the staged core's memory
    // Kept streams would add to the used memory that is compared below.
    m_files.keepStreams = false;
    const kv::test::SSweepReport report = kv::test::RunMutationSweep(valid, sweep, [&](const std::vector<uint8_t>& bytes) {
        m_files.Reset();
        Serve("Data/config.txt", std::string(bytes.begin(), bytes.end()));
        // Taken after the document is served, so that the difference covers the read alone:
        // parsing, streams and the music text must all be given back.
        const uint32_t before = m_memory->GetUsedMemory();
        SSettings settings;
        ReadConfig(settings, &m_files, m_config);
        if (settings.musicFolder)
            m_memory->Free(settings.musicFolder);
        EXPECT_EQ(m_memory->GetUsedMemory(), before);
        // A screen size and bit depth always come out, from the file or the defaults.
        return settings.width != 0 && settings.height != 0 && settings.bitDepth != 0;
    });
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}

TEST(SettingsDocument, DamagedDocumentsAreReadAndSavedWithinTheSweepsCeilings)
{
    // The configuration reader linked into the test rather than the staged
    // module, so that the sweep watches the memory the document takes while
    // it is read and while it is saved again, as Options does.
    std::ifstream file(std::string(KV_SOURCE_DIR) + "/data/Data/config.txt", std::ios::binary);
    const std::vector<uint8_t> valid{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(valid.empty());
    // The module memory is global state, so the earlier object is remembered and put back at the
    // end for later tests.
    IMemory* const previous = ModuleMemory();
    SetModuleMemory(&core::StaticMemory());
    // Memory and routing are set up before the reader is created, so that the reader itself is
    // already allocated through them.
    config::RouteAllocations();
    IConfig* config = new config::CConfigReader();
    CFakeFileSystem files;
    files.memory = ModuleMemory();
    files.roots = {"Data"};
    const SSweepReport report = RunMutationSweep(valid, {}, [&](const std::vector<uint8_t>& bytes) {
        files.AddText("Data/config.txt", std::string(bytes.begin(), bytes.end()));
        SSettings settings;
        ReadConfig(settings, &files, config);
        // The screen group, when the document was read, chose the data folders.
        const bool read = !files.rootLog.empty();
        // Runs for refused documents too. Whether the document was read has been noted above, so
        // nothing that saving does to the log can change the answer.
        WriteConfig(settings, &files, config);
        if (settings.musicFolder)
            ModuleMemory()->Free(settings.musicFolder);
        // Gives back the files and streams before the callback returns, so no input leaves memory
        // behind for the next one.
        files.Reset();
        return read;
    });
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    // Together with the next check this shows that the sweep reached both outcomes: some inputs
    // were read and some were refused.
    EXPECT_GT(report.accepted, 0u);
    EXPECT_LT(report.accepted, report.inputs);
    // The reader is released while the memory it was allocated from is still the module memory.
    config->Release();
    SetModuleMemory(previous);
}

} // namespace
} // namespace kv::test
