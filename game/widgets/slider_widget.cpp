#include "game/widgets/slider_widget.h"

#include <algorithm>

#include "engine/draw2d/batch2d.h"
#include "game/widgets/widget_clip.h"
#include "game/widgets/widget_desktop.h"
#include "game/widgets/widget_xml.h"
#include "game/widgets/widget_kinds.h"
#include "kv/IConfigNode.h"
#include "kv/Ref.h"

namespace kv {
namespace {

constexpr int32_t STRING_BUFFER = 256;
constexpr int32_t KNOB_PRESS = 111;

// The drag's press point, shared by every slider.
int32_t s_pressX = -1;
int32_t s_pressY = -1;

int32_t Saturate(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

CSliderWidget::CSliderWidget() : CWidget(TypeCodeOf(WidgetKind::Slider)) {}

void CSliderWidget::UpdateKnob()
{
    m_value = std::max(std::min(m_value, m_maximum), m_minimum);
    const int64_t range = Range();
    const int64_t half = (int64_t(m_length) - m_usableLength) >> 1;
    // With no range the knob rests at the start of the track.
    const double along = range > 0 ? double(m_usableLength) / double(range) * double(int64_t(m_value) - m_minimum) : 0.0;
    m_position = Saturate(int64_t(along) + half);
    if (!m_knob)
        return;
    if (IsHorizontal())
        m_knob->SetPosition(Saturate(int64_t(m_position) - (m_knob->GetWidth() >> 1)),
                            (m_height >> 1) - (m_knob->GetHeight() >> 1));
    else
        m_knob->SetPosition((m_width >> 1) - (m_knob->GetWidth() >> 1),
                            Saturate(int64_t(m_position) - (m_knob->GetHeight() >> 1)));
}

void CSliderWidget::SetValueFromPos()
{
    const int64_t range = Range();
    if (range > 0) {
        const int64_t step = int64_t(double(m_usableLength) / double(range) + 0.5);
        const int64_t position = int64_t(m_position) + (step >> 1) - ((int64_t(m_length) - m_usableLength) >> 1);
        const int64_t value = std::clamp<int64_t>(position * range / m_usableLength, 0, range);
        m_value = int32_t(value + m_minimum);
    } else {
        m_value = m_minimum;
    }
    UpdateKnob();
    onChange.Invoke(this, m_value);
}

void CSliderWidget::SetSize(int32_t newWidth, int32_t newHeight)
{
    CWidget::SetSize(newWidth, newHeight);
    m_length = IsHorizontal() ? m_width : m_height;
    const int64_t usable = int64_t(m_length) - m_knobLength - 2;
    m_usableLength = int32_t(std::max<int64_t>(std::min<int64_t>(usable, int64_t(m_length) - 1), 1));
    UpdateKnob();
}

void CSliderWidget::SetKnob(IConfigNode* knobElement)
{
    if (m_knob) {
        CWidget* old = m_knob;
        m_knob = nullptr;
        old->Destroy(1);
    }
    if (!knobElement)
        return;
    CWidgetDesktop* desktop = CWidgetDesktop::Current();
    if (desktop)
        AttachKnob(desktop->CreateFromXml(this, knobElement));
}

void CSliderWidget::AttachKnob(CWidget* knob)
{
    if (m_knob) {
        m_knob->onMouseDown.Unbind();
        m_knob->onMouseMove.Unbind();
        m_knob->onWheelDown.Unbind();
        m_knob->onWheelUp.Unbind();
        m_knob->SetParent(nullptr);
        m_knob->Destroy(1);
        m_knob = nullptr;
    }
    if (!knob)
        return;
    m_knob = knob;
    knob->onMouseDown.Bind<&CSliderWidget::OnKnobMouseDown>(this);
    knob->onMouseMove.Bind<&CSliderWidget::OnKnobMouseMove>(this);
    knob->onWheelDown.Bind<&CSliderWidget::OnKnobWheelDown>(this);
    knob->onWheelUp.Bind<&CSliderWidget::OnKnobWheelUp>(this);
    int32_t knobWidth = knob->GetWidth();
    int32_t knobHeight = knob->GetHeight();
    if (knobHeight == 0)
        knobHeight = IsHorizontal() ? m_height : 12;
    if (knobWidth == 0)
        knobWidth = IsHorizontal() ? 12 : m_width;
    knob->SetSize(knobWidth, knobHeight);
    m_knobLength = IsHorizontal() ? knob->GetWidth() : knob->GetHeight();
}

void CSliderWidget::OnKnobMouseDown(CWidget*, int32_t x, int32_t y, int32_t button)
{
    if (button != KNOB_PRESS)
        return;
    SetCapture(this);
    s_pressX = x;
    s_pressY = y;
}

void CSliderWidget::OnKnobMouseMove(CWidget* knob, int32_t x, int32_t y)
{
    if (!knob || GetCapture() != knob)
        return;
    const int64_t delta = IsHorizontal() ? int64_t(x) - s_pressX : int64_t(y) - s_pressY;
    m_position = Saturate(m_position + delta);
    SetValueFromPos();
}

void CSliderWidget::MoveByWheel(int32_t delta)
{
    const int64_t value = int64_t(m_value) + delta;
    m_value = int32_t(std::max<int64_t>(std::min<int64_t>(value, m_maximum), m_minimum));
    onChange.Invoke(this, m_value);
    UpdateKnob();
}

void CSliderWidget::OnKnobWheelUp(CWidget*)
{
    MoveByWheel(-4);
}

void CSliderWidget::OnKnobWheelDown(CWidget*)
{
    MoveByWheel(4);
}

bool CSliderWidget::OnMouseDown(int32_t x, int32_t y, int32_t button)
{
    if (m_forwarding)
        return true;
    const bool result = CWidget::OnMouseDown(x, y, button);
    if (!m_knob)
        return result;
    m_forwarding = true;
    m_knob->OnMouseDown(x, y, button);
    m_forwarding = false;
    SetCapture(this);
    m_position = IsHorizontal() ? x : y;
    SetValueFromPos();
    return result;
}

bool CSliderWidget::OnMouseMove(int32_t x, int32_t y)
{
    const bool result = CWidget::OnMouseMove(x, y);
    if (GetCapture() == this) {
        m_position = IsHorizontal() ? x : y;
        SetValueFromPos();
    }
    return result;
}

bool CSliderWidget::OnMouseUp(int32_t x, int32_t y, int32_t button)
{
    if (m_forwarding)
        return true;
    const bool result = CWidget::OnMouseUp(x, y, button);
    ReleaseCapture();
    if (m_knob) {
        m_forwarding = true;
        m_knob->OnMouseUp(x, y, button);
        m_forwarding = false;
    }
    s_pressX = s_pressY = -1;
    return result;
}

int32_t CSliderWidget::LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element)
{
    if (CWidget::LoadFromXml(desktop, element) != 0)
        return 3;
    const CRef<IConfigNode> elements(element->FirstChild("elements"));
    m_tickColour = element->GetColor("TicksColor", m_tickColour);
    m_knobLength = element->GetInt("Margin", m_knobLength);
    m_tickSpace = element->GetInt("TicksSpace", m_tickSpace);
    m_maximum = element->GetInt("MaximumValue", m_maximum);
    m_minimum = element->GetInt("MinimumValue", m_minimum);
    m_value = element->GetInt("InitialValue", m_value);
    char text[STRING_BUFFER];
    if (ReadAttribute(element, "Type", text, STRING_BUFFER)) {
        if (text[0] == 'V' || text[0] == 'v')
            m_orientation = 0;
        else if (text[0] == 'H' || text[0] == 'h')
            m_orientation = 1;
    }
    if (ReadAttribute(element, "TicksType", text, STRING_BUFFER)) {
        if (text[0] == 'M' || text[0] == 'm')
            m_tickType = 1;
        else if (text[0] == 'N' || text[0] == 'n')
            m_tickType = 0;
    }
    m_length = IsHorizontal() ? m_width : m_height;
    m_usableLength = int32_t(std::max<int64_t>(int64_t(m_length) - m_knobLength, 1));
    if (elements) {
        const CRef<IConfigNode> knobElement(elements->FirstChild("knob"));
        SetKnob(knobElement.Get());
    }
    UpdateKnob();
    return 0;
}

void CSliderWidget::Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch)
{
    if (m_tickType == 0) {
        CWidget::Render(x, y, clip, batch);
        return;
    }
    float r[4];
    IntersectClip(x, y, m_width, m_height, clip, r);
    const bool horizontal = IsHorizontal();
    const int64_t along = horizontal ? x : y;
    const int64_t across = horizontal ? y : x;
    const int64_t extent = horizontal ? m_height : m_width;
    const int64_t half = (int64_t(m_length) - m_usableLength) >> 1;
    const int64_t range = std::max<int64_t>(Range(), 1);
    const float start = float(along + half);
    const float end = float(along + m_length - half);
    const float centre = float(across + (extent >> 1));
    const auto line = [&](float a1, float c1, float a2, float c2) {
        if (horizontal)
            batch->DrawLine(a1, c1, a2, c2, m_tickColour);
        else
            batch->DrawLine(c1, a1, c2, a2, m_tickColour);
    };
    line(start, centre, end, centre);
    line(start, centre - 1.0f, end, centre - 1.0f);
    // A negative tick space from a screen file would ask for a tick per value
    // however many values there are; ticks need at least one pixel each.
    if (m_usableLength / range > std::max(m_tickSpace, 0)) {
        const float from = float(across + (extent >> 1) - (extent >> 2));
        const float to = float(across + (extent >> 1) + (extent >> 2));
        for (int64_t i = 0; i <= range; ++i) {
            const float p = float(int64_t(double(m_usableLength) / double(range) * double(i) + double(along + half)));
            line(p, from, p, to);
        }
    }
    CWidget::Render(x, y, r, batch);
}

} // namespace kv
