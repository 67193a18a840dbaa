#include "game/widgets/display_widgets.h"

#include "engine/base/heap_text.h"
#include "engine/draw2d/batch2d.h"
#include "engine/draw2d/font.h"
#include "game/widgets/button_widget.h"
#include "game/widgets/widget_desktop.h"
#include "game/widgets/widget_font.h"
#include "game/widgets/widget_kinds.h"
#include "game/widgets/widget_resources.h"
#include "game/widgets/widget_xml.h"
#include "kv/IConfigNode.h"
#include "kv/IImage.h"
#include "kv/IMemory.h"
#include "kv/Ref.h"

namespace kv {

namespace {

constexpr int32_t ATTRIBUTE_BUFFER = 256;
// Clip rectangle and alpha of the text parameters.
constexpr uint32_t TEXT_OPTIONS = 0x18;

} // namespace

CStaticWidget::CStaticWidget() : CWidget(TypeCodeOf(WidgetKind::Static))
{
    m_flags |= WIDGET_MOUSE_TO_PARENT;
}

CStaticWidget::~CStaticWidget()
{
    if (m_textId)
        ModuleMemory()->Free(m_textId);
    if (m_text)
        ModuleMemory()->Free(m_text);
}

void CStaticWidget::SetText(const char* text)
{
    if (!text || text == m_text)
        return;
    char* copy = CopyHeapText(text);
    if (m_text)
        ModuleMemory()->Free(m_text);
    m_text = copy;
}

int32_t CStaticWidget::LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element)
{
    if (CWidget::LoadFromXml(desktop, element) != 0)
        return 3;
    char text[ATTRIBUTE_BUFFER];
    if (ReadAttribute(element, "TextAlign", text, ATTRIBUTE_BUFFER)) {
        m_align = 0;
        for (const char* c = text; *c; ++c) {
            switch (*c) {
            case 'B': case 'b': m_align |= ALIGN_BOTTOM; break;
            case 'R': case 'r': m_align |= ALIGN_RIGHT; break;
            case 'H': case 'h': m_align |= ALIGN_HCENTER; break;
            case 'V': case 'v': m_align |= ALIGN_VCENTER; break;
            default: break;
            }
        }
    }
    IWidgetResources* resources = CWidgetDesktop::Resources();
    ReadWidgetFont(desktop, element, &m_font);
    if (char* id = element->GetString("TextID", nullptr, 0, nullptr)) {
        if (m_textId)
            ModuleMemory()->Free(m_textId);
        m_textId = id;
        if (const char* found = resources ? resources->GetText(id) : nullptr)
            SetText(found);
    } else if (char* own = element->GetString("Text", nullptr, 0, nullptr)) {
        SetText(own);
        ModuleMemory()->Free(own);
    }
    m_topColour = element->GetColor("TextTopColor", m_topColour);
    m_bottomColour = element->GetColor("TextBottomColor", m_bottomColour);
    m_selectedColour = element->GetColor("SelectedTextColor", m_selectedColour);
    return 0;
}

void CStaticWidget::Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch)
{
    const float own[4] = {float(x), float(y), float(m_width), float(m_height)};
    float r[4];
    IntersectRect(own, clip, r);
    if (m_font && m_text && m_text[0] && batch) {
        if (m_autoSize & AUTOSIZE_WIDTH)
            r[2] = clip[0] + clip[2] - r[0];
        if (m_autoSize & AUTOSIZE_HEIGHT)
            r[3] = clip[1] + clip[3] - r[1];
        STextParams params{};
        params.options = TEXT_OPTIONS;
        params.alpha = m_alpha;
        params.clipLeft = r[0];
        params.clipTop = r[1];
        params.clipWidth = r[2];
        params.clipHeight = r[3];
        const bool selected = (m_flags & WIDGET_SELECTED) != 0;
        params.topColor = selected ? m_selectedColour : m_topColour;
        params.bottomColor = selected ? m_selectedColour : m_bottomColour;
        if (CWidgetDesktop* desktop = CWidgetDesktop::Current())
            desktop->AlignText(m_text, m_align, m_font.Get(), r, &params.x, &params.y);
        m_font->DrawText(m_text, params, *batch);
    }
    CWidget::Render(x, y, r, batch);
}

CBitmapWidget::CBitmapWidget() : CWidget(TypeCodeOf(WidgetKind::Bitmap))
{
    m_flags |= WIDGET_MOUSE_TO_PARENT | WIDGET_NO_HIT;
}

CBitmapWidget::~CBitmapWidget() = default;

void CBitmapWidget::SetImage(IImage* image)
{
    if (image != m_image.Get())
        m_image = CRef<IImage>::Share(image);
}

int32_t CBitmapWidget::LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element)
{
    if (CWidget::LoadFromXml(desktop, element) != 0)
        return 3;
    if (m_children.GetCount() != 0)
        m_flags &= ~uint32_t(WIDGET_NO_HIT);
    char text[ATTRIBUTE_BUFFER];
    if (ReadAttribute(element, "Image", text, ATTRIBUTE_BUFFER)) {
        IWidgetResources* resources = CWidgetDesktop::Resources();
        const CRef<IImage> texture(resources ? resources->GetTexture(text) : nullptr);
        SetImage(texture.Get());
    }
    return 0;
}

void CBitmapWidget::Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch)
{
    const float own[4] = {float(x), float(y), float(m_width), float(m_height)};
    float r[4];
    IntersectRect(own, clip, r);
    if (m_image && batch) {
        const float imageWidth = float(m_image->GetWidth());
        const float imageHeight = float(m_image->GetHeight());
        float w = float(m_width), h = float(m_height);
        float sourceRight = imageWidth + 0.5f, sourceBottom = imageHeight + 0.5f;
        if (m_autoSize == 0) {
            // Another size shows a widget-sized window from the image's
            // top-left corner, not a scaled image.
            sourceRight = w + 0.5f;
            sourceBottom = h + 0.5f;
        } else {
            if (m_autoSize & AUTOSIZE_WIDTH)
                w = float(int32_t(clip[2]));
            if (m_autoSize & AUTOSIZE_HEIGHT)
                h = float(int32_t(clip[3]));
        }
        batch->DrawImage(r[0], r[1], r[0] + w, r[1] + h, 0.5f, 0.5f, sourceRight, sourceBottom, m_depth, m_image.Get(),
                         0xFFFFFFFFu);
    }
    CWidget::Render(x, y, r, batch);
}

CWidget* CreateStaticWidget()
{
    return new CStaticWidget();
}

CWidget* CreateBitmapWidget()
{
    return new CBitmapWidget();
}

} // namespace kv
