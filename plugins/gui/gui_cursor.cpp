/*
 * Draws a cursor's texture with its hot spot on the mouse position, and swaps the texture the
 * cursor holds a reference to.
 */
#include "plugins/gui/gui_cursor.h"

#include "engine/draw2d/batch2d.h"
#include "kv/IImage.h"

namespace kv::gui {

CGuiCursor::~CGuiCursor() = default;

void CGuiCursor::Draw(CBatch2D& batch, int32_t x, int32_t y)
{
    if (!texture)
        return;
    SSpriteParams params{};
    params.flags = SPRITE_POSITION;
    // With the mouse at x 100 and a hot spot of 4, the sprite's left edge goes to 96.
    params.x = int32_t(float(x) - hotSpotX);
    params.y = int32_t(float(y) - hotSpotY);
    batch.DrawSprite(params, texture.Get());
}

void CGuiCursor::SetImage(IImage* newTexture, int32_t hotX, int32_t hotY)
{
    if (newTexture == texture.Get())
        return;
    texture = CRef<IImage>::Share(newTexture);
    hotSpotX = float(hotX);
    hotSpotY = float(hotY);
}

} // namespace kv::gui
