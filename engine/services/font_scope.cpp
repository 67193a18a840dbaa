#include "engine/services/font_scope.h"

#include "engine/draw2d/font.h"
#include "engine/services/engine_services.h"

namespace kv {

CFontScope::CFontScope(CEngineServices* services) : m_services(CRef<CEngineServices>::Share(services)) {}

CFontScope::~CFontScope()
{
    for (const auto& [font, held] : m_held)
        m_services->GiveBackFont(held.identity, font, m_passed);
}

CFont* CFontScope::GetFont(const char* face, int32_t size, uint32_t flags)
{
    if (!face || m_passed)
        return nullptr;
    SCachedFont* entry = m_services->FindFont(face, size, flags);
    if (!entry)
        return nullptr;
    CFont* font = entry->font.Get();
    if (m_held.try_emplace(font, SHeldFont{CRef<CFont>::Share(font), entry->identity}).second) {
        ++entry->scopes;
        m_bytes += font->GetLevelBytes(0);
        // The font that passes the budget is held all the same, so that it
        // leaves the cache with the refused file's fonts.
        m_passed = m_bytes > MAX_FILE_FONT_BYTES;
    }
    if (m_passed)
        return nullptr;
    font->AddRef();
    return font;
}

} // namespace kv
