// Copies of a game folder for the tests that run the game or read its data:
// what a game played in the folder left there (its progress files and the
// settings its options wrote) stays behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/testing/scratch_folder.h"
#include "core/testing/staged_core.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

TEST(GameFolderCopy, TakesTheAuthoredSettingsAndLeavesAPlayersProgressBehind)
{
    const CScratchFolder played("kv_played_game");
    played.WriteText("tovrick3d", "program");
    played.WriteText("Data/config.txt", "<config><screen><width value=\"1024\" /></screen></config>");
    played.Write("Data/Collections/1-easy.col", {1, 2, 3});
    played.Write("Data/Collections/1-easy.coi", {3, 0, 0, 0});
    played.WriteText("Data/Gui/MM.xml", "menu");
    std::ifstream file(std::string(DataTree()) + "/Data/config.txt", std::ios::binary);
    const std::vector<uint8_t> authored{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(authored.empty());

    const struct {
        const char* name;
        std::function<void(const std::string&)> copy;
        bool whole;
    } cases[] = {
        {"whole folder", [&](const std::string& home) { CopyGameFolder(played.Path(), home); }, true},
        {"settings and collections",
         [&](const std::string& home) { CopyGameFolder(played.Path(), home, {"Data/config.txt", "Data/Collections"}); },
         false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const CScratchFolder copy("kv_game_copy");
        test.copy(copy.Path());
        EXPECT_EQ(copy.Read("Data/Collections/1-easy.col"), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_FALSE(fs::exists(copy.At("Data/Collections/1-easy.coi")));
        EXPECT_EQ(copy.Read("Data/config.txt"), authored);
        EXPECT_EQ(fs::exists(copy.At("tovrick3d")), test.whole);
        EXPECT_EQ(fs::exists(copy.At("Data/Gui/MM.xml")), test.whole);
    }
}

} // namespace
} // namespace kv::test
