#include "game/app/widget_resources.h"

#include "engine/services/engine_services.h"
#include "engine/services/font_scope.h"
#include "kv/Ref.h"
#include "kv/RefCounted.h"

namespace kv::game {

namespace {

// The engine's font scope as the widgets see it.
class CWidgetFontScope final : public CCounted<IWidgetFontScope>, public CAllocated {
public:
    explicit CWidgetFontScope(CRef<CFontScope> scope) : m_scope(std::move(scope)) {}

    CFont* GetFont(const char* face, int32_t size, uint32_t flags) override
    {
        return m_scope->GetFont(face, size, flags);
    }
    bool PassedBudget() override { return m_scope->PassedBudget(); }
    void Refuse() override { m_scope->Refuse(); }

private:
    ~CWidgetFontScope() override = default;

    CRef<CFontScope> m_scope;
};

} // namespace

IImage* CWidgetResources::GetTexture(const char* fileName)
{
    return m_services ? m_services->GetTexture(fileName) : nullptr;
}

CFont* CWidgetResources::GetFont(const char* face, int32_t size, uint32_t flags)
{
    return m_services ? m_services->GetFont(face, size, flags) : nullptr;
}

IWidgetFontScope* CWidgetResources::OpenFontScope()
{
    CRef<CFontScope> scope(m_services ? m_services->OpenFontScope() : nullptr);
    return scope ? new CWidgetFontScope(std::move(scope)) : nullptr;
}

const char* CWidgetResources::GetText(const char* textId)
{
    return m_services ? m_services->GetText(textId) : nullptr;
}

} // namespace kv::game
