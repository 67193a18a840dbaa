#include "core/testing/staged_core.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace kv::test {

const char* GameFolder()
{
    return KV_GAME_DIR;
}

const char* DataTree()
{
    return KV_DATA_TREE;
}

void CopyGameFolder(const std::string& game, const std::string& home, std::initializer_list<const char*> pieces)
{
    namespace fs = std::filesystem;
    const fs::path from(game), to(home);
    fs::create_directories(to);
    if (pieces.size() == 0)
        fs::copy(from, to, fs::copy_options::recursive);
    for (const char* piece : pieces) {
        fs::create_directories((to / piece).parent_path());
        fs::copy(from / piece, to / piece, fs::copy_options::recursive);
    }
    std::error_code none;
    for (const fs::directory_entry& entry : fs::directory_iterator(to / "Data" / "Collections", none)) {
        if (entry.path().extension() == ".coi")
            fs::remove(entry.path());
    }
    if (fs::exists(to / "Data" / "config.txt"))
        fs::copy_file(fs::path(DataTree()) / "Data" / "config.txt", to / "Data" / "config.txt",
                      fs::copy_options::overwrite_existing);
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
