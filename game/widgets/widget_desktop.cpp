#include "game/widgets/widget_desktop.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/draw2d/batch2d.h"
#include "engine/base/input_decoder.h"
#include "engine/draw2d/font.h"
#include "game/widgets/screen_build.h"
#include "game/widgets/widget_resources.h"
#include "kv/IConfigNode.h"
#include "kv/IInput.h"
#include "kv/IMemory.h"
#include "kv/InputEvent.h"
#include "kv/Ref.h"
#include "kv/Types.h"
#include "platform/dinput/keyboard_repeat.h"
#include "platform/os/os.h"

namespace kv {

CWidgetDesktop* CWidgetDesktop::s_desktop = nullptr;
CRef<IWidgetResources> CWidgetDesktop::s_resources;

namespace {

// Float to integer toward zero, as C's conversion does, held to the 32-bit
// range.
int32_t Truncate(float value)
{
    if (!(value > -2147483648.0f))
        return value != value ? 0 : INT32_MIN;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(value);
}

} // namespace

CWidgetDesktop::CWidgetDesktop(const SScreenRect* rect, IInput* input, CBatch2D* batch, IWidgetResources* resources)
    // The desktop reports a button's type code.
    : CWidget(TypeCodeOf(WidgetKind::Button)), m_input(CRef<IInput>::Share(input)), m_batch(CRef<CBatch2D>::Share(batch))
{
    ForgetSharedWidgets();
    s_resources = CRef<IWidgetResources>::Share(resources);
    s_desktop = this;
    m_rect = static_cast<SScreenRect*>(ModuleMemory()->Alloc(sizeof(SScreenRect)));
    if (m_rect && rect)
        *m_rect = *rect;
    if (rect) {
        m_left = rect->left;
        m_top = rect->top;
        SetSize(rect->width, rect->height);
    }
    memset(m_repeatSlots, 0, sizeof(m_repeatSlots));
    if (input)
        input->RegisterHandler(this, false);
    SetHover(nullptr);
    CWidget::ForgetSharedWidgets();
    m_repeatDelay = RepeatDelayFor(dinput::KeyboardDelay());
    m_repeatInterval = RepeatIntervalFor(dinput::KeyboardSpeed());
}

CWidgetDesktop::~CWidgetDesktop()
{
    if (m_input) {
        m_input->ReservedB(0);
        m_input->UnregisterHandler(this);
    }
    s_resources.Reset();
    ModuleMemory()->Free(m_rect);
    s_desktop = nullptr;
}

uint32_t CWidgetDesktop::RepeatDelayFor(int32_t delaySetting)
{
    return uint32_t(delaySetting + 1) * 250u;
}

uint32_t CWidgetDesktop::RepeatIntervalFor(int32_t speedSetting)
{
    // 27.5 / 31 as a 32-bit float, so that Windows' keyboard speed steps
    // give the same repeat intervals.
    constexpr float STEP = 27.5f / 31.0f;
    static_assert(std::bit_cast<uint32_t>(STEP) == 0x3F6318C6u);
    return uint32_t(1000.0f / (float(uint32_t(speedSetting)) * STEP + 2.5f));
}

void CWidgetDesktop::CursorInFrame(const CWidget* widget, int32_t* x, int32_t* y) const
{
    *x = Truncate(m_cursorX);
    *y = Truncate(m_cursorY);
    ScreenToLocal(widget, x, y);
}

bool CWidgetDesktop::PassesRepeatGate(int32_t code, uint32_t now)
{
    // Codes beyond the table (none of the input module's own) pass ungated
    // rather than reading past it.
    if (code < 0 || uint32_t(code) >= REPEAT_SLOTS)
        return true;
    uint32_t& slot = m_repeatSlots[code];
    if (slot == 0) {
        slot = now + m_repeatDelay;
        return true;
    }
    if (now < slot + m_repeatInterval)
        return false;
    slot = now;
    return true;
}

int32_t CWidgetDesktop::OnInputEvent(const SInputEvent* event)
{
    if (!event)
        return 0;
    const SInputAction input = DecodeInputEvent(*event);
    const uint32_t now = uint32_t(os::Milliseconds());
    int32_t x = 0, y = 0;
    switch (input.action) {
    case EInputAction::ButtonDown: {
        // The press goes to the widget under the pointer now, also when
        // widgets were shown, hidden, made or destroyed under a pointer
        // that has not moved since (a box that opens under it).
        if (HoverIsStale() && !GetCapture())
            UpdateHover();
        CWidget* hover = GetHover();
        if (!hover)
            return 0;
        CursorInFrame(hover, &x, &y);
        hover->OnMouseDown(x, y, input.code);
        return GetCapture() || GetHover();
    }
    case EInputAction::KeyDown:
    case EInputAction::CharDown: {
        CWidget* focus = GetFocus();
        if (!focus || !PassesRepeatGate(input.code, now))
            return 0;
        if (input.action == EInputAction::KeyDown)
            return focus->OnKeyDown(input.code, input.modifiers);
        return focus->OnChar(input.character, input.modifiers);
    }
    case EInputAction::ButtonUp: {
        bool consumed = false;
        if (CWidget* capture = GetCapture()) {
            CursorInFrame(capture, &x, &y);
            capture->OnMouseUp(x, y, input.code);
            consumed = true;
        }
        if (!GetCapture())
            UpdateHover();
        CWidget* hover = GetHover();
        if (hover && hover != GetCapture()) {
            hover->OnMouseEnter();
            return !(hover->GetFlagWord() & WIDGET_MOUSE_TO_PARENT);
        }
        return consumed;
    }
    case EInputAction::KeyUp:
    case EInputAction::CharUp: {
        CWidget* focus = GetFocus();
        if (!focus)
            return 0;
        if (input.code >= 0 && uint32_t(input.code) < REPEAT_SLOTS)
            m_repeatSlots[input.code] = 0;
        if (input.action == EInputAction::CharUp)
            return 0;
        return focus->OnKeyUp(input.code, input.modifiers);
    }
    case EInputAction::MoveX:
    case EInputAction::MoveY: {
        // The pointer is held to the screen as the GUI module holds the
        // cursor it draws: both take the same moves, so the arrow the player
        // sees is where a press lands.
        const bool horizontal = input.action == EInputAction::MoveX;
        MovePointer(horizontal ? m_cursorX : m_cursorY, input.code, float(horizontal ? m_width : m_height));
        UpdateHover();
        return 0;
    }
    case EInputAction::Wheel: {
        CWidget* focus = GetFocus();
        if (!focus)
            return 0;
        if (input.code > 0)
            focus->OnWheelUp();
        else if (input.code < 0)
            focus->OnWheelDown();
        return 1;
    }
    default:
        return 0;
    }
}

void CWidgetDesktop::UpdateHover()
{
    int32_t x = 0, y = 0;
    if (CWidget* capture = GetCapture()) {
        CursorInFrame(capture, &x, &y);
        capture->OnMouseMove(x, y);
        return;
    }
    SetHoverStale(false);
    const int32_t sx = Truncate(m_cursorX);
    const int32_t sy = Truncate(m_cursorY);
    CWidget* hover = GetHover();
    if (hover && ContainsPoint(hover, sx, sy)) {
        const uint32_t hoverFlags = hover->GetFlagWord();
        if ((hoverFlags & WIDGET_DISABLED) || !(hoverFlags & WIDGET_VISIBLE)) {
            DropHover();
        } else {
            CWidget* hit = HitTest(this, sx, sy);
            if (hit && hit != hover) {
                CursorInFrame(hover, &x, &y);
                hover->OnMouseMove(x, y);
                hover->OnMouseLeave();
                SetHover(hit);
                hit->OnMouseEnter();
            }
            // The enter and leave calls may have changed the hover.
            if (CWidget* current = GetHover()) {
                CursorInFrame(current, &x, &y);
                current->OnMouseMove(x, y);
            }
            return;
        }
    } else if (hover) {
        CursorInFrame(hover, &x, &y);
        hover->OnMouseMove(x, y);
        hover->OnMouseLeave();
        SetHover(nullptr);
    }
    if (CWidget* hit = HitTest(this, sx, sy)) {
        hit->OnMouseEnter();
        CursorInFrame(hit, &x, &y);
        hit->OnMouseMove(x, y);
        SetHover(hit);
    }
}

CWidget* CWidgetDesktop::HitTest(CWidget* start, int32_t x, int32_t y)
{
    if (!start)
        start = this;
    const uint32_t startFlags = start->GetFlagWord();
    if ((startFlags & WIDGET_DISABLED) || startFlags == 0 || !ContainsPoint(start, x, y))
        return nullptr;
    CWidget* child = HitTestChildren(start, x, y);
    return child ? child : start;
}

CWidget* CWidgetDesktop::HitTestChildren(CWidget* owner, int32_t x, int32_t y)
{
    for (uint32_t i = 0; i < owner->GetChildCount(); ++i) {
        CWidget* child = owner->GetChild(i);
        const uint32_t childFlags = child->GetFlagWord();
        if (!(childFlags & WIDGET_VISIBLE) || (childFlags & WIDGET_NO_HIT) || !ContainsPoint(child, x, y))
            continue;
        if (child->GetChildCount() != 0) {
            if (CWidget* inner = HitTestChildren(child, x, y))
                return inner;
        }
        return child;
    }
    return nullptr;
}

void CWidgetDesktop::Update(float)
{
    CWidget* focus = GetFocus();
    if (focus && !(focus->GetFlagWord() & WIDGET_VISIBLE))
        SetFocus(nullptr);
    CWidget* hover = GetHover();
    if (hover && !(hover->GetFlagWord() & WIDGET_VISIBLE))
        DropHover();
    // Windows sends a move to the window under a still cursor when windows
    // are shown, hidden or moved around it: a button that shows again
    // under the pointer, or whose box closed with the pointer on it, looks
    // as the pointer says by the frame that draws it.
    if (HoverIsStale() && !GetCapture())
        UpdateHover();
}

void CWidgetDesktop::RenderAll(const float clip[4])
{
    CWidget::Render(m_left, m_top, clip, m_batch.Get());
}

CWidget* CWidgetDesktop::CreateFromXml(CWidget* owner, IConfigNode* node, CScreenBuild* build)
{
    if (!node || m_nesting >= MAX_NESTING)
        return nullptr;
    CScreenBuild* const outer = m_build;
    if (build)
        m_build = build;
    ++m_nesting;
    CWidget* last = nullptr;
    for (CRef<IConfigNode> n(node->FirstChild(nullptr)); n;) {
        if (m_build && m_build->TooManyControls()) {
            last = nullptr;
            break;
        }
        CRef<IConfigNode> next(owner ? n->NextSibling(nullptr) : nullptr);
        if (n->GetType() == CONFIG_NODE_ELEMENT) {
            const char* element = n->GetName();
            for (const SWidgetType& type : WidgetTypeTable) {
                if (!type.create || strcmp(type.element, element) != 0)
                    continue;
                if (m_build && !m_build->CountControl())
                    break;
                CWidget* widget = type.create();
                if (!widget)
                    break;
                if (widget->LoadFromXml(this, n.Get()) != 0) {
                    widget->Destroy(1);
                    last = nullptr;
                } else {
                    if (owner)
                        widget->SetParent(owner);
                    last = widget;
                }
                break;
            }
        }
        n = std::move(next);
    }
    --m_nesting;
    m_build = outer;
    return last;
}

void CWidgetDesktop::AlignText(const char* text, uint32_t align, CFont* font, const float rect[4], int32_t* outX,
                               int32_t* outY)
{
    float tw = 0.0f, th = 0.0f;
    if (font && text)
        font->MeasureText(text, &tw, &th, 1.0f, 1.0f);
    if (outY) {
        if (align & ALIGN_VCENTER)
            *outY = Truncate(float(Truncate(rect[3]) >> 1) - th * 0.5f);
        else if (align & ALIGN_BOTTOM)
            *outY = Truncate(rect[3] - th);
        else
            *outY = 0;
    }
    if (outX) {
        if (align & ALIGN_HCENTER)
            *outX = Truncate(float(Truncate(rect[2]) >> 1) - tw * 0.5f);
        else if (align & ALIGN_RIGHT)
            *outX = Truncate(rect[2] - tw);
        else
            *outX = 0;
    }
}

} // namespace kv
