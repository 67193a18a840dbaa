#include <dlfcn.h>

#include "platform/files/files.h"

namespace kv::files {
namespace {

// dlopen searches the library path for a name without '/'; a module is
// always meant as a file.
std::string AsFilePath(const char* path)
{
    std::string resolved = ResolveCase(path);
    return resolved.find('/') == std::string::npos ? "./" + resolved : resolved;
}

} // namespace

LibraryHandle LoadLibrary(const char* path)
{
    if (!path || !*path)
        return nullptr;
    return dlopen(AsFilePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetLibraryProc(LibraryHandle library, const char* name)
{
    return library && name ? dlsym(library, name) : nullptr;
}

void FreeLibrary(LibraryHandle library)
{
    if (library)
        dlclose(library);
}

bool IsLibraryLoaded(const char* path)
{
    if (!path || !*path)
        return false;
    void* library = dlopen(AsFilePath(path).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library)
        return false;
    dlclose(library);
    return true;
}

} // namespace kv::files
