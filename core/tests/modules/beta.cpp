#include "core/tests/modules/test_plugin.h"

// Repeats alpha's (id, version) and brings a loader of its own.
namespace {

SPlugInDescriptor g_one = {kv::FourCC("TST1"), kv::FourCC("tst "), PLUGIN_KIND_INTERFACE, PLUGIN_API_VERSION,
                           "KV", "beta-one", "repeats alpha", "", 1};
SPlugInDescriptor g_loader = {kv::FourCC("TST2"), kv::FourCC("d2d "), PLUGIN_KIND_LOADER, PLUGIN_API_VERSION,
                              "KV", "beta-loader", "a loader", "", 1};
SPlugInDescriptor* g_list[] = {&g_one, &g_loader, nullptr};

} // namespace

SPlugInDescriptor** TestModuleDescriptors()
{
    return g_list;
}
