#pragma once
// The display widgets of the screen files: a static text in a bitmap font
// with a vertical colour gradient, and a bitmap showing one texture. Both
// pass pointer events on to their parent; a bitmap without children is not
// hit at all, so decoration never takes clicks from the controls around it.

#include <cstdint>

#include "game/widgets/widget.h"
#include "kv/Ref.h"

struct IImage;

namespace kv {

class CFont;

class CStaticWidget : public CWidget {
public:
    CStaticWidget();

    void Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch) override;
    int32_t LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element) override;

    // Null is ignored.
    void SetText(const char* text);

    const char* GetText() const { return m_text; }
    const char* GetTextId() const { return m_textId; }
    uint32_t GetAlign() const { return m_align; }
    uint32_t GetTopColour() const { return m_topColour; }
    uint32_t GetBottomColour() const { return m_bottomColour; }
    uint32_t GetSelectedColour() const { return m_selectedColour; }
    CFont* GetFont() const { return m_font.Get(); }

protected:
    ~CStaticWidget() override;

    char* m_textId = nullptr;
    char* m_text = nullptr;
    uint32_t m_align = 0;
    uint32_t m_topColour = 0xFFFFFFFFu;
    uint32_t m_bottomColour = 0xFFFFFFFFu;
    uint32_t m_selectedColour = 0xFFFFFFFFu;
    CRef<CFont> m_font;
};

class CBitmapWidget : public CWidget {
public:
    CBitmapWidget();

    void Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch) override;
    int32_t LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element) override;

    void SetImage(IImage* image);
    IImage* GetImage() const { return m_image.Get(); }

protected:
    ~CBitmapWidget() override;

private:
    CRef<IImage> m_image;
};

CWidget* CreateStaticWidget();
CWidget* CreateBitmapWidget();

} // namespace kv
