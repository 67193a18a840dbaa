#pragma once
// The widgets' view of the engine services object: its textures, fonts and
// text base. One lives beside each widget desktop.

#include "core/module_memory.h"
#include "kv/Ref.h"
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

    // The program owns this object and deletes it after the desktop; the
    // widgets' references only count. It is not on the counting base
    // (CCounted) because that would destroy it at the last widget's release
    // while the program still holds it.
    int32_t AddRef() override { return m_refCount.Add(); }
    int32_t Release() override { return m_refCount.Drop(); }
    IImage* GetTexture(const char* fileName) override;
    CFont* GetFont(const char* face, int32_t size, uint32_t flags) override;
    CFontScope* OpenFontScope() override;
    const char* GetText(const char* textId) override;

private:
    CBorrowed<CEngineServices> m_services; // the program keeps it longer
    CPlainCount m_refCount;
};

} // namespace kv::game
