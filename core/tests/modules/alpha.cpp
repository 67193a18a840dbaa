#include "core/tests/modules/test_plugin.h"

namespace {

SPlugInDescriptor g_one = {kv::FourCC("TST1"), kv::FourCC("tst "), PLUGIN_KIND_INTERFACE, PLUGIN_API_VERSION,
                           "KV", "alpha-one", "first version", "", 1};
SPlugInDescriptor g_twenty = {kv::FourCC("TST1"), kv::FourCC("tst "), PLUGIN_KIND_INTERFACE, PLUGIN_API_VERSION,
                              "KV", "alpha-twenty", "second version", "", 20};
SPlugInDescriptor* g_list[] = {&g_one, &g_twenty, nullptr};

} // namespace

SPlugInDescriptor** TestModuleDescriptors()
{
    return g_list;
}
