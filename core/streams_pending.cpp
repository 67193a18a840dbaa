#include "core/streams_seam.h"

// Streams, the file system and the plug-in manager are not built yet; the
// system object runs without them.
namespace kv::core {

IStream* NewMemoryStream(IMemory*, uint32_t, int32_t, const char*)
{
    return nullptr;
}

IPlugInManager* NewPlugInManager(ISystem*)
{
    return nullptr;
}

IFileSystem* NewFileSystem(ISystem*)
{
    return nullptr;
}

} // namespace kv::core
