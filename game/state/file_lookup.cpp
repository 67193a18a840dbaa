/*
 * Tries the name as given, then under the root folders until one holds it, the callback reporting
 * through a record on the caller's stack.
 */
#include "game/state/file_lookup.h"

#include <string>

#include "kv/IFileSystem.h"
#include "platform/files/files.h"

namespace kv::game {
namespace {

bool IsFile(const std::string& path)
{
    return files::Exists(path.c_str()) && !files::IsFolder(path.c_str());
}

struct SLookup {
    const char* name;
    bool anyRoot = false;
    bool found = false;
};

bool LookInRoot(const char* root, uint32_t, void* user)
{
    SLookup& lookup = *static_cast<SLookup*>(user);
    lookup.anyRoot = true;
    lookup.found = IsFile(std::string(root) + "/" + lookup.name);
    // A hit must end the walk: the next root would overwrite found.
    return !lookup.found;
}

} // namespace

bool FileIsThere(IFileSystem* fileSystem, const char* name)
{
    if (!fileSystem || !name)
        return false;
    if (IsFile(name))
        return true;
    SLookup lookup{name};
    fileSystem->EnumRootFolders(&LookInRoot, &lookup);
    // Two roots without the file give false; no root visited gives true.
    return lookup.found || !lookup.anyRoot;
}

} // namespace kv::game
