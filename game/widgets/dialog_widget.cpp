#include "game/widgets/dialog_widget.h"

#include <algorithm>

#include "game/widgets/widget_clip.h"
#include "game/widgets/widget_kinds.h"
#include "kv/IConfigNode.h"

namespace kv {
namespace {

constexpr int32_t PRIMARY_BUTTON = 111;

// The press point of a drag, shared by every dialog.
float s_pressX = 0.0f;
float s_pressY = 0.0f;

int32_t Truncate(double value)
{
    return int32_t(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

CDialogWidget::CDialogWidget() : CWidget(TypeCodeOf(WidgetKind::Dialog)) {}

void CDialogWidget::UpdateZone(int32_t x, int32_t y)
{
    const int64_t b = m_borderSize;
    const int64_t right = int64_t(m_width) - b;
    const int64_t bottom = int64_t(m_height) - b;
    if (b == 0)
        m_zone = ZONE_MOVE;
    else if (x <= b)
        m_zone = y <= b ? ZONE_TOP_LEFT : y < bottom ? ZONE_LEFT : ZONE_BOTTOM_LEFT;
    else if (x >= right)
        m_zone = y <= b ? ZONE_TOP_RIGHT : y < bottom ? ZONE_RIGHT : ZONE_BOTTOM_RIGHT;
    else
        m_zone = y >= bottom ? ZONE_BOTTOM : y > b ? ZONE_MOVE : ZONE_TOP;
}

bool CDialogWidget::OnMouseDown(int32_t x, int32_t y, int32_t button)
{
    if (button != PRIMARY_BUTTON)
        return false;
    if (m_movable) {
        s_pressX = float(x);
        s_pressY = float(y);
        SetCapture(this);
    }
    BringToFront(this);
    return true;
}

bool CDialogWidget::OnMouseUp(int32_t x, int32_t y, int32_t button)
{
    const bool result = CWidget::OnMouseUp(x, y, button);
    if (GetCapture() == this)
        ReleaseCapture();
    UpdateZone(x, y);
    return result;
}

bool CDialogWidget::OnMouseMove(int32_t x, int32_t y)
{
    const bool result = CWidget::OnMouseMove(x, y);
    if (GetCapture() != this) {
        UpdateZone(x, y);
        return result;
    }
    const double dx = double(x) - s_pressX;
    const double dy = double(y) - s_pressY;
    double newLeft = m_left, newTop = m_top, newWidth = m_width, newHeight = m_height;
    const bool movesLeft = m_zone == ZONE_LEFT || m_zone == ZONE_TOP_LEFT || m_zone == ZONE_BOTTOM_LEFT;
    const bool movesTop = m_zone == ZONE_TOP || m_zone == ZONE_TOP_LEFT || m_zone == ZONE_TOP_RIGHT;
    const bool growsRight = m_zone == ZONE_RIGHT || m_zone == ZONE_TOP_RIGHT || m_zone == ZONE_BOTTOM_RIGHT;
    const bool growsBottom = m_zone == ZONE_BOTTOM || m_zone == ZONE_BOTTOM_LEFT || m_zone == ZONE_BOTTOM_RIGHT;
    switch (m_zone) {
    case ZONE_MOVE:
        SetPosition(Truncate(m_left + dx), Truncate(m_top + dy));
        return result;
    case ZONE_NONE:
        return result;
    default:
        break;
    }
    if (movesLeft) {
        newLeft += dx;
        newWidth -= dx;
    }
    if (movesTop) {
        newTop += dy;
        newHeight -= dy;
    }
    // An edge that does not move the frame moves the press point with the
    // pointer, which is in the frame's own coordinates.
    if (growsRight) {
        newWidth += dx;
        s_pressX = float(x);
    }
    if (growsBottom) {
        newHeight += dy;
        s_pressY = float(y);
    }
    SetSize(Truncate(newWidth), Truncate(newHeight));
    SetPosition(Truncate(newLeft), Truncate(newTop));
    return result;
}

int32_t CDialogWidget::LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element)
{
    if (CWidget::LoadFromXml(desktop, element) != 0)
        return 3;
    m_borderSize = element->GetInt("BorderSize", m_borderSize);
    m_movable = element->GetBool("Movable", m_movable ? 1 : 0) != 0;
    return 0;
}

void CDialogWidget::Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch)
{
    float rect[4];
    IntersectClip(x, y, m_width, m_height, clip, rect);
    CWidget::Render(x, y, rect, batch);
}

} // namespace kv
