#pragma once
// The staged core library of the build's game folder, loaded by path as the
// game loads it, and the system object it creates. Nothing of the core is
// linked into the test. And copies of the staged game folder.

#include <initializer_list>
#include <string>

#include "core/core_loader.h"

struct ISystem;

namespace kv::test {

// The game folder the build stages: the program, Plugins/ and Data/.
const char* GameFolder();
// The authored data tree the build stages into the game folder (data/ of the
// source): the files a player's game rewrites there, Data/config.txt, as
// they were authored.
const char* DataTree();

// Copies pieces of a game folder (files or folders below it, as "Data" or
// "Data/Collections"; none: all of it) into the folder home as a first start
// finds them: with Data/config.txt from the data tree and no progress files
// (".coi") beside the collections, whatever a game played in that folder
// left there.
void CopyGameFolder(const std::string& game, const std::string& home, std::initializer_list<const char*> pieces = {});
// The same from the staged game folder.
void CopyStagedGame(const std::string& home, std::initializer_list<const char*> pieces = {});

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
