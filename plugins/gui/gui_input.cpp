// The GUI system's input handler: cursor movement, hover tracking, hit
// testing, buttons to the hover or capture control and keys, through the
// key-repeat gate, to the focus control.

#include "kv/InputEvent.h"
#include "plugins/gui/gui_control.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_system.h"

namespace kv::gui {
namespace {

constexpr int32_t LAST_BUTTON = 142;

bool IsButton(int32_t code)
{
    return code >= BUTTON_0 && code <= LAST_BUTTON;
}

} // namespace

int32_t CGuiSystem::OnInputEvent(const SInputEvent* event)
{
    if (!event || event->deviceIndex != 0)
        return 0;
    switch (event->type) {
    case EVENT_PRESSED:
        return IsButton(event->value) ? OnButtonPressed(*event) : OnKeyPressed(*event);
    case EVENT_RELEASED:
        return IsButton(event->value) ? OnButtonReleased(*event) : OnKeyReleased(*event);
    case EVENT_AXIS_X_INC:
    case EVENT_AXIS_X_DEC:
    case EVENT_AXIS_Y_INC:
    case EVENT_AXIS_Y_DEC: {
        if (!m_cursorVisible)
            return 0;
        const bool horizontal = event->type <= EVENT_AXIS_X_DEC;
        float& axis = horizontal ? m_mouseX : m_mouseY;
        axis += float(event->value);
        if (axis < 0.0f)
            axis = 0.0f;
        // The pointer stays on the screen Init was given, so that it comes
        // back as soon as the mouse turns.
        const float limit = (horizontal ? m_screenWidth : m_screenHeight) - 1.0f;
        if (limit >= 0.0f && axis > limit)
            axis = limit;
        UpdateHover();
        return 0;
    }
    case EVENT_AXIS_Z_INC:
    case EVENT_AXIS_Z_DEC: {
        CGuiControl* focus = Globals().focus;
        if (!focus)
            return 0;
        if (event->value > 0)
            focus->OnWheelUp();
        else if (event->value < 0)
            focus->OnWheelDown();
        return 1;
    }
    default:
        return 0;
    }
}

int32_t CGuiSystem::OnButtonPressed(const SInputEvent& event)
{
    SGuiGlobals& globals = Globals();
    if (globals.hover) {
        int32_t x = int32_t(m_mouseX), y = int32_t(m_mouseY);
        globals.hover->ScreenToLocal(&x, &y);
        globals.hover->OnMouseDown(x, y, event.value);
    }
    return globals.capture || globals.hover ? 1 : 0;
}

int32_t CGuiSystem::OnButtonReleased(const SInputEvent& event)
{
    SGuiGlobals& globals = Globals();
    int32_t consumed = 0;
    if (globals.capture) {
        int32_t x = int32_t(m_mouseX), y = int32_t(m_mouseY);
        globals.capture->ScreenToLocal(&x, &y);
        globals.capture->OnMouseUp(x, y, event.value);
        consumed = 1;
    }
    if (!globals.capture)
        UpdateHover();
    if (globals.hover && globals.hover != globals.capture) {
        globals.hover->OnMouseEnter();
        // The hover may have gone while it was entered.
        if (globals.hover && !(globals.hover->flags & GUI_EVENTS_TO_PARENT))
            consumed = 1;
    }
    return consumed;
}

int32_t CGuiSystem::OnKeyPressed(const SInputEvent& event)
{
    CGuiControl* focus = Globals().focus;
    if (!focus)
        return 0;
    const uint32_t now = Now();
    uint32_t& due = m_keyRepeat[uint32_t(event.value) % KEY_CODES];
    if (due > 0 && now < due + m_repeatInterval)
        return 0;
    due = due > 0 ? now : now + m_repeatDelay;
    if (event.character == 0)
        return focus->OnKeyDown(event.value, event.modifiers) ? 1 : 0;
    return focus->OnChar(event.character, event.modifiers) ? 1 : 0;
}

int32_t CGuiSystem::OnKeyReleased(const SInputEvent& event)
{
    CGuiControl* focus = Globals().focus;
    if (!focus)
        return 0;
    m_keyRepeat[uint32_t(event.value) % KEY_CODES] = 0;
    if (event.character != 0)
        return 0;
    return focus->OnKeyUp(event.value, event.modifiers) ? 1 : 0;
}

void CGuiSystem::UpdateHover()
{
    SGuiGlobals& globals = Globals();
    const int32_t mouseX = int32_t(m_mouseX), mouseY = int32_t(m_mouseY);
    if (globals.capture) {
        int32_t x = mouseX, y = mouseY;
        globals.capture->ScreenToLocal(&x, &y);
        globals.capture->OnMouseMove(x, y);
        return;
    }
    if (CGuiControl* hover = globals.hover) {
        const bool inside = hover->ContainsPoint(mouseX, mouseY);
        if (inside && !(hover->flags & GUI_DISABLED) && (hover->flags & GUI_VISIBLE)) {
            CGuiControl* target = HitTestControls(m_desktop, mouseX, mouseY);
            if (target != hover) {
                hover->OnMouseLeave();
                globals.hover = target;
                if (target)
                    target->OnMouseEnter();
            }
            // No control may be under the mouse any more (a hit test that
            // finds nothing), or the handlers may have removed it.
            if (globals.hover) {
                int32_t x = mouseX, y = mouseY;
                globals.hover->ScreenToLocal(&x, &y);
                globals.hover->OnMouseMove(x, y);
            }
            return;
        }
        if (!inside)
            hover->OnMouseLeave();
        globals.hover = nullptr;
        m_currentCursor = DefaultCursor();
    }
    CGuiControl* target = HitTestControls(m_desktop, mouseX, mouseY);
    if (!target)
        return;
    target->OnMouseEnter();
    int32_t x = mouseX, y = mouseY;
    target->ScreenToLocal(&x, &y);
    target->OnMouseMove(x, y);
    globals.hover = target;
}

CGuiControl* CGuiSystem::HitTestControls(CGuiControl* start, int32_t x, int32_t y)
{
    if (!start)
        start = m_desktop;
    if (!start || (start->flags & GUI_DISABLED) || start->flags == 0 || !start->ContainsPoint(x, y))
        return nullptr;
    for (CGuiControl* child = start->firstChild; child; child = child->nextSibling) {
        const uint32_t flags = child->flags;
        if (!(flags & GUI_VISIBLE) || (flags & (GUI_CHILD | GUI_DISABLED)) == (GUI_CHILD | GUI_DISABLED) ||
            (flags & GUI_NO_HIT) || !child->ContainsPoint(x, y))
            continue;
        if (!child->firstChild)
            return child;
        CGuiControl* deeper = HitTestControls(child, x, y);
        return deeper ? deeper : child;
    }
    return start;
}

} // namespace kv::gui
