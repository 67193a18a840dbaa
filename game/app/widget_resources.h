#pragma once
// The widgets' view of the engine services object: its textures, fonts and
// text base. One lives beside each widget desktop.

#include "core/module_memory.h"
#include "kv/RefCounted.h"
#include "game/widgets/widget_resources.h"

namespace kv {
class CEngineServices;
}

namespace kv::game {

class CWidgetResources final : public IWidgetResources, public CAllocated {
public:
    explicit CWidgetResources(CEngineServices* services) : m_services(services) {}
    ~CWidgetResources() override = default;

    // The program owns this object; the widgets' references only count.
    int32_t AddRef() override { return m_refCount.Add(); }
    int32_t Release() override { return m_refCount.Drop(); }
    IImage* GetTexture(const char* fileName) override;
    CFont* GetFont(const char* face, int32_t size, uint32_t flags) override;
    const char* GetText(const char* textId) override;

private:
    CEngineServices* m_services;
    CPlainCount m_refCount;
};

} // namespace kv::game
