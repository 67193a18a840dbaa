// The level tool run as a child process on a scratch data folder: the title
// image it paints and the check that asks for it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/testing/scratch_folder.h"
#include "platform/os/testing/child_process.h"

namespace {

constexpr int TIME_LIMIT_MS = 60000;

std::string Source(const std::string& title)
{
    return "title " + title +
           "\ntext S\ndifficulty 0\n"
           "box $ box.png side 0 1 0 1 top 0 1 0 1\n"
           "wall # wall.png side 0 1 0 1 top 0 1 0 1\n"
           "floor space floor.png uv 0 1 0 1\n"
           "floor . goal.png uv 0 1 0 1 goal\n"
           "outside _\n"
           "level One\ngoals 1\nmap\n#####\n#@$.#\n#####\nend\nsolution R\n";
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A data folder with the textures the source names.
class LevelTool : public ::testing::Test {
protected:
    LevelTool()
    {
        for (const char* texture : {"box.png", "wall.png", "floor.png", "goal.png"})
            folder.WriteText("Data/" + std::string(texture), "");
        folder.MakeFolder("Data/Bitmaps/Gui");
    }
    kv::os::test::SChildResult Levels(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {KV_LEVELS_TOOL};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return kv::os::test::RunChild(command, {}, TIME_LIMIT_MS);
    }
    std::string Data() const { return folder.At("Data"); }

    kv::test::CScratchFolder folder{"kv-levels"};
};

} // namespace

TEST_F(LevelTool, BuildPaintsTheTitleImageAsTheShippedTitlesAreAndCheckAsksForIt)
{
    // The title of the shipped easy collection: the image must be the one
    // the screens tool painted for it, so that a built collection looks
    // like a shipped one.
    folder.WriteText("mine.lvl", Source("First Steps"));
    const std::string image = Data() + "/Bitmaps/Gui/First Steps.png";

    kv::os::test::SChildResult result = Levels({"check", folder.At("mine.lvl"), folder.At("mine.col"), Data()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.standardError.find("Bitmaps/Gui/First Steps.png: missing from " + Data() +
                                        " (levels build with --title-image paints it)\n"),
              std::string::npos)
        << result.standardError;

    result = Levels({"build", folder.At("mine.lvl"), folder.At("mine.col"), "--title-image", Data()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    ASSERT_TRUE(std::filesystem::exists(image));
    EXPECT_EQ(ReadBytes(image), ReadBytes(KV_GAME_DIR "/Data/Bitmaps/Gui/First Steps.png"));

    result = Levels({"check", folder.At("mine.lvl"), folder.At("mine.col"), Data()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
}

TEST_F(LevelTool, TitleImagesAreWrittenOnlyInsideTheDataFolder)
{
    struct Case {
        std::string title;
        std::string data;
        std::string message;
    } cases[] = {
        {"../../Escaped", Data(), "title \"../../Escaped\": a title with '/' or '\\' names no image in Bitmaps/Gui/"},
        {"Back\\slash", Data(), "title \"Back\\slash\": a title with '/' or '\\' names no image in Bitmaps/Gui/"},
        {"Mine", folder.At("Typo"), folder.At("Typo") + ": no game data folder (it has no Bitmaps/Gui)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        folder.WriteText("mine.lvl", Source(c.title));
        const kv::os::test::SChildResult result =
            Levels({"build", folder.At("mine.lvl"), folder.At("mine.col"), "--title-image", c.data});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.standardError.find(c.message), std::string::npos) << result.standardError;
        const kv::os::test::SChildResult check =
            Levels({"check", folder.At("mine.lvl"), folder.At("mine.col"), c.data});
        EXPECT_EQ(check.exitStatus, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.At("Escaped.png")));
    EXPECT_FALSE(std::filesystem::exists(folder.At("Typo")));
}
