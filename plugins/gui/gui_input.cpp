// The GUI system's input handler: cursor movement, hover tracking, hit
// testing, buttons to the hover or capture control and keys, through the
// key-repeat gate, to the focus control.

#include "engine/base/input_decoder.h"
#include "kv/InputEvent.h"
#include "plugins/gui/gui_control.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_system.h"

namespace kv::gui {

// Returns 1 when a control took the input and 0 otherwise. Pointer moves return 0 even though they
// update the hover.
int32_t CGuiSystem::OnInputEvent(const SInputEvent* event)
{
    if (!event)
        return 0;
    const SInputAction input = DecodeInputEvent(*event);
    switch (input.action) {
    case EInputAction::ButtonDown:
        return OnButtonPressed(input);
    case EInputAction::ButtonUp:
        return OnButtonReleased(input);
    case EInputAction::KeyDown:
    case EInputAction::CharDown:
        return OnKeyPressed(input);
    case EInputAction::KeyUp:
    case EInputAction::CharUp:
        return OnKeyReleased(input);
    case EInputAction::MoveX:
    case EInputAction::MoveY: {
        // While the cursor is hidden the position stays where it was, and no hover or move handler
        // runs.
        if (!m_cursorVisible)
            return 0;
        // The pointer stays on the screen Init was given, so that it comes
        // back as soon as the mouse turns.
        const bool horizontal = input.action == EInputAction::MoveX;
        MovePointer(horizontal ? m_mouseX : m_mouseY, input.code, horizontal ? m_screenWidth : m_screenHeight);
        UpdateHover();
        return 0;
    }
    // The wheel goes to the focus, not to the control under the pointer, and counts as consumed
    // once there is a focus.
    case EInputAction::Wheel: {
        CGuiControl* focus = Globals().focus;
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

int32_t CGuiSystem::OnButtonPressed(const SInputAction& input)
{
    SGuiGlobals& globals = Globals();
    if (globals.hover) {
        int32_t x = int32_t(m_mouseX), y = int32_t(m_mouseY);
        globals.hover->ScreenToLocal(&x, &y);
        globals.hover->OnMouseDown(x, y, input.code);
    }
    // Read after OnMouseDown, whose handler may have changed the hover or set the capture.
    return globals.capture || globals.hover ? 1 : 0;
}

int32_t CGuiSystem::OnButtonReleased(const SInputAction& input)
{
    SGuiGlobals& globals = Globals();
    int32_t consumed = 0;
    if (globals.capture) {
        int32_t x = int32_t(m_mouseX), y = int32_t(m_mouseY);
        globals.capture->ScreenToLocal(&x, &y);
        globals.capture->OnMouseUp(x, y, input.code);
        consumed = 1;
    }
    // UpdateHover leaves the hover alone while there is a capture, so once OnMouseUp has let it go
    // the control now under the pointer must be looked up.
    if (!globals.capture)
        UpdateHover();
    // OnMouseEnter can reach a control that is already the hover, so its handler must bear being
    // called again without a leave in between.
    if (globals.hover && globals.hover != globals.capture) {
        globals.hover->OnMouseEnter();
        // The hover may have gone while it was entered.
        if (globals.hover && !(globals.hover->flags & GUI_EVENTS_TO_PARENT))
            consumed = 1;
    }
    return consumed;
}

int32_t CGuiSystem::OnKeyPressed(const SInputAction& input)
{
    CGuiControl* focus = Globals().focus;
    if (!focus)
        return 0;
    const uint32_t now = Now();
    // The unsigned remainder keeps any code inside the table; codes a multiple of KEY_CODES apart
    // share a slot.
    uint32_t& due = m_keyRepeat[uint32_t(input.code) % KEY_CODES];
    if (due > 0 && now < due + m_repeatInterval)
        return 0;
    // A slot of 0 means the key is up. With a delay of 500 and an interval of 50, a press at 1000
    // passes and stores 1500; repeats are dropped until 1550, which passes and stores 1550, so the
    // next one passes at 1600.
    due = due > 0 ? now : now + m_repeatDelay;
    if (input.action == EInputAction::KeyDown)
        return focus->OnKeyDown(input.code, input.modifiers) ? 1 : 0;
    return focus->OnChar(input.character, input.modifiers) ? 1 : 0;
}

int32_t CGuiSystem::OnKeyReleased(const SInputAction& input)
{
    CGuiControl* focus = Globals().focus;
    if (!focus)
        return 0;
    // Clearing the slot lets the next press through at once; a CharUp does this too, but is not
    // handed to the focus.
    m_keyRepeat[uint32_t(input.code) % KEY_CODES] = 0;
    if (input.action == EInputAction::CharUp)
        return 0;
    return focus->OnKeyUp(input.code, input.modifiers) ? 1 : 0;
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
            // Being inside the old hover is not enough: the pointer may have moved onto one of its
            // children or onto a control listed before it.
            CGuiControl* target = HitTestControls(m_desktop, mouseX, mouseY);
            if (target != hover) {
                // The old control is left while it is still the hover, and the new one is already
                // the hover when it is entered.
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
        // Reset before the next control is entered, so a cursor chosen by its OnMouseEnter is
        // kept.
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
    // The first child that qualifies takes the hit and later siblings are not tried, so the order
    // of the list decides between overlapping controls.
    for (CGuiControl* child = start->firstChild; child; child = child->nextSibling) {
        const uint32_t flags = child->flags;
        // A disabled control is skipped only if GUI_CHILD is set too. Without it the control still
        // takes the hit, but its children are not reached, as the recursive call returns null for
        // it.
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
