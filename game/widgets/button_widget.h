#pragma once
// The clickable controls of the screen files: a button with three looks
// (normal, mouse over, pressed) whose children move by a push offset while
// it is held, and a checkbox that toggles its selected state on each click
// and has three more looks for the ticked state.

#include <cstdint>

#include "game/widgets/widget.h"
#include "kv/IImage.h"
#include "kv/Ref.h"

namespace kv {

// The primary pointer button's code; a click is its press and release.
constexpr int32_t WIDGET_CLICK_BUTTON = 111;

class CButtonWidget : public CWidget {
public:
    enum StateBit : uint32_t {
        STATE_PRESSED = 0x1,
        STATE_INSIDE = 0x2,
    };
    static constexpr int32_t IMAGE_COUNT = 3;

    CButtonWidget();

    void Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch) override;
    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    bool OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    bool OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    void OnHoverLost() override;
    int32_t LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element) override;
    void Reset() override;

    virtual void ApplyPushOffset();
    // state 0 normal, 1 mouse over, 2 pressed; other states are ignored.
    virtual void SetImage(int32_t state, IImage* image);

    uint32_t GetState() const { return m_state; }
    int32_t GetPressCount() const { return m_pressCount; }
    int32_t GetPushOffsetX() const { return m_pushX; }
    int32_t GetPushOffsetY() const { return m_pushY; }
    IImage* GetImage(int32_t state) const { return m_images[state].Get(); }

protected:
    ~CButtonWidget() override = default;

    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // Whether a release of the primary button at the point is a click: it
    // is inside, and the button can still be hit.
    bool ReleaseClicks(int32_t x, int32_t y) const;
    // The image for the current pressed and inside bits out of three looks.
    IImage* LookFrom(const CRef<IImage> images[IMAGE_COUNT]) const;
    void DrawLook(IImage* image, int32_t x, int32_t y, const float clip[4], CBatch2D* batch);
    // Reads the three keys into the setter, each texture keeping one reference.
    template <class Setter>
    static void LoadImages(IConfigNode* element, const char* const keys[IMAGE_COUNT], Setter set);

    uint32_t m_state = 0;
    CRef<IImage> m_images[IMAGE_COUNT];
    int32_t m_pressCount = 0;
    int32_t m_pushX = 0;
    int32_t m_pushY = 0;
};

class CCheckboxWidget : public CButtonWidget {
public:
    CCheckboxWidget() = default;

    void Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch) override;
    bool OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    int32_t LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element) override;
    void Reset() override;

    virtual void SetSelImage(int32_t state, IImage* image);

    IImage* GetSelImage(int32_t state) const { return m_selImages[state].Get(); }

protected:
    ~CCheckboxWidget() override = default;

private:
    CRef<IImage> m_selImages[IMAGE_COUNT];
};

// The intersection of two {x, y, width, height} rectangles; the width or
// height may come out negative.
void IntersectRect(const float a[4], const float b[4], float out[4]);

CWidget* CreateButtonWidget();
CWidget* CreateCheckboxWidget();

} // namespace kv
