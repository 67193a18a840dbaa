// Exports shared by the test modules; each module adds its descriptor list.

#include "core/plugin_module.h"
#include "core/tests/modules/test_plugin.h"
#include "kv/RefCounted.h"

namespace {

int32_t g_nextSerial = 1;

// The module may have stayed loaded across an engine restart.
void ResetSerials()
{
    g_nextSerial = 1;
}

kv::CPlugInModule g_module(g_testDescriptors, ResetSerials);

class CTestPlugIn final : public kv::CCounted<ITestPlugIn>, public kv::CAllocated {
public:
    explicit CTestPlugIn(const SPlugInDescriptor* descriptor) : m_descriptor(descriptor), m_serial(g_nextSerial++)
    {
        g_module.Acquire();
    }
    void* QueryInterface(uint32_t code) override { return code == 0 ? this : nullptr; }
    const SPlugInDescriptor* GetDescriptor() override { return m_descriptor; }
    int32_t GetSerial() override { return m_serial; }

private:
    ~CTestPlugIn() override { g_module.Drop(); }

    const SPlugInDescriptor* m_descriptor;
    int32_t m_serial;
};

void* CreateTestPlugIn(ISystem*, const SPlugInDescriptor* descriptor)
{
    return static_cast<ITestPlugIn*>(new CTestPlugIn(descriptor));
}

} // namespace

#ifndef TEST_MODULE_WITHOUT_LIST
KV_PLUGIN_MODULE_EXPORTS(g_module, CreateTestPlugIn)
#else
KV_PLUGIN_EXPORT void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor)
{
    return g_module.CreatePlugIn(system, descriptor, CreateTestPlugIn);
}

KV_PLUGIN_EXPORT int32_t CanBeUnloaded()
{
    return g_module.CanBeUnloaded();
}
#endif
