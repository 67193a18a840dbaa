#include "game/widgets/edit_widget.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/growth.h"
#include "engine/draw2d/font.h"
#include "game/widgets/widget_clip.h"
#include "game/widgets/widget_desktop.h"
#include "game/widgets/widget_font.h"
#include "game/widgets/widget_kinds.h"
#include "kv/IMemory.h"
#include "kv/InputEvent.h"
#include "kv/Ref.h"
#include "platform/clipboard/clipboard.h"

namespace kv {
namespace {

uint32_t Lighten(uint32_t colour)
{
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        result |= (128u + ((colour >> shift) & 0xFFu) / 2u) << shift;
    return result;
}

} // namespace

CEditWidget::CEditWidget() : CWidget(TypeCodeOf(WidgetKind::Edit))
{
    m_text = static_cast<char*>(ModuleMemory()->Alloc(uint32_t(m_capacity + 1)));
    m_text[0] = '\0';
}

CEditWidget::~CEditWidget()
{
    ModuleMemory()->Free(m_text);
}

void CEditWidget::SetFont(CFont* font)
{
    m_font = CRef<CFont>::Share(font);
}

int32_t CEditWidget::GlyphWidth(uint8_t character) const
{
    if (!m_font)
        return 0;
    const SGlyph glyph = m_font->GetGlyph(character);
    return glyph.preAdvance + glyph.advance;
}

int32_t CEditWidget::GetTextWidth(const char* text, int32_t count) const
{
    int32_t width = 0;
    for (int32_t i = 0; (count < 0 || i < count) && text[i] != '\0'; ++i) {
        const uint8_t character = uint8_t(text[i]);
        if (character >= 32)
            width += GlyphWidth(character);
    }
    return width;
}

int32_t CEditWidget::IndexToPixel(int32_t index) const
{
    index = std::clamp(index, 0, m_length);
    if (index >= m_scroll)
        return m_leftMargin + GetTextWidth(m_text + m_scroll, index - m_scroll);
    return m_leftMargin - GetTextWidth(m_text + index, m_scroll - index);
}

int32_t CEditWidget::PixelToIndex(int32_t x) const
{
    const int64_t d = int64_t(x) - m_leftMargin;
    if (d == 0)
        return m_scroll;
    if (d < 0) {
        int32_t lo = 0, hi = m_scroll;
        while (lo < hi - 1) {
            const int32_t mid = (lo + hi) / 2;
            if (GetTextWidth(m_text + mid, m_scroll - mid) > -d)
                lo = mid;
            else
                hi = mid;
        }
        return lo;
    }
    int64_t width = 0;
    for (int32_t i = m_scroll; i < m_length; ++i) {
        const uint8_t character = uint8_t(m_text[i]);
        if (character >= 32 && character <= 127)
            width += GlyphWidth(character);
        if (width > d)
            return i + 1;
    }
    return m_length;
}

void CEditWidget::SetSelection(int32_t anchor, int32_t caret)
{
    m_caret = std::clamp(caret, 0, m_length);
    m_anchor = anchor == -1 ? m_caret : std::clamp(anchor, 0, m_length);
}

void CEditWidget::ScrollToCaret()
{
    m_scroll = std::clamp(m_scroll, 0, m_length);
    // Wide enough that a screen file's absurd size cannot overflow it.
    const int64_t avail = int64_t(m_width) - m_leftMargin - m_rightMargin;
    const int64_t px = IndexToPixel(m_caret);
    if (px > m_leftMargin && px <= avail)
        return;
    m_scroll = m_caret;
    int64_t target, acc;
    if (px > avail) {
        target = avail - (avail >> 2);
        acc = 0;
    } else {
        target = avail >> 2;
        acc = px;
    }
    while (m_scroll > 0 && acc < target) {
        --m_scroll;
        acc += GlyphWidth(uint8_t(m_text[m_scroll]));
    }
}

void CEditWidget::ReplaceSelection(const char* text, int32_t count)
{
    if (count < 0)
        count = int32_t(strnlen(text, size_t(MAX_LENGTH) + 1));
    if (m_caret == m_anchor && count == 0)
        return;
    const int32_t lo = std::min(m_anchor, m_caret);
    const int32_t hi = std::max(m_anchor, m_caret);
    const int32_t tail = m_length - hi;
    if (int64_t(lo) + count + tail > MAX_LENGTH)
        return;
    const int32_t newLength = lo + count + tail;
    if (newLength > m_capacity) {
        // At least doubling, held to the limit: text typed a character at a
        // time would otherwise copy the whole text at every key.
        const auto capacity = int32_t(std::min(GrownCapacity(uint64_t(m_capacity), uint64_t(newLength), 0),
                                               uint64_t(MAX_LENGTH)));
        char* grown = static_cast<char*>(ModuleMemory()->Alloc(uint32_t(capacity + 1)));
        if (!grown)
            return;
        memcpy(grown, m_text, size_t(m_length) + 1);
        ModuleMemory()->Free(m_text);
        m_text = grown;
        m_capacity = capacity;
    }
    memmove(m_text + lo + count, m_text + hi, size_t(tail));
    memcpy(m_text + lo, text, size_t(count));
    m_length = newLength;
    m_text[m_length] = '\0';
    SetSelection(lo + count, lo + count);
    ScrollToCaret();
}

void CEditWidget::CopySelection() const
{
    const int32_t lo = std::min(m_anchor, m_caret);
    const int32_t hi = std::max(m_anchor, m_caret);
    if (lo == hi)
        return;
    // Clipboard failures are ignored: the cut text stays cut either way.
    clipboard::SetText(std::string_view(m_text + lo, size_t(hi - lo)));
}

void CEditWidget::CutSelection()
{
    CopySelection();
    DeleteSelection();
}

void CEditWidget::MoveCaret(int32_t position, bool extend)
{
    SetSelection(extend ? m_anchor : position, position);
    ScrollToCaret();
}

void CEditWidget::CaretLeft(bool extend)
{
    MoveCaret(std::max(m_caret - 1, 0), extend);
}

void CEditWidget::CaretRight(bool extend)
{
    MoveCaret(m_caret < m_length ? m_caret + 1 : m_caret, extend);
}

void CEditWidget::CaretHome(bool extend)
{
    MoveCaret(0, extend);
}

void CEditWidget::CaretEnd(bool extend)
{
    MoveCaret(m_length, extend);
}

bool CEditWidget::OnKeyDown(int32_t key, uint32_t modifiers)
{
    onKey.Invoke(this, key, int32_t(modifiers));
    const bool shift = (modifiers & MOD_SHIFT) != 0;
    switch (key) {
    case KEY_END:
        CaretEnd(shift);
        return true;
    case KEY_HOME:
        CaretHome(shift);
        return true;
    case KEY_LEFT:
        CaretLeft(shift);
        return true;
    case KEY_RIGHT:
        CaretRight(shift);
        return true;
    case KEY_DELETE:
        if (m_anchor != m_caret) {
            if (shift)
                CutSelection();
            else
                DeleteSelection();
            return true;
        }
        SetSelection(-1, m_caret);
        if (shift)
            CaretLeft(true);
        else if (modifiers & MOD_CONTROL)
            CaretEnd(true);
        else
            CaretRight(true);
        DeleteSelection();
        return true;
    default:
        return false;
    }
}

bool CEditWidget::OnChar(int32_t character, uint32_t modifiers)
{
    (void)modifiers;
    if (character == 8) {
        if (m_anchor != m_caret) {
            DeleteSelection();
        } else if (m_caret != 0) {
            SetSelection(-1, m_caret);
            CaretLeft(true);
            DeleteSelection();
        }
        return true;
    }
    if (character == 9) {
        for (int i = 0; i < 4; ++i)
            OnChar(32, 0);
        return true;
    }
    if (character == 13)
        return true;
    if (character < 32 || character == 127)
        return false;
    const char text = char(character & 0xFF);
    ReplaceSelection(&text, 1);
    return true;
}

bool CEditWidget::OnMouseDown(int32_t x, int32_t y, int32_t button)
{
    const bool result = CWidget::OnMouseDown(x, y, button);
    SetFocus(this);
    const int32_t index = PixelToIndex(x);
    SetCapture(this);
    m_dragging = true;
    m_anchor = m_caret = index;
    return result;
}

bool CEditWidget::OnMouseMove(int32_t x, int32_t y)
{
    const bool result = CWidget::OnMouseMove(x, y);
    if (m_dragging) {
        SetSelection(m_anchor, PixelToIndex(x));
        ScrollToCaret();
    }
    return result;
}

bool CEditWidget::OnMouseUp(int32_t x, int32_t y, int32_t button)
{
    const bool result = CWidget::OnMouseUp(x, y, button);
    ReleaseCapture();
    m_dragging = false;
    return result;
}

int32_t CEditWidget::LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element)
{
    if (CRef<CFont> font; ReadWidgetFont(desktop, element, &font))
        SetFont(font.Get());
    return CWidget::LoadFromXml(desktop, element) != 0 ? 3 : 0;
}

void CEditWidget::Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch)
{
    float r[4];
    IntersectClip(x, y, m_width, m_height, clip, r);
    // A field without a font has nothing to measure or draw its text with.
    if (m_font) {
        STextParams params{};
        params.options = TEXT_CLIP;
        params.clipLeft = r[0] + float(m_leftMargin);
        params.clipTop = r[1];
        params.clipWidth = r[2] - float(m_leftMargin) - float(m_rightMargin);
        params.clipHeight = r[3];
        const char* shown = m_text + std::clamp(m_scroll, 0, m_length);
        params.x = 3;
        params.y = 3;
        params.topColor = params.bottomColor = 0xFF000000u;
        m_font->DrawText(shown, params, *batch);
        params.x = 0;
        params.y = 0;
        params.topColor = params.bottomColor = m_colour;
        m_font->DrawText(shown, params, *batch);
        if (GetFocus() == this) {
            // Before the first visible character the caret is drawn at the
            // text origin until a key or drag scrolls it into view.
            const int32_t scroll = std::clamp(m_scroll, 0, m_length);
            params.x = m_caret >= scroll ? GetTextWidth(shown, m_caret - scroll) : 0;
            params.clipLeft -= 2.0f;
            params.topColor = params.bottomColor = Lighten(Lighten(m_colour));
            m_font->DrawChar('|', params, *batch);
        }
    }
    CWidget::Render(x, y, r, batch);
}

} // namespace kv
