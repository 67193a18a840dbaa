#include "core/testing/staged_core.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kv::test {

const char* GameFolder()
{
    return KV_GAME_DIR;
}

const char* ShippedFolder()
{
    return KV_SHIPPED_DIR;
}

namespace {

namespace fs = std::filesystem;

// What the build stages into a game folder: the program, the modules, the
// data tree and the render settings. Anything else there, as the log of a
// start, is no build's.
const char* const BUILT_PIECES[] = {"tovrick3d", "Plugins", "Data", "Drawcore.cfg"};
// The folders of the game folder a player adds files to: the level
// collections (with the progress files beside them) and the music the
// shipped settings name.
const char* const PLAYERS_FOLDERS[] = {"Data/Collections", "Data/Music"};

// Whether a file below the game folder falls in one of the pieces (none:
// the whole folder).
bool Taken(const fs::path& file, std::initializer_list<const char*> pieces)
{
    if (pieces.size() == 0)
        return true;
    for (const char* piece : pieces) {
        const fs::path root(piece);
        if (std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first == root.end())
            return true;
    }
    return false;
}

} // namespace

void CopyGameFolder(const std::string& game, const std::string& home, std::initializer_list<const char*> pieces)
{
    const fs::path from(game), to(home), shipped(ShippedFolder());
    fs::create_directories(to);
    if (pieces.size() == 0) {
        for (const char* piece : BUILT_PIECES) {
            if (fs::exists(from / piece))
                fs::copy(from / piece, to / piece, fs::copy_options::recursive);
        }
    }
    for (const char* piece : pieces) {
        fs::create_directories((to / piece).parent_path());
        fs::copy(from / piece, to / piece, fs::copy_options::recursive);
    }
    // The folders players add to hold what the build ships there alone.
    for (const char* folder : PLAYERS_FOLDERS) {
        std::vector<fs::path> added;
        std::error_code none;
        for (const fs::directory_entry& entry : fs::directory_iterator(to / folder, none))
            added.push_back(entry.path());
        for (const fs::path& path : added)
            fs::remove_all(path);
    }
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

ISystem* CStagedCore::Start(const char* path)
{
    const std::string staged = std::string(GameFolder()) + "/Plugins/base.kv";
    if (!m_library.Open(path ? path : staged.c_str()))
        return nullptr;
    return m_library.CreateSystem(2);
}

} // namespace kv::test
