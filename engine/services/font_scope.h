#pragma once
// The fonts of one screen-file load, asked of the engine services' font
// cache: each font it hands out counts once against MAX_FILE_FONT_BYTES of
// texture, whether it is built for the file or was cached before, so that a
// file fits or not whatever was loaded before it. While the scope lives (the
// screen keeps it while shown) the cache keeps its fonts' textures; once it
// is gone they are the cache's to empty when other fonts need the room
// (CEngineServices::GetFont), so that a start through many screens holds
// the fonts of the screen shown and at most one budget of others. The fonts
// of a refused file (past the budget, or refused for another reason:
// Refuse) leave the cache with the scope.

#include <cstdint>
#include <unordered_map>

#include "core/module_memory.h"
#include "kv/Ref.h"
#include "kv/RefCounted.h"
#include "platform/font/font.h"

namespace kv {

class CEngineServices;
class CFont;

class CFontScope final : public CCounted<ICounted<int32_t>>, public CAllocated {
public:
    explicit CFontScope(CEngineServices* services);
    CFontScope(const CFontScope&) = delete;
    CFontScope& operator=(const CFontScope&) = delete;

    // The font of the request, with a reference for the caller, shared as
    // CEngineServices::GetFont shares it. Null when no face can be had, and
    // for every request once the scope's fonts pass the budget.
    CFont* GetFont(const char* face, int32_t size, uint32_t flags);
    bool PassedBudget() const { return m_passed; }
    // The file the fonts were asked for is refused.
    void Refuse() { m_refused = true; }

private:
    ~CFontScope() override;

    struct SHeldFont {
        CRef<CFont> font;
        font::SFaceIdentity identity; // where the cache keeps it
    };

    CRef<CEngineServices> m_services;
    std::unordered_map<const CFont*, SHeldFont> m_held;
    uint64_t m_bytes = 0;
    bool m_passed = false;
    bool m_refused = false;
};

} // namespace kv
