#include "game/app/widget_resources.h"

#include "engine/services/engine_services.h"

namespace kv::game {

IImage* CWidgetResources::GetTexture(const char* fileName)
{
    return m_services ? m_services->GetTexture(fileName) : nullptr;
}

CFont* CWidgetResources::GetFont(const char* face, int32_t size, uint32_t flags)
{
    return m_services ? m_services->GetFont(face, size, flags) : nullptr;
}

CFontScope* CWidgetResources::OpenFontScope()
{
    return m_services ? m_services->OpenFontScope() : nullptr;
}

const char* CWidgetResources::GetText(const char* textId)
{
    return m_services ? m_services->GetText(textId) : nullptr;
}

} // namespace kv::game
