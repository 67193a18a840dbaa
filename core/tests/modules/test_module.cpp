// Exports shared by the test modules; each module adds its descriptor list.

#include "core/plugin_module.h"
#include "core/tests/modules/test_plugin.h"

namespace {

int32_t g_liveObjects = 0;
int32_t g_nextSerial = 1;

class CTestPlugIn final : public ITestPlugIn, public kv::CAllocated {
public:
    explicit CTestPlugIn(const SPlugInDescriptor* descriptor) : m_descriptor(descriptor), m_serial(g_nextSerial++)
    {
        ++g_liveObjects;
    }
    int32_t AddRef() override { return ++m_refCount; }
    int32_t Release() override
    {
        const int32_t count = --m_refCount;
        if (count == 0)
            delete this;
        return count;
    }
    void* QueryInterface(uint32_t code) override { return code == 0 ? this : nullptr; }
    const SPlugInDescriptor* GetDescriptor() override { return m_descriptor; }
    int32_t GetSerial() override { return m_serial; }

private:
    ~CTestPlugIn() override { --g_liveObjects; }

    const SPlugInDescriptor* m_descriptor;
    int32_t m_serial;
    int32_t m_refCount = 1;
};

} // namespace

#ifndef TEST_MODULE_WITHOUT_LIST
KV_PLUGIN_EXPORT SPlugInDescriptor** GetPlugInList(ISystem* system)
{
    kv::BindModuleMemory(system);
    return g_testDescriptors;
}
#endif

KV_PLUGIN_EXPORT void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor)
{
    if (!kv::BindModuleMemory(system) || !kv::IsOwnDescriptor(g_testDescriptors, descriptor))
        return nullptr;
    // The module may have stayed loaded across an engine restart.
    if (g_liveObjects == 0)
        g_nextSerial = 1;
    return static_cast<ITestPlugIn*>(new CTestPlugIn(descriptor));
}

KV_PLUGIN_EXPORT int32_t CanBeUnloaded()
{
    return g_liveObjects == 0;
}
