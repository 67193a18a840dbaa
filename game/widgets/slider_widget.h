#pragma once
// An integer value between a minimum and a maximum, chosen by dragging a
// knob along a vertical or horizontal track, by pressing on the track or by
// the wheel over the knob. Every change goes to the change delegate.

#include <cstdint>

#include "game/widgets/widget.h"

namespace kv {

class CSliderWidget : public CWidget {
public:
    CSliderWidget();

    void Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch) override;
    bool OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    bool OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    int32_t LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element) override;
    void SetSize(int32_t width, int32_t height) override;

    void UpdateKnob();
    // The caller stores the new position first.
    void SetValueFromPos();
    void SetKnob(IConfigNode* knobElement);
    void AttachKnob(CWidget* knob);
    void OnKnobMouseDown(CWidget* knob, int32_t x, int32_t y, int32_t button);
    void OnKnobMouseMove(CWidget* knob, int32_t x, int32_t y);
    void OnKnobWheelUp(CWidget* knob);
    void OnKnobWheelDown(CWidget* knob);

    CWidget* GetKnob() const { return m_knob; }
    int32_t GetValue() const { return m_value; }
    int32_t GetPosition() const { return m_position; }
    int32_t GetUsableLength() const { return m_usableLength; }
    int32_t GetMaximum() const { return m_maximum; }
    int32_t GetMinimum() const { return m_minimum; }
    bool IsHorizontal() const { return m_orientation == 1; }
    bool DrawsTicks() const { return m_tickType == 1; }
    uint32_t GetTickColour() const { return m_tickColour; }
    void SetRange(int32_t minimum, int32_t maximum)
    {
        m_minimum = minimum;
        m_maximum = maximum;
        UpdateKnob();
    }
    void SetValue(int32_t value)
    {
        m_value = value;
        UpdateKnob();
    }

    // (slider, value) on every change.
    CWidgetDelegate onChange;

private:
    void MoveByWheel(int32_t delta);
    int64_t Range() const { return int64_t(m_maximum) - m_minimum; }

    CWidget* m_knob = nullptr;
    int32_t m_position = 0;
    int32_t m_value = 0;
    int32_t m_maximum = 9;
    int32_t m_minimum = 0;
    int32_t m_knobLength = 0;
    int32_t m_tickSpace = 3;
    int32_t m_length = 0;
    int32_t m_usableLength = 1;
    uint32_t m_tickColour = 0xFFFFFFFFu;
    uint32_t m_orientation = 0;
    uint32_t m_tickType = 1;
    // Set while a press or release is handed to the knob, so that a knob
    // passing pointer events to its parent does not bring them back here.
    bool m_forwarding = false;
};

} // namespace kv
