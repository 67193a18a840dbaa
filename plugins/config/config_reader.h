#pragma once
#include "core/module_memory.h"
#include "kv/IConfig.h"
#include "kv/PlugIn.h"
#include "kv/RefCounted.h"

namespace kv::config {

// The reader object handed out for "ICFG" version 3.
class CConfigReader final : public CCounted<IConfig>, public CAllocated {
public:
    CConfigReader();
    void* QueryInterface(uint32_t code) override;
    IConfigNode* Parse(IStream* stream) override;
    IConfigNode* CreateDocument() override;

private:
    ~CConfigReader() override;
};

// Routes pugixml's allocations through the module's IMemory.
void RouteAllocations();

// CreatePlugIn of the module once Module().Enter has accepted the request:
// a new reader for every request.
void* CreateReader(ISystem* system, const SPlugInDescriptor* descriptor);

} // namespace kv::config
