/*
 * Copies a built game folder for tests, compares the files players may change with the shipped
 * ones, and starts the core library staged in the game folder. A copy is made in three steps whose
 * order matters: the staged pieces, then the emptying of the players' folders, then the shipped
 * files on top. The checks come in two forms, through a running file system and straight from a
 * folder on disk, and both end in the same comparison of collection names and render settings.
 */
#include "core/testing/staged_core.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "kv/IFileSystem.h"
#include "kv/IStream.h"

namespace kv::test {

const char* GameFolder()
{
    // The fixture-folder test runs the tests on a copy of the game folder
    // holding files a player added and changed.
    const char* planted = getenv("KV_TEST_GAME_FOLDER");
    // A variable that is set but empty counts as not set.
    return planted && *planted ? planted : KV_GAME_DIR;
}

const char* ShippedFolder()
{
    return KV_SHIPPED_DIR;
}

namespace {

namespace fs = std::filesystem;

// What the build stages into a game folder, as the build lists it beside
// the game folder ("piece <path>" and "players <path>" lines): the files
// and folders it stages (anything else there, as the log of a start, is no
// build's) and the folders a player adds files to.
struct SGamePieces {
    std::vector<std::string> built, playersFolders;
};

const SGamePieces& GamePieces()
{
    // The list is read once per process, on the first call. If that throws, the static stays unset
    // and the next call reads the file again.
    static const SGamePieces pieces = [] {
        SGamePieces listed;
        std::ifstream file(KV_GAME_PIECES_FILE);
        std::string line;
        while (std::getline(file, line)) {
            const size_t space = line.find(' ');
            // Only the first space splits the line, so a path may hold spaces: "piece
            // Plugins/base.kv" gives "piece" and "Plugins/base.kv".
            const std::string kind = line.substr(0, space), path = line.substr(space + 1);
            // Without a space, space + 1 wraps to 0 and path is the whole line, so testing for an
            // empty path alone would not reject it.
            if (space == std::string::npos || path.empty())
                continue;
            if (kind == "piece")
                listed.built.push_back(path);
            else if (kind == "players")
                listed.playersFolders.push_back(path);
        }
        // A missing or empty list would otherwise pass for a game folder with nothing in it, and
        // copies would lack the staged files.
        if (listed.built.empty())
            throw std::runtime_error("the build lists no pieces of the game folder in " KV_GAME_PIECES_FILE);
        return listed;
    }();
    return pieces;
}

// Whether a file below the game folder falls in one of the pieces (none:
// the whole folder).
bool Taken(const fs::path& file, std::initializer_list<const char*> pieces)
{
    if (pieces.size() == 0)
        return true;
    for (const char* piece : pieces) {
        const fs::path root(piece);
        // Compares whole path components: "Data" takes "Data/Collections/a" but not "Database/a".
        // A piece with more components than the file does not match.
        if (std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first == root.end())
            return true;
    }
    return false;
}

} // namespace

const std::vector<std::string>& StagedPieces()
{
    return GamePieces().built;
}

void CopyGameFolder(const std::string& game, const std::string& home, std::initializer_list<const char*> pieces)
{
    const fs::path from(game), to(home), shipped(ShippedFolder());
    fs::create_directories(to);
    if (pieces.size() == 0) {
        for (const std::string& piece : GamePieces().built) {
            // A listed piece the folder lacks is passed over here, while a piece the caller names
            // below must exist or the copy throws. Neither copy overwrites, so home must not
            // already hold these files.
            if (fs::exists(from / piece)) {
                fs::create_directories((to / piece).parent_path());
                fs::copy(from / piece, to / piece, fs::copy_options::recursive);
            }
        }
    }
    for (const char* piece : pieces) {
        fs::create_directories((to / piece).parent_path());
        fs::copy(from / piece, to / piece, fs::copy_options::recursive);
    }
    // The folders players add to hold what the build ships there alone.
    for (const std::string& folder : GamePieces().playersFolders) {
        // The paths are gathered before anything is removed, because a directory iterator need not
        // cope with entries vanishing while it runs.
        std::vector<fs::path> added;
        std::error_code none;
        // The error code turns a folder that was not copied into an empty listing instead of an
        // exception.
        for (const fs::directory_entry& entry : fs::directory_iterator(to / folder, none))
            added.push_back(entry.path());
        for (const fs::path& path : added)
            fs::remove_all(path);
    }
    // Comes after the emptying, which would delete the shipped files again, and overwrites, so a
    // file the player changed goes back to its shipped content.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(shipped)) {
        const fs::path file = entry.path().lexically_relative(shipped);
        if (entry.is_regular_file() && Taken(file, pieces)) {
            fs::create_directories((to / file).parent_path());
            fs::copy_file(entry.path(), to / file, fs::copy_options::overwrite_existing);
        }
    }
}

void CopyStagedGame(const std::string& home, std::initializer_list<const char*> pieces)
{
    CopyGameFolder(GameFolder(), home, pieces);
}

namespace {

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void ExpectShippedCollectionsAndRenderSettings(std::vector<std::string> collections, const std::string& renderSettings)
{
    const fs::path shipped(ShippedFolder());
    std::vector<std::string> shippedCollections;
    for (const auto& file : FilesOf((shipped / "Data" / "Collections").string()))
        shippedCollections.push_back(file.first);
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(shippedCollections.empty()) << "the build ships collections";
    // shippedCollections comes out of a map and is already in order; the game may list its own in
    // another.
    std::sort(collections.begin(), collections.end());
    EXPECT_EQ(collections, shippedCollections) << "the collections the game lists";
    EXPECT_EQ(renderSettings, ReadText(shipped / "Drawcore.cfg")) << "the render settings the game reads";
}

} // namespace

std::map<std::string, std::string> FilesOf(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code none;
    // A folder that cannot be opened gives an empty map, and files in subfolders are left out.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, none)) {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = ReadText(entry.path());
        // Size and digest keep a failed comparison to a short line per file. std::hash need only
        // agree within one run, so these texts must not be stored and compared later.
        files[entry.path().filename().string()] =
            std::to_string(bytes.size()) + " bytes, digest " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return files;
}

void ExpectShippedPlayersFiles(IFileSystem* fileSystem, const std::vector<std::string>& listedCollections)
{
    ASSERT_NE(fileSystem, nullptr);
    std::vector<std::string> names;
    for (const std::string& path : listedCollections)
        names.push_back(fs::path(path).filename().string());
    std::string renderSettings;
    // If the open fails the text stays empty, and the comparison with the shipped settings shows
    // it.
    if (IStream* stream = fileSystem->OpenFile("Drawcore.cfg", OPEN_READ, 0, CACHE_BYPASS)) {
        renderSettings.resize(size_t(std::max(stream->GetSize(), 0)));
        const int32_t read = stream->Read(renderSettings.data(), int32_t(renderSettings.size()));
        // Cut to the bytes really read, so a short read shows as a difference and not as trailing
        // nulls; a negative result counts as none.
        renderSettings.resize(size_t(std::max(read, 0)));
        stream->Release();
    }
    ExpectShippedCollectionsAndRenderSettings(names, renderSettings);
}

void ExpectShippedPlayersFiles(const std::string& home)
{
    SCOPED_TRACE(home);
    const fs::path folder(home);
    const auto collections = FilesOf((folder / "Data" / "Collections").string());
    // Compares contents as well; the shared check below looks at the collections' names alone.
    EXPECT_EQ(collections, FilesOf((fs::path(ShippedFolder()) / "Data" / "Collections").string()));
    std::vector<std::string> names;
    for (const auto& file : collections)
        names.push_back(file.first);
    ExpectShippedCollectionsAndRenderSettings(names, ReadText(folder / "Drawcore.cfg"));
}

ISystem* CStagedCore::Start(const char* path)
{
    const std::string staged = std::string(GameFolder()) + "/Plugins/base.kv";
    // A null path means the library staged in the game folder, which follows KV_TEST_GAME_FOLDER
    // when that is set.
    if (!m_library.Open(path ? path : staged.c_str()))
        return nullptr;
    return m_library.CreateSystem(2);
}

} // namespace kv::test
