#include "engine/services/font_scope.h"

#include "engine/draw2d/font.h"
#include "engine/services/engine_services.h"

namespace kv {

CFontScope::CFontScope(CEngineServices* services) : m_services(CRef<CEngineServices>::Share(services)) {}

CFontScope::~CFontScope()
{
    for (const auto& [font, held] : m_held)
        m_services->GiveBackFont(held.identity, font, m_passed || m_refused);
}

CFont* CFontScope::GetFont(const char* face, int32_t size, uint32_t flags)
{
    if (!face || m_passed)
        return nullptr;
    SCachedFont* entry = m_services->FindFont(face, size, flags);
    if (!entry)
        return nullptr;
    CFont* font = entry->font.Get();
    // Every widget of a file asks for its font: one already held costs a
    // lookup, not a copy of its identity.
    if (!m_held.contains(font)) {
        m_held.emplace(font, SHeldFont{CRef<CFont>::Share(font), entry->identity});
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
