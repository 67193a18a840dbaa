// The screens tool run as a child process on a data folder it cannot write:
// each failure ends with a line saying what failed and why.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/testing/scratch_folder.h"
#include "platform/os/testing/child_process.h"

namespace {

constexpr int TIME_LIMIT_MS = 60000;

TEST(ScreensTool, AFolderOrFileThatCannotBeWrittenIsNamedWithWhy)
{
    // Names under a regular file and folders in the files' places cannot be
    // written by root either.
    const struct Case {
        const char* name;
        void (*prepare)(const kv::test::CScratchFolder& scratch);
        const char* data;    // the data folder, inside the scratch folder
        const char* guiList; // the --gui-list file inside it, or null
        const char* line;    // on stderr, after the scratch folder's path
    } cases[] = {
        {"data folder under a regular file",
         [](const kv::test::CScratchFolder& scratch) { scratch.WriteText("file", "not a folder"); }, "file/Data", nullptr,
         "screens: the folder SCRATCH/file/Data cannot be made: Not a directory\n"},
        {"screen files' folder under a regular file",
         [](const kv::test::CScratchFolder& scratch) { scratch.WriteText("Data/Gui", "not a folder"); }, "Data", nullptr,
         "screens: the folder SCRATCH/Data/Gui/640 cannot be made: Not a directory\n"},
        {"text base in a folder's place",
         [](const kv::test::CScratchFolder& scratch) { scratch.MakeFolder("Data/Gui/TextEnglish.xml"); }, "Data", nullptr,
         "screens: SCRATCH/Data/Gui/TextEnglish.xml cannot be written: Is a directory\n"},
        {"image in a folder's place",
         [](const kv::test::CScratchFolder& scratch) { scratch.MakeFolder("Data/Bitmaps/Gui/Cursor1.png"); }, "Data", nullptr,
         "SCRATCH/Data/Bitmaps/Gui/Cursor1.png: Is a directory\n"},
        {"Home page in a folder's place",
         [](const kv::test::CScratchFolder& scratch) { scratch.MakeFolder("Data/Pages/Home.html"); }, "Data", nullptr,
         "screens: SCRATCH/Data/Pages/Home.html cannot be written: Is a directory\n"},
        {"list of the images under a regular file",
         [](const kv::test::CScratchFolder& scratch) { scratch.WriteText("file", "not a folder"); }, "Data",
         "file/gui_list.h", "screens: SCRATCH/file/gui_list.h cannot be written: Not a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kv::test::CScratchFolder scratch("kv-screens");
        c.prepare(scratch);
        std::vector<std::string> command = {KV_SCREENS_TOOL};
        if (c.guiList)
            command.insert(command.end(), {"--gui-list", scratch.At(c.guiList)});
        command.insert(command.end(), {scratch.At(c.data), KV_SCREEN_FONT, KV_SCREEN_BOLD_FONT});
        const kv::os::test::SChildResult result = kv::os::test::RunChild(command, {}, TIME_LIMIT_MS);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        ASSERT_TRUE(result.exited) << result.standardError;
        EXPECT_EQ(result.exitStatus, 1);
        std::string line = c.line;
        line.replace(line.find("SCRATCH"), 7, scratch.Path());
        EXPECT_EQ(result.standardError, line);
    }
}

// The titles of the collection sources name their images as the level
// tool reads them: a byte-order mark before the first line is no part of
// it, and a title the level tool refuses is refused alike, naming the
// source and the line, before any image is painted.
TEST(ScreensTool, CollectionTitlesAreReadAsTheLevelToolReadsThem)
{
    const struct Case {
        const char* what;
        std::string source;
        int status;
        std::string image; // painted under Data/Bitmaps/Gui/; empty: none
        std::string line;  // on stderr after the source's path
    } cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBFtitle Mine\r\ntext S\r\n", 0, "Mine.png", ""},
        {"an invisible character", "# mine\ntitle Mi\xE2\x80\x8Bne\n", 1, "",
         ": line 2: title \"Mi\\u200Bne\": U+200B at byte 3 (zero width space) is an invisible format character, "
         "which a title image does not show\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kv::test::CScratchFolder scratch("kv-screens");
        scratch.WriteText("mine.lvl", c.source);
        const kv::os::test::SChildResult result = kv::os::test::RunChild(
            {KV_SCREENS_TOOL, scratch.At("Data"), KV_SCREEN_FONT, KV_SCREEN_BOLD_FONT, scratch.At("mine.lvl")}, {},
            TIME_LIMIT_MS);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.standardError, c.line.empty() ? "" : scratch.At("mine.lvl") + c.line);
        if (!c.image.empty()) {
            EXPECT_TRUE(std::filesystem::exists(scratch.At("Data/Bitmaps/Gui/" + c.image)));
        } else {
            EXPECT_FALSE(std::filesystem::exists(scratch.At("Data/Bitmaps/Gui")));
        }
    }
}

// --help and -h ask for the usage: it is the tool's output, on stdout with
// status 0, and nothing is written; too few arguments get it on stderr with
// status 2.
TEST(ScreensTool, HelpPrintsTheUsageOnStdoutWithStatus0)
{
    const std::string usage = "usage: screens [--gui-list <file>] <data folder> <regular font> <bold font> "
                              "<collection source>...\n";
    const struct Case {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"--help"}, 0}, {{"-h"}, 0}, {{"-h", "Data", KV_SCREEN_FONT, KV_SCREEN_BOLD_FONT}, 0}, {{}, 2}, {{"--HELP"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments[0]);
        kv::test::CScratchFolder scratch("kv-screens");
        std::vector<std::string> command = {KV_SCREENS_TOOL};
        for (const std::string& argument : c.arguments)
            command.push_back(argument == "Data" ? scratch.At("Data") : argument);
        const kv::os::test::SChildResult result = kv::os::test::RunChild(command, {}, TIME_LIMIT_MS);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.standardOutput, c.status == 0 ? usage : "");
        EXPECT_EQ(result.standardError, c.status == 0 ? "" : usage);
        EXPECT_FALSE(std::filesystem::exists(scratch.At("Data")));
    }
}

} // namespace
