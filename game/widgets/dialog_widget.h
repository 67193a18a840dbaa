#pragma once
// A frame that clips its children to its rectangle, comes to the front when
// pressed, is dragged by its interior and, with a border size, resized by
// its edges and corners.

#include <cstdint>

#include "game/widgets/widget.h"

namespace kv {

enum DialogZone : int32_t {
    ZONE_NONE = 0,
    ZONE_MOVE = 1,
    ZONE_RIGHT = 4,
    ZONE_LEFT = 5,
    ZONE_BOTTOM = 6,
    ZONE_TOP = 7,
    ZONE_TOP_LEFT = 8,
    ZONE_TOP_RIGHT = 9,
    ZONE_BOTTOM_LEFT = 10,
    ZONE_BOTTOM_RIGHT = 11,
};

class CDialogWidget : public CWidget {
public:
    CDialogWidget();

    void Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch) override;
    bool OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    bool OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    int32_t LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element) override;

    void UpdateZone(int32_t x, int32_t y);

    int32_t GetZone() const { return m_zone; }
    int32_t GetBorderSize() const { return m_borderSize; }
    void SetBorderSize(int32_t size) { m_borderSize = size; }
    bool IsMovable() const { return m_movable; }
    void SetMovable(bool movable) { m_movable = movable; }

private:
    int32_t m_zone = ZONE_NONE;
    int32_t m_borderSize = 0;
    bool m_movable = true;
};

} // namespace kv
