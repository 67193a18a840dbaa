#include "core/tests/modules/test_plugin.h"

namespace {

SPlugInDescriptor g_one = TestDescriptor("TST1", PLUGIN_KIND_INTERFACE, "alpha-one", 1);
SPlugInDescriptor g_twenty = TestDescriptor("TST1", PLUGIN_KIND_INTERFACE, "alpha-twenty", 20);

} // namespace

SPlugInDescriptor* g_testDescriptors[] = {&g_one, &g_twenty, nullptr};
