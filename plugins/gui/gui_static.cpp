/*
 * Keeps, places and draws the text of text controls, and fades the alpha of one kind of them. A
 * control owns a heap copy of its text and a reference to its font, filled from a config node, a
 * message, a script or a template's copy; Draw aligns the text and sends it to the shared batch.
 * In the fading control, mouse enter and leave choose a target alpha and a step, and a timer then
 * calls Fade until the target is reached.
 */
#include "plugins/gui/gui_static.h"

#include <cmath>

#include "engine/base/heap_text.h"
#include "engine/draw2d/batch2d.h"
#include "engine/draw2d/font.h"
#include "kv/IConfigNode.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_system.h"

namespace kv::gui {
namespace {

// Adding and removing the timer must name the same callback, so both get it from here.
TimerCallback FadeTimer()
{
    return TimerThunk<CGuiFadingStatic, &CGuiFadingStatic::Fade>;
}

// Null without a GUI system. A control may thus start with no font: ReadProperties tries again,
// and Draw leaves the text out until there is one.
CFont* NewestFont()
{
    CGuiSystem* gui = Globals().gui;
    return gui ? gui->GetFont(nullptr) : nullptr;
}

} // namespace

void AlignText(const char* text, uint32_t alignment, const CFont& font, const SGuiRect& rect, int32_t* x,
               int32_t* y)
{
    float textWidth = 0.0f, textHeight = 0.0f;
    font.MeasureText(text, &textWidth, &textHeight, 1.0f, 1.0f);
    float top = 0.0f, left = 0.0f;
    // ALIGN_MIDDLE wins over ALIGN_BOTTOM, and ALIGN_CENTER over ALIGN_RIGHT; with no bits the
    // text sits at the top left. For a width of 101 and a text 40 wide, centring gives 50 - 20 =
    // 30 and right alignment 61. A text wider than the rectangle gets a negative offset: 30 wide
    // gives 15 - 20 = -5.
    if (alignment & ALIGN_MIDDLE)
        top = float(int32_t(rect.height) >> 1) - textHeight * 0.5f;
    else if (alignment & ALIGN_BOTTOM)
        top = rect.height - textHeight;
    if (alignment & ALIGN_CENTER)
        left = float(int32_t(rect.width) >> 1) - textWidth * 0.5f;
    else if (alignment & ALIGN_RIGHT)
        left = rect.width - textWidth;
    *x = int32_t(left);
    *y = int32_t(top);
}

CGuiStatic::CGuiStatic() : font(NewestFont())
{
    classCode = FourCC("stat");
    flags |= GUI_EVENTS_TO_PARENT;
}

CGuiStatic::~CGuiStatic()
{
    FreeHeapText(text);
    text = nullptr;
}

void CGuiStatic::Create(CGuiControl* newParent, const char* controlName, uint32_t createFlags)
{
    // GUI_SIMPLE is removed whatever the caller asks for, and events always go to the parent.
    CGuiControl::Create(newParent, controlName, (createFlags & ~GUI_SIMPLE) | GUI_EVENTS_TO_PARENT);
}

void CGuiStatic::SetText(const char* newText)
{
    if (newText == text)
        return;
    // Copied before the old text is freed, because newText may point into the middle of it.
    char* copy = CopyHeapText(newText);
    FreeHeapText(text);
    text = copy;
}

void CGuiStatic::SetFont(CFont* newFont)
{
    font.Reset(newFont);
}

int32_t CGuiStatic::HandleMessage(int32_t message, intptr_t value, int32_t spare)
{
    // For message 1 the value is a pointer to the new text. A null one is left to the base class
    // like any other message.
    if (message == 1 && value) {
        SetText(reinterpret_cast<const char*>(value));
        return 1;
    }
    return CGuiControl::HandleMessage(message, value, spare);
}

int32_t CGuiStatic::ReadProperties(IConfigNode* node)
{
    if (CGuiControl::ReadProperties(node) != 0)
        return 3;
    char attribute[257];
    if (ReadTextAttribute(node, "TextAlign", attribute, sizeof(attribute))) {
        // The attribute replaces the alignment as a whole, and unknown letters are skipped. "HV"
        // gives 4 + 8 = 12, centred both ways.
        alignment = 0;
        for (const char* c = attribute; *c; ++c) {
            switch (*c) {
            case 'B': case 'b': alignment += ALIGN_BOTTOM; break;
            case 'R': case 'r': alignment += ALIGN_RIGHT; break;
            case 'H': case 'h': alignment += ALIGN_CENTER; break;
            case 'V': case 'v': alignment += ALIGN_MIDDLE; break;
            default: break;
            }
        }
    }
    CGuiSystem* gui = Globals().gui;
    // A named font replaces the present one; without a name, GetFont is asked only if the control
    // has no font yet.
    if (gui && ReadTextAttribute(node, "Font", attribute, sizeof(attribute)))
        SetFont(gui->GetFont(attribute));
    else if (gui && !font)
        SetFont(gui->GetFont(nullptr));
    // A missing "Text" keeps the text a template's copy brought along.
    if (char* read = node->GetString("Text", nullptr, 0, nullptr)) {
        // The reader's copy comes from the process's one memory manager.
        FreeHeapText(text);
        // The reader's buffer is not kept as the text, since text is later freed with FreeHeapText
        // and so must come from CopyHeapText.
        text = CopyHeapText(read);
        ModuleMemory()->Free(read);
    }
    textColor = node->GetColor("TextColor", textColor);
    selectedTextColor = node->GetColor("SelectedTextColor", selectedTextColor);
    return 0;
}

void CGuiStatic::Draw(float x, float y, const SGuiRect& clip)
{
    if (!(flags & GUI_VISIBLE))
        return;
    // The text is aligned within the part of the control left after clipping. The position is
    // relative to that part's corner, which goes along as the clip origin.
    const SGuiRect rect = IntersectClip({x, y, float(width), float(height)}, clip);
    CBatch2D* batch = Globals().batch.Get();
    if (font && text && text[0] && batch) {
        STextParams params{};
        params.options = TEXT_CLIP | TEXT_ALPHA;
        AlignText(text, alignment, *font, rect, &params.x, &params.y);
        params.alpha = alpha;
        params.clipLeft = rect.left;
        params.clipTop = rect.top;
        params.clipWidth = rect.width;
        params.clipHeight = rect.height;
        params.topColor = params.bottomColor = (flags & GUI_SELECTED) ? selectedTextColor : textColor;
        font->DrawText(text, params, *batch);
    }
    // Runs with or without a text to draw, after it; a hidden control has already returned.
    CGuiControl::Draw(x, y, clip);
}

void CGuiStatic::CopyStaticInto(CGuiStatic* copy) const
{
    // The font is shared, with a reference added for the copy, while the text is duplicated, so
    // either control can be destroyed first.
    copy->SetFont(CRef<CFont>::Share(font.Get()).Detach());
    copy->SetText(text);
    copy->alignment = alignment;
    copy->textColor = textColor;
    copy->selectedTextColor = selectedTextColor;
}

CGuiControl* CGuiStatic::Clone(CGuiControl* newParent, const char* cloneName)
{
    // The cast needs the base Clone to make a control of this object's own class.
    auto* copy = static_cast<CGuiStatic*>(CGuiControl::Clone(newParent, cloneName));
    if (copy)
        CopyStaticInto(copy);
    return copy;
}

CGuiFadingStatic::CGuiFadingStatic()
{
    classCode = FourCC("fade");
}

CGuiFadingStatic::~CGuiFadingStatic()
{
    // The timer was added with this object's pointer, so it must be gone before the object is.
    if (CGuiSystem* gui = Globals().gui)
        gui->RemoveTimer(this, FadeTimer());
}

int32_t CGuiFadingStatic::HandleMessage(int32_t message, intptr_t value, int32_t)
{
    if (message == 1 && value) {
        SetText(reinterpret_cast<const char*>(value));
        return 1;
    }
    // Other messages end here, unlike in CGuiStatic, which passes them to CGuiControl.
    return 0;
}

int32_t CGuiFadingStatic::ReadProperties(IConfigNode* node)
{
    if (CGuiStatic::ReadProperties(node) != 0)
        return 3;
    minAlpha = node->GetFloat("MinAlpha", minAlpha);
    maxAlpha = node->GetFloat("MaxAlpha", maxAlpha);
    // Converting a float outside the range of uint32_t is undefined, so negative, too large and
    // NaN values keep the current time. Fractions are cut: 1.9 becomes 1.
    auto milliseconds = [](float value, uint32_t current) {
        return value >= 0.0f && value < 4294967295.0f ? uint32_t(value) : current;
    };
    fadeIn = milliseconds(node->GetFloat("FadeIn", float(fadeIn)), fadeIn);
    fadeOut = milliseconds(node->GetFloat("FadeOut", float(fadeOut)), fadeOut);
    SetAlpha(minAlpha);
    return 0;
}

void CGuiFadingStatic::OnMouseEnter()
{
    CGuiStatic::OnMouseEnter();
    startAlpha = alpha;
    targetAlpha = maxAlpha;
    // Measured from the present alpha, so a fade that turns back midway still takes the full time.
    // From 0.1 to 1.0 in 10 ms the step is 0.09.
    step = (maxAlpha - alpha) / float(fadeIn);
    StartFade();
}

void CGuiFadingStatic::OnMouseLeave()
{
    CGuiStatic::OnMouseLeave();
    startAlpha = alpha;
    targetAlpha = minAlpha;
    step = -((alpha - minAlpha) / float(fadeOut));
    StartFade();
}

void CGuiFadingStatic::StartFade()
{
    // A running timer picks up the new target and step at its next Fade, so no second one is
    // added.
    if (active)
        return;
    active = 1;
    if (CGuiSystem* gui = Globals().gui)
        gui->AddTimer(this, float(step > 0.0f ? fadeIn : fadeOut), FadeTimer(), 0);
}

bool CGuiFadingStatic::Fade(float elapsed, int32_t)
{
    // A fade time of 0 has no finite step: the fade ends at once.
    if (!std::isfinite(step)) {
        alpha = targetAlpha;
    } else {
        alpha += elapsed * step;
        // The step's sign tells which side is past the target. From 0.1 at 0.09 per ms, 16 ms
        // would give 1.54, which is held to 1.0.
        if (step > 0.0f ? alpha > targetAlpha : alpha < targetAlpha)
            alpha = targetAlpha;
    }
    // Exact comparison works because an overshoot is set to the target itself.
    active = alpha != targetAlpha ? 1 : 0;
    return active != 0;
}

CGuiControl* CGuiFadingStatic::Clone(CGuiControl* newParent, const char* cloneName)
{
    auto* copy = static_cast<CGuiFadingStatic*>(CGuiStatic::Clone(newParent, cloneName));
    if (!copy)
        return nullptr;
    // Only the settings are copied. The step, target and active flag keep their initial values, so
    // the copy starts with no fade running.
    copy->maxAlpha = maxAlpha;
    copy->minAlpha = minAlpha;
    copy->fadeIn = fadeIn;
    copy->fadeOut = fadeOut;
    return copy;
}

} // namespace kv::gui
