// A core library whose CreateSystem makes no system object.
#include "kv/ISystem.h"

extern "C" __attribute__((visibility("default"))) ISystem* CreateSystem(int32_t)
{
    return nullptr;
}
