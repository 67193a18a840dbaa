#include "game/widgets/progress_bar_widget.h"

#include <algorithm>

#include "game/widgets/widget_desktop.h"
#include "game/widgets/widget_xml.h"
#include "game/widgets/widget_kinds.h"
#include "kv/IConfigNode.h"
#include "kv/Ref.h"

namespace kv {
namespace {

constexpr int32_t STRING_BUFFER = 256;

} // namespace

CProgressBarWidget::CProgressBarWidget() : CWidget(TypeCodeOf(WidgetKind::ProgressBar)) {}

void CProgressBarWidget::SetSize(int32_t newWidth, int32_t newHeight)
{
    CWidget::SetSize(newWidth, newHeight);
    if (!m_symbol)
        return;
    // A value outside the range fills the bar or empties it, and an empty
    // range shows nothing, so the product always fits the bar.
    const double range = double(int64_t(m_maximum) - m_minimum);
    double fraction = 0.0;
    if (range > 0)
        fraction = std::clamp(double(int64_t(m_value) - m_minimum) / range, 0.0, 1.0);
    if (m_horizontal) {
        m_symbol->SetSize(int32_t(double(m_width) * fraction), m_height);
    } else {
        const int32_t h = int32_t(double(m_height) * fraction);
        m_symbol->SetPosition(m_symbol->GetLeft(), int32_t(int64_t(m_height) - h));
        m_symbol->SetSize(m_width, h);
    }
}

bool CProgressBarWidget::OnMouseDown(int32_t x, int32_t y, int32_t button)
{
    const bool result = CWidget::OnMouseDown(x, y, button);
    SetCapture(this);
    return result;
}

bool CProgressBarWidget::OnMouseUp(int32_t, int32_t, int32_t)
{
    ReleaseCapture();
    return false;
}

int32_t CProgressBarWidget::LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element)
{
    if (CWidget::LoadFromXml(desktop, element) != 0)
        return 3;
    m_maximum = element->GetInt("maximumvalue", m_maximum);
    m_minimum = element->GetInt("minimumvalue", m_minimum);
    m_value = element->GetInt("curvalue", m_value);
    char text[STRING_BUFFER];
    if (ReadAttribute(element, "Type", text, STRING_BUFFER)) {
        if (text[0] == 'H' || text[0] == 'h')
            m_horizontal = true;
        else if (text[0] == 'V' || text[0] == 'v')
            m_horizontal = false;
    }
    if (const CRef<IConfigNode> elements{element->FirstChild("elements")}) {
        const CRef<IConfigNode> symbol(elements->FirstChild("symbol"));
        if (symbol && desktop)
            m_symbol = desktop->CreateFromXml(this, symbol.Get());
    }
    SetSize(m_width, m_height);
    return 0;
}

} // namespace kv
