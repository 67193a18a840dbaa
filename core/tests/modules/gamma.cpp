#include "core/tests/modules/test_plugin.h"

// Brings nothing that alpha has not registered already.
namespace {

SPlugInDescriptor g_twenty = TestDescriptor("TST1", PLUGIN_KIND_INTERFACE, "gamma-twenty", 20);

} // namespace

SPlugInDescriptor* g_testDescriptors[] = {&g_twenty, nullptr};
