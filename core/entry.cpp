#include "core/system.h"

extern "C" __attribute__((visibility("default"))) ISystem* CreateSystem(int32_t version)
{
    return kv::core::CSystem::Create(version);
}
