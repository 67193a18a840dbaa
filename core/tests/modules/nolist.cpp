#include "core/tests/modules/test_plugin.h"

// Built without GetPlugInList; the list only serves CreatePlugIn.
namespace {

SPlugInDescriptor g_hidden = TestDescriptor("TST3", PLUGIN_KIND_INTERFACE, "nolist-hidden", 1);

} // namespace

SPlugInDescriptor* g_testDescriptors[] = {&g_hidden, nullptr};
