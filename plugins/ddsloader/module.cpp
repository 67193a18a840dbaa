// The exports of surfload.kvx.

#include "plugins/ddsloader/dds_loader.h"

using kv::dds::CDdsLoader;

KV_PLUGIN_EXPORT SPlugInDescriptor** GetPlugInList(ISystem*)
{
    return kv::dds::g_plugInList;
}

// A new loader object for every request.
KV_PLUGIN_EXPORT void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor)
{
    return CDdsLoader::CreatePlugIn(system, descriptor, kv::dds::g_plugInList);
}

KV_PLUGIN_EXPORT int32_t CanBeUnloaded()
{
    return CDdsLoader::LiveObjects() == 0;
}
