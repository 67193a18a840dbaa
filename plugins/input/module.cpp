// The exports of input.kvx.

#include "core/plugin_module.h"
#include "plugins/input/input_system.h"

namespace {

void* CreateInputSystem(ISystem* system, const SPlugInDescriptor*)
{
    return static_cast<IInput*>(kv::input::CInputSystem::Create(system));
}

} // namespace

KV_PLUGIN_MODULE_EXPORTS(kv::input::Module(), CreateInputSystem)
