#include "core/tests/modules/test_plugin.h"

// Repeats alpha's (id, version) and brings a loader of its own.
namespace {

SPlugInDescriptor g_one = TestDescriptor("TST1", PLUGIN_KIND_INTERFACE, "beta-one", 1);
SPlugInDescriptor g_loader = TestDescriptor("TST2", PLUGIN_KIND_LOADER, "beta-loader", 1);

} // namespace

SPlugInDescriptor* g_testDescriptors[] = {&g_one, &g_loader, nullptr};
