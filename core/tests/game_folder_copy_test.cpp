// Copies of a game folder for the tests that run the game or read its data:
// what a player or a game played in the folder added there or changed (a
// collection of their own, progress files, the settings and the render
// settings) stays behind; the copy holds what the build ships.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/testing/scratch_folder.h"
#include "core/testing/staged_core.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(GameFolderCopy, TakesWhatTheBuildShipsAndLeavesWhatAPlayerAddedOrChangedBehind)
{
    const fs::path shipped(ShippedFolder());
    const auto collections = FilesOf((shipped / "Data" / "Collections").string());
    ASSERT_TRUE(collections.count("1-easy.col")) << "the build ships the easy collection";
    const std::vector<uint8_t> settings = ReadBytes(shipped / "Data" / "config.txt");
    const std::vector<uint8_t> renderSettings = ReadBytes(shipped / "Drawcore.cfg");
    ASSERT_FALSE(settings.empty());
    ASSERT_FALSE(renderSettings.empty());

    // A game folder as a player leaves it: a collection of their own built
    // beside the shipped ones, a shipped one built anew, progress, music,
    // settings and render settings of their own, and the log of a start.
    const CScratchFolder played("kv_played_game");
    played.WriteText("tovrick3d", "program");
    played.WriteText("Data/config.txt", "<config><screen><width value=\"1024\" /></screen></config>");
    played.WriteText("Drawcore.cfg", "<drawcore><usevsync value=\"1\"/></drawcore>");
    played.Write("Data/Collections/1-easy.col", {1, 2, 3});
    played.Write("Data/Collections/1-easy.coi", {3, 0, 0, 0});
    played.Write("Data/Collections/my.col", {4, 5, 6});
    played.WriteText("Data/Gui/MM.xml", "menu");
    played.WriteText("Data/Music/piece.ogg", "music");
    played.WriteText("tovrick3d.log", "A line of an earlier start.\n");

    const struct {
        const char* name;
        std::initializer_list<const char*> pieces;
        bool program, screens, renderSettings;
    } cases[] = {
        {"whole folder", {}, true, true, true},
        {"settings and collections", {"Data/config.txt", "Data/Collections"}, false, false, false},
        {"data and render settings", {"Data", "Drawcore.cfg"}, false, true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const CScratchFolder copy("kv_game_copy");
        CopyGameFolder(played.Path(), copy.Path(), test.pieces);
        EXPECT_EQ(FilesOf(copy.At("Data/Collections")), collections);
        EXPECT_EQ(copy.Read("Data/config.txt"), settings);
        EXPECT_EQ(fs::exists(copy.At("Drawcore.cfg")), test.renderSettings);
        if (test.renderSettings) {
            EXPECT_EQ(copy.Read("Drawcore.cfg"), renderSettings);
        }
        EXPECT_EQ(fs::exists(copy.At("tovrick3d")), test.program);
        EXPECT_EQ(fs::exists(copy.At("Data/Gui/MM.xml")), test.screens);
        EXPECT_FALSE(fs::exists(copy.At("Data/Music/piece.ogg")));
        EXPECT_FALSE(fs::exists(copy.At("tovrick3d.log")));
    }
}

// A whole copy of the staged game folder holds everything the build staged
// there. The build lists its pieces where each is staged; a piece staged
// where nothing lists it would be missing from every test's copy, and this
// names it. Only the log of a start is no build's.
TEST(GameFolderCopy, AWholeCopyOfTheStagedFolderHoldsEverythingTheBuildStagedThere)
{
    const CScratchFolder copy("kv_game_copy");
    CopyStagedGame(copy.Path());
    size_t pieces = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(GameFolder())) {
        const std::string name = entry.path().filename().string();
        if (name == "tovrick3d.log")
            continue;
        ++pieces;
        EXPECT_TRUE(fs::exists(copy.At(name))) << name << " is staged but not in the build's list of pieces";
    }
    EXPECT_GT(pieces, 0u) << GameFolder();
}

} // namespace
} // namespace kv::test
