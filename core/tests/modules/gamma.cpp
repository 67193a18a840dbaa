#include "core/tests/modules/test_plugin.h"

// Brings nothing that alpha has not registered already.
namespace {

SPlugInDescriptor g_twenty = {kv::FourCC("TST1"), kv::FourCC("tst "), PLUGIN_KIND_INTERFACE, PLUGIN_API_VERSION,
                              "KV", "gamma-twenty", "repeats alpha", "", 20};
SPlugInDescriptor* g_list[] = {&g_twenty, nullptr};

} // namespace

SPlugInDescriptor** TestModuleDescriptors()
{
    return g_list;
}
