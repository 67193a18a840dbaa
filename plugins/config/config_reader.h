#pragma once
#include "core/module_memory.h"
#include "kv/IConfig.h"
#include "kv/PlugIn.h"

namespace kv::config {

// The reader object handed out for "ICFG" version 3.
class CConfigReader final : public IConfig, public CAllocated {
public:
    CConfigReader();
    int32_t AddRef() override;
    int32_t Release() override;
    void* QueryInterface(uint32_t code) override;
    IConfigNode* Parse(IStream* stream) override;
    IConfigNode* CreateDocument() override;

private:
    ~CConfigReader() override;
    int32_t m_refCount = 1;
};

// Routes pugixml's allocations through the module's IMemory.
void RouteAllocations();

// CreatePlugIn of the module once Module().Enter has accepted the request:
// a new reader for every request.
void* CreateReader(ISystem* system, const SPlugInDescriptor* descriptor);

} // namespace kv::config
