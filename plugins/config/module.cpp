// Exports of the configuration-document reader module.

#include "kv/IMemory.h"
#include "kv/ISystem.h"
#include "kv/PlugIn.h"
#include "kv/Types.h"
#include "plugins/config/config_node.h"
#include "plugins/config/config_reader.h"

namespace {

constexpr int32_t CONFIG_READER_VERSION = 3;

SPlugInDescriptor s_readerDescriptor = {
    kv::FourCC("ICFG"),
    kv::FourCC("ICFG"),
    PLUGIN_KIND_INTERFACE,
    PLUGIN_API_VERSION,
    "Tovrick 3D",
    "Configuration reader",
    "XML configuration documents",
    "pugixml",
    CONFIG_READER_VERSION,
};

SPlugInDescriptor* s_descriptors[] = {&s_readerDescriptor, nullptr};

} // namespace

KV_PLUGIN_EXPORT SPlugInDescriptor** GetPlugInList(ISystem*)
{
    return s_descriptors;
}

KV_PLUGIN_EXPORT void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor)
{
    // The manager may hand over its own copy of the descriptor.
    if (!system || !descriptor || descriptor->id != s_readerDescriptor.id ||
        descriptor->version != s_readerDescriptor.version)
        return nullptr;
    // The memory manager is never destroyed; the reference is kept for the
    // module's life.
    auto* memory = static_cast<IMemory*>(system->GetInterface(kv::FourCC("IMEM"), 1));
    if (!memory)
        return nullptr;
    kv::SetModuleMemory(memory);
    kv::config::RouteAllocations();
    return static_cast<IConfig*>(new kv::config::CConfigReader());
}

KV_PLUGIN_EXPORT int32_t CanBeUnloaded()
{
    return kv::config::LiveObjectCount() == 0 ? 1 : 0;
}
