#include "core/tests/modules/test_plugin.h"

// Built without GetPlugInList; the list only serves CreatePlugIn.
namespace {

SPlugInDescriptor g_hidden = {kv::FourCC("TST3"), kv::FourCC("tst "), PLUGIN_KIND_INTERFACE, PLUGIN_API_VERSION,
                              "KV", "nolist-hidden", "never registered", "", 1};
SPlugInDescriptor* g_list[] = {&g_hidden, nullptr};

} // namespace

SPlugInDescriptor** TestModuleDescriptors()
{
    return g_list;
}
