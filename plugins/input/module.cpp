#include "core/plugin_module.h"
#include "kv/ISystem.h"
#include "kv/PlugIn.h"
#include "kv/Types.h"
#include "plugins/input/input_system.h"

namespace {

SPlugInDescriptor s_descriptor = {
    kv::FourCC("IINP"), kv::FourCC("j3d "), PLUGIN_KIND_INTERFACE, PLUGIN_API_VERSION,
    "KV engine team", "input", "Input Module", "Input handling", 1,
};

SPlugInDescriptor* s_list[] = {&s_descriptor, nullptr};

} // namespace

KV_PLUGIN_EXPORT SPlugInDescriptor** GetPlugInList(ISystem*)
{
    return s_list;
}

KV_PLUGIN_EXPORT void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor)
{
    if (!system || !kv::IsOwnDescriptor(s_list, descriptor))
        return nullptr;
    return static_cast<IInput*>(kv::input::CInputSystem::Create(system));
}

KV_PLUGIN_EXPORT int32_t CanBeUnloaded()
{
    return 1;
}
