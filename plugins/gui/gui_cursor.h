#pragma once
// A mouse cursor: a texture drawn whole at its pixel size with its hot spot
// at the mouse position.

#include <cstdint>

#include "core/module_memory.h"
#include "kv/Ref.h"

struct IImage;

namespace kv {
class CBatch2D;
}

namespace kv::gui {

class CGuiCursor : public CAllocated {
public:
    virtual ~CGuiCursor();
    // Nothing without a texture.
    virtual void Draw(CBatch2D& batch, int32_t x, int32_t y);
    // The texture already held changes nothing, the hot spot neither.
    virtual void SetImage(IImage* newTexture, int32_t hotX, int32_t hotY);

    CRef<IImage> texture;
    float hotSpotX = 0.0f;
    float hotSpotY = 0.0f;
};

// An entry of the cursor list; its sentinel is the default cursor.
struct SCursorEntry {
    SCursorEntry* next;
    SCursorEntry* previous;
    char* name;
    CGuiCursor* cursor;
};

} // namespace kv::gui
