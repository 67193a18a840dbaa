#include "game/widgets/button_widget.h"

#include <cstdlib>
#include <cstring>

#include "engine/draw2d/batch2d.h"
#include "game/widgets/widget_desktop.h"
#include "game/widgets/widget_resources.h"
#include "game/widgets/widget_xml.h"
#include "game/widgets/widget_kinds.h"
#include "kv/IImage.h"
#include "kv/Ref.h"

namespace kv {

namespace {

constexpr int32_t IMAGE_KEY_BUFFER = 1024;
constexpr int32_t OFFSET_BUFFER = 100;

// The decimal number at the start of the text, 0 without one; out-of-range
// values saturate instead of overflowing.
int32_t LeadingNumber(const char* text)
{
    long value = strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

} // namespace

void IntersectRect(const float a[4], const float b[4], float out[4])
{
    const float x = a[0] > b[0] ? a[0] : b[0];
    const float y = a[1] > b[1] ? a[1] : b[1];
    const float right = a[0] + a[2] < b[0] + b[2] ? a[0] + a[2] : b[0] + b[2];
    const float bottom = a[1] + a[3] < b[1] + b[3] ? a[1] + a[3] : b[1] + b[3];
    out[0] = x;
    out[1] = y;
    out[2] = right - x;
    out[3] = bottom - y;
}

CButtonWidget::CButtonWidget() : CWidget(TypeCodeOf(WidgetKind::Button)) {}

IImage* CButtonWidget::LookFrom(const CRef<IImage> images[IMAGE_COUNT]) const
{
    const bool pressed = (m_state & STATE_PRESSED) != 0;
    const bool inside = (m_state & STATE_INSIDE) != 0;
    if (pressed)
        return images[inside ? 2 : 0].Get();
    return images[inside ? 1 : 0].Get();
}

void CButtonWidget::DrawLook(IImage* image, int32_t x, int32_t y, const float clip[4], CBatch2D* batch)
{
    if (!(m_flags & WIDGET_VISIBLE))
        return;
    const float own[4] = {float(x), float(y), float(m_width), float(m_height)};
    float r[4];
    IntersectRect(own, clip, r);
    if (image && batch)
        batch->DrawTexturedRect(image, int32_t(r[0]), int32_t(r[1]), uint32_t(m_width), uint32_t(m_height), m_depth, 0,
                                m_alpha, 0, 0, int32_t(image->GetWidth()), int32_t(image->GetHeight()));
    CWidget::Render(x, y, r, batch);
}

void CButtonWidget::Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch)
{
    DrawLook(LookFrom(m_images), x, y, clip, batch);
}

bool CButtonWidget::OnMouseEnter()
{
    const bool result = CWidget::OnMouseEnter();
    for (uint32_t i = 0; i < m_children.GetCount(); ++i)
        m_children.At(i)->OnMouseEnter();
    m_state |= STATE_INSIDE;
    return result;
}

bool CButtonWidget::OnMouseLeave()
{
    const bool result = CWidget::OnMouseLeave();
    for (uint32_t i = 0; i < m_children.GetCount(); ++i)
        m_children.At(i)->OnMouseLeave();
    m_state &= ~uint32_t(STATE_INSIDE);
    return result;
}

bool CButtonWidget::OnMouseMove(int32_t x, int32_t y)
{
    const bool result = CWidget::OnMouseMove(x, y);
    // A button the pointer cannot reach is never under it: the game locks
    // and resets a button from its own click handler while the pointer is
    // still on it, and hides a box from the click of a button in it; the
    // move a label forwards on the release must not light either of them
    // again for the whole time they stay locked or hidden, and after. A
    // button held down while a key closes its box still gets every move,
    // as the capture, and must not light or push its children again.
    const bool inside = Inside(x, y) && CanBeHit();
    if (inside != ((m_state & STATE_INSIDE) != 0)) {
        if (m_state & STATE_PRESSED) {
            if (inside) {
                OnMouseEnter();
                ++m_pressCount;
            } else {
                OnMouseLeave();
                --m_pressCount;
            }
            ApplyPushOffset();
        } else if (inside) {
            OnMouseEnter();
        } else {
            OnMouseLeave();
        }
    }
    if (inside)
        m_state |= STATE_INSIDE;
    else
        m_state &= ~uint32_t(STATE_INSIDE);
    return result;
}

bool CButtonWidget::OnMouseDown(int32_t x, int32_t y, int32_t button)
{
    if (button == WIDGET_CLICK_BUTTON) {
        SetCapture(this);
        SetFocus(this);
        m_state |= STATE_PRESSED;
        ++m_pressCount;
        ApplyPushOffset();
    }
    return CWidget::OnMouseDown(x, y, button);
}

bool CButtonWidget::OnMouseUp(int32_t x, int32_t y, int32_t button)
{
    if (button == WIDGET_CLICK_BUTTON) {
        if (ReleaseClicks(x, y) && m_clickCallback)
            m_clickCallback(this);
        if (m_pressCount != 0) {
            --m_pressCount;
            ApplyPushOffset();
        }
        ReleaseCapture();
        m_state &= ~uint32_t(STATE_PRESSED);
    }
    return CWidget::OnMouseUp(x, y, button);
}

bool CButtonWidget::ReleaseClicks(int32_t x, int32_t y) const
{
    // Windows cancels the press of a button it disables (WM_CANCELMODE):
    // a button locked or hidden while it is held, as the game locks Restart
    // when Escape asks to leave during a press on it, is let go without a
    // click, as it is without its pointer-over look.
    return Inside(x, y) && CanBeHit();
}

void CButtonWidget::OnHoverLost()
{
    m_state &= ~uint32_t(STATE_INSIDE);
}

void CButtonWidget::ApplyPushOffset()
{
    const int32_t sign = m_pressCount != 0 ? 1 : -1;
    for (uint32_t i = 0; i < m_children.GetCount(); ++i)
        m_children.At(i)->MoveBy(int32_t(uint32_t(m_pushX) * uint32_t(sign)),
                                         int32_t(uint32_t(m_pushY) * uint32_t(sign)));
}

void CButtonWidget::SetImage(int32_t state, IImage* image)
{
    if (state < 0 || state >= IMAGE_COUNT)
        return;
    // The new reference is taken before the old one goes, so setting the
    // image already held cannot free it on the way.
    m_images[state] = CRef<IImage>::Share(image);
}

template <class Setter>
void CButtonWidget::LoadImages(IConfigNode* element, const char* const keys[IMAGE_COUNT], Setter set)
{
    IWidgetResources* resources = CWidgetDesktop::Resources();
    char text[IMAGE_KEY_BUFFER];
    for (int32_t i = 0; i < IMAGE_COUNT; ++i) {
        if (!ReadAttribute(element, keys[i], text, IMAGE_KEY_BUFFER))
            continue;
        const CRef<IImage> texture(resources ? resources->GetTexture(text) : nullptr);
        set(i, texture.Get());
    }
}

int32_t CButtonWidget::LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element)
{
    if (CWidget::LoadFromXml(desktop, element) != 0)
        return 3;
    static const char* const keys[IMAGE_COUNT] = {"normal", "mouseover", "mopressed"};
    LoadImages(element, keys, [this](int32_t state, IImage* image) { SetImage(state, image); });
    char text[OFFSET_BUFFER];
    if (ReadAttribute(element, "PushOffset", text, OFFSET_BUFFER)) {
        if (const char* comma = strchr(text, ',')) {
            m_pushX = LeadingNumber(text);
            m_pushY = LeadingNumber(comma + 1);
        } else {
            m_pushX = m_pushY = LeadingNumber(text);
        }
    }
    return 0;
}

void CButtonWidget::Reset()
{
    m_state &= ~uint32_t(STATE_PRESSED | STATE_INSIDE);
    m_pressCount = 0;
    m_pushX = m_pushY = 0;
}

void CCheckboxWidget::Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch)
{
    DrawLook(LookFrom(IsSelected() ? m_selImages : m_images), x, y, clip, batch);
}

bool CCheckboxWidget::OnMouseUp(int32_t x, int32_t y, int32_t button)
{
    if (button == WIDGET_CLICK_BUTTON && ReleaseClicks(x, y))
        SetSelected(!IsSelected());
    return CButtonWidget::OnMouseUp(x, y, button);
}

int32_t CCheckboxWidget::LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element)
{
    if (CButtonWidget::LoadFromXml(desktop, element) != 0)
        return 3;
    static const char* const keys[IMAGE_COUNT] = {"selnormal", "selmouseover", "selmopressed"};
    LoadImages(element, keys, [this](int32_t state, IImage* image) { SetSelImage(state, image); });
    return 0;
}

void CCheckboxWidget::Reset()
{
    CButtonWidget::Reset();
    SetSelected(false);
}

void CCheckboxWidget::SetSelImage(int32_t state, IImage* image)
{
    if (state < 0 || state >= IMAGE_COUNT)
        return;
    m_selImages[state] = CRef<IImage>::Share(image);
}

CWidget* CreateButtonWidget()
{
    return new CButtonWidget();
}

CWidget* CreateCheckboxWidget()
{
    return new CCheckboxWidget();
}

} // namespace kv
