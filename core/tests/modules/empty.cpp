#include "core/tests/modules/test_plugin.h"

namespace {

SPlugInDescriptor* g_list[] = {nullptr};

} // namespace

SPlugInDescriptor** TestModuleDescriptors()
{
    return g_list;
}
