// The exports of input.kvx.

#include "core/plugin_module.h"
#include "plugins/input/input_system.h"

KV_PLUGIN_EXPORT SPlugInDescriptor** GetPlugInList(ISystem* system)
{
    return kv::input::Module().GetPlugInList(system);
}

KV_PLUGIN_EXPORT void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor)
{
    if (!kv::input::Module().Enter(system, descriptor))
        return nullptr;
    return static_cast<IInput*>(kv::input::CInputSystem::Create(system));
}

// The input module answers true whatever is alive; the core never asks.
KV_PLUGIN_EXPORT int32_t CanBeUnloaded()
{
    return 1;
}
