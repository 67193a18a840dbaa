// The exports of pngload.kvx.

#include "plugins/pngloader/png_loader.h"

using kv::png::CPngLoader;

KV_PLUGIN_EXPORT SPlugInDescriptor** GetPlugInList(ISystem*)
{
    return kv::png::g_plugInList;
}

// A new loader object for every request.
KV_PLUGIN_EXPORT void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor)
{
    return CPngLoader::CreatePlugIn(system, descriptor, kv::png::g_plugInList);
}

KV_PLUGIN_EXPORT int32_t CanBeUnloaded()
{
    return CPngLoader::LiveObjects() == 0;
}
