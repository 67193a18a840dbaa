#pragma once
// Text controls: a static text in a font with alignment and colours, and a
// static text whose alpha fades up while the mouse is over it.

#include <cstdint>

#include "engine/draw2d/font.h"
#include "kv/Ref.h"
#include "plugins/gui/gui_control.h"

namespace kv::gui {

enum TextAlign : uint32_t {
    ALIGN_BOTTOM = 1,
    ALIGN_RIGHT = 2,
    ALIGN_CENTER = 4,
    ALIGN_MIDDLE = 8,
};

class CGuiStatic : public CGuiControl {
public:
    static CGuiStatic* New() { return new CGuiStatic; }

    CGuiStatic();
    ~CGuiStatic() override;
    const char* GetTypeName() override { return "GuiStatic"; }
    const char* ScriptClassName() const override { return "CGuiStatic"; }
    CGuiControl* Clone(CGuiControl* newParent, const char* cloneName) override;
    int32_t HandleMessage(int32_t message, intptr_t value, int32_t spare) override;
    void Create(CGuiControl* newParent, const char* controlName, uint32_t createFlags) override;
    int32_t ReadProperties(IConfigNode* node) override;
    void Draw(float x, float y, const SGuiRect& clip) override;

    void SetText(const char* newText);
    // Takes over the caller's reference.
    void SetFont(CFont* newFont);

    char* text = nullptr;
    uint32_t alignment = 0;
    uint32_t textColor = 0xFFFFFFFFu;
    uint32_t selectedTextColor = 0xFFFFFFFFu;
    CRef<CFont> font;

protected:
    // The static clone's work on a control made by the caller.
    void CopyStaticInto(CGuiStatic* copy) const;
};

class CGuiFadingStatic final : public CGuiStatic {
public:
    static CGuiFadingStatic* New() { return new CGuiFadingStatic; }

    CGuiFadingStatic();
    ~CGuiFadingStatic() override;
    const char* GetTypeName() override { return "GuiFadingStatic"; }
    const char* ScriptClassName() const override { return "CGuiFadingStatic"; }
    CGuiControl* Clone(CGuiControl* newParent, const char* cloneName) override;
    int32_t HandleMessage(int32_t message, intptr_t value, int32_t spare) override;
    int32_t ReadProperties(IConfigNode* node) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;

    bool Fade(float elapsed, int32_t user);

    uint8_t active = 0;
    float startAlpha = 0.0f;
    float targetAlpha = 0.0f;
    uint32_t fadeIn = 10; // milliseconds
    uint32_t fadeOut = 10;
    float maxAlpha = 1.0f;
    float minAlpha = 0.1f;
    float step = 0.0f; // alpha per millisecond

private:
    void StartFade();
};

// The text's position in the rectangle for the alignment bits, relative to
// the rectangle's corner.
void AlignText(const char* text, uint32_t alignment, const CFont& font, const SGuiRect& rect, int32_t* x,
               int32_t* y);

} // namespace kv::gui
