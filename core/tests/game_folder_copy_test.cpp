// Copies of a game folder for the tests that run the game or read its data:
// what a player or a game played in the folder added there or changed (a
// collection of their own, progress files, the settings and the render
// settings) stays behind; the copy holds what the build ships.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iostream>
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

// The files the build graph writes below a folder, as Ninja's manifest of
// the build names them (relative to the build folder, or absolute), each
// relative to that folder; none without the manifest. Outputs are the words
// of a "build" line before its unescaped colon, implicit ones after "|".
std::vector<std::string> BuildOutputsIn(const std::string& manifest, const std::string& folder)
{
    std::vector<std::string> outputs;
    std::ifstream file(manifest);
    const fs::path build = fs::path(manifest).parent_path(), root = fs::weakly_canonical(folder);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("build ", 0) != 0)
            continue;
        std::vector<std::string> words(1);
        for (size_t i = 6; i < line.size() && line[i] != ':'; ++i) {
            if (line[i] == '$' && i + 1 < line.size()) {
                words.back() += line[++i];
            } else if (line[i] == ' ') {
                words.emplace_back();
            } else {
                words.back() += line[i];
            }
        }
        for (const std::string& word : words) {
            if (word.empty() || word == "|")
                continue;
            const fs::path path = fs::weakly_canonical(fs::path(word).is_absolute() ? fs::path(word) : build / word);
            const fs::path inside = path.lexically_relative(root);
            if (!inside.empty() && *inside.begin() != "..")
                outputs.push_back(inside.string());
        }
    }
    return outputs;
}

// Whether a path below the game folder falls in a piece the build lists.
bool Listed(const fs::path& path)
{
    for (const std::string& piece : StagedPieces()) {
        const fs::path root(piece);
        if (std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end())
            return true;
    }
    return false;
}

// A whole copy of the staged game folder holds everything the build staged
// there. The build lists its pieces where each is staged; a piece staged
// where nothing lists it would be missing from every test's copy, and this
// names it: every file the build graph writes into the game folder is in a
// listed piece, and every file of a listed piece is in the copy. What a
// player put in the folder (a kept log, a core file) is in neither the
// graph nor the list, and is left alone.
TEST(GameFolderCopy, AWholeCopyOfTheStagedFolderHoldsEverythingTheBuildStagedThere)
{
    const CScratchFolder copy("kv_game_copy");
    CopyStagedGame(copy.Path());
    const std::vector<std::string> outputs = BuildOutputsIn(KV_BUILD_MANIFEST, GameFolder());
    if (std::string(KV_BUILD_MANIFEST).empty()) {
        std::cout << "No Ninja manifest: the build graph's outputs are not compared with the list\n";
    } else {
        EXPECT_FALSE(outputs.empty()) << "the build graph writes nothing into " << GameFolder();
    }
    for (const std::string& output : outputs) {
        EXPECT_TRUE(Listed(output)) << output << " is staged but not in the build's list of pieces";
        EXPECT_TRUE(fs::exists(copy.At(output))) << output << " is staged but not in the copy";
    }
    size_t pieces = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(GameFolder())) {
        const fs::path file = entry.path().lexically_relative(GameFolder());
        if (entry.is_directory() || !Listed(file))
            continue;
        ++pieces;
        EXPECT_TRUE(fs::exists(copy.At(file.string()))) << file << " is listed but not in the copy";
    }
    EXPECT_GT(pieces, 0u) << GameFolder();
}

} // namespace
} // namespace kv::test
