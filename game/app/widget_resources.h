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

class CWidgetResources final : public CCounted<IWidgetResources>, public CAllocated {
public:
    explicit CWidgetResources(CEngineServices* services) : m_services(services) {}

    IImage* GetTexture(const char* fileName) override;
    CFont* GetFont(const char* face, int32_t size, uint32_t flags) override;
    IWidgetFontScope* OpenFontScope() override;
    const char* GetText(const char* textId) override;

private:
    // The program's reference and the desktop's: the last one released ends
    // it.
    ~CWidgetResources() override = default;

    CBorrowed<CEngineServices> m_services; // the program keeps it longer
};

} // namespace kv::game
