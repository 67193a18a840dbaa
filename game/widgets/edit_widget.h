#pragma once
// A one-line text entry field: typed through character events, edited with
// the caret keys, Delete and Backspace, selected with Shift or a pointer drag,
// cut to the clipboard with Shift+Delete. The text scrolls to keep the caret
// in view.

#include <cstdint>

#include "game/widgets/widget.h"
#include "kv/Ref.h"

namespace kv {

class CFont;

class CEditWidget : public CWidget {
public:
    // The text never grows past this many characters; longer replacements
    // are refused whole, so a flood of input cannot exhaust memory.
    static constexpr int32_t MAX_LENGTH = 1 << 20;

    CEditWidget();

    void Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch) override;
    bool OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    bool OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    bool OnKeyDown(int32_t key, uint32_t modifiers) override;
    bool OnChar(int32_t character, uint32_t modifiers) override;
    int32_t LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element) override;

    void SetFont(CFont* font);
    int32_t GetTextWidth(const char* text, int32_t count) const;
    int32_t IndexToPixel(int32_t index) const;
    int32_t PixelToIndex(int32_t x) const;
    // Indices are held to the text; an anchor of -1 collapses at the caret.
    void SetSelection(int32_t anchor, int32_t caret);
    void ScrollToCaret();
    void ReplaceSelection(const char* text, int32_t count);
    void DeleteSelection() { ReplaceSelection("", 0); }
    void CopySelection() const;
    void CutSelection();
    void CaretLeft(bool extend);
    void CaretRight(bool extend);
    void CaretHome(bool extend);
    void CaretEnd(bool extend);

    const char* GetText() const { return m_text; }
    int32_t GetLength() const { return m_length; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetCaret() const { return m_caret; }
    int32_t GetAnchor() const { return m_anchor; }
    int32_t GetScroll() const { return m_scroll; }
    CFont* GetFont() const { return m_font.Get(); }

    // (widget, key code, modifier bits) on every key press.
    CWidgetDelegate onKey;

protected:
    ~CEditWidget() override;

private:
    void MoveCaret(int32_t position, bool extend);
    int32_t GlyphWidth(uint8_t character) const;

    int32_t m_scroll = 0;
    int32_t m_anchor = 0;
    int32_t m_caret = 0;
    int32_t m_leftMargin = 20;
    int32_t m_rightMargin = 20;
    CRef<CFont> m_font;
    char* m_text = nullptr;
    int32_t m_capacity = 512;
    int32_t m_length = 0;
    bool m_dragging = false;
};

} // namespace kv
