#pragma once
// The staged core library of the build's game folder, loaded by path as the
// game loads it, and the system object it creates. Nothing of the core is
// linked into the test. And copies of the staged game folder with the files
// the build ships of it.

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/core_loader.h"

struct IFileSystem;
struct ISystem;

namespace kv::test {

// The game folder the build stages: the program, Plugins/ and Data/. It is
// the player's as well: a test that reads the files a player changes or adds
// to there takes them from a copy (CopyStagedGame) or from ShippedFolder().
// KV_TEST_GAME_FOLDER names another one: the fixture-folder test runs the
// fixtures on a game folder with a collection added and the render
// settings changed, which none may take.
const char* GameFolder();
// The build's own folder of shipped files in the game folder's layout: the
// files of the game folder that a player changes or adds to, as the build
// ships them: the settings Data/config.txt, the render settings Drawcore.cfg
// and the level collections of Data/Collections/.
const char* ShippedFolder();

// The files and folders below the game folder that the build lists as the
// pieces it stages there (build/game_pieces.txt).
const std::vector<std::string>& StagedPieces();

// Copies pieces of a game folder (files or folders below it, as "Data" or
// "Data/Collections"; none: all the build stages there) into the folder
// home as a first start finds them: the files of the shipped folder that
// fall in the pieces replace the game folder's, and the folders a player
// adds to (Data/Collections, Data/Music) hold what the build ships there
// alone, whatever a player or a game played in that folder added or changed
// (collections and music of their own, progress files, settings, the log).
void CopyGameFolder(const std::string& game, const std::string& home, std::initializer_list<const char*> pieces = {});
// The same from the staged game folder.
void CopyStagedGame(const std::string& home, std::initializer_list<const char*> pieces = {});

// Every regular file of a folder by name, with its size and a digest of its
// bytes.
std::map<std::string, std::string> FilesOf(const std::string& folder);

// Expects what a test's game sees of the files a player adds to or changes
// to be what the build ships: the level collections it lists (their paths)
// and the render settings Drawcore.cfg, read through its file system as the
// render module reads them.
void ExpectShippedPlayersFiles(IFileSystem* fileSystem, const std::vector<std::string>& listedCollections);
// The same of a game folder: the files of its Data/Collections and its
// Drawcore.cfg, each with the bytes the build ships.
void ExpectShippedPlayersFiles(const std::string& home);

class CStagedCore {
public:
    CStagedCore() = default;
    ~CStagedCore() { Close(); }
    CStagedCore(const CStagedCore&) = delete;
    CStagedCore& operator=(const CStagedCore&) = delete;

    // Loads the core library at path (by default the game folder's
    // Plugins/base.kv) and creates the process's system object, version 2.
    // Null when the library does not load, lacks CreateSystem or gives no
    // system object. The caller releases the system object before Close.
    ISystem* Start(const char* path = nullptr);
    // Unloads the library.
    void Close() { m_library.Close(); }
    CCoreLibrary& Library() { return m_library; }

private:
    CCoreLibrary m_library;
};

} // namespace kv::test
