#pragma once
// A value between a minimum and a maximum shown by sizing a symbol widget,
// built from the bar's own "elements"/"symbol" definition, across the bar's
// width or up from its bottom.

#include <cstdint>

#include "game/widgets/widget.h"

namespace kv {

class CProgressBarWidget : public CWidget {
public:
    CProgressBarWidget();

    bool OnMouseEnter() override { return false; }
    bool OnMouseLeave() override { return false; }
    bool OnMouseMove(int32_t, int32_t) override { return false; }
    bool OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    bool OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    int32_t LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element) override;
    void SetSize(int32_t width, int32_t height) override;

    CWidget* GetSymbol() const { return m_symbol; }
    int32_t GetValue() const { return m_value; }
    bool IsHorizontal() const { return m_horizontal; }

private:
    CWidget* m_symbol = nullptr;
    int32_t m_value = 0;
    int32_t m_maximum = 100;
    int32_t m_minimum = 0;
    bool m_horizontal = true;
};

} // namespace kv
