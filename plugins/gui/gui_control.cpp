#include "plugins/gui/gui_control.h"

#include <algorithm>

#include "engine/base/heap_text.h"
#include "engine/draw2d/batch2d.h"
#include "kv/IConfigNode.h"
#include "kv/IMemory.h"
#include "kv/IScriptEngine.h"
#include "plugins/gui/gui_classes.h"
#include "plugins/gui/gui_file_build.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_system.h"
#include "plugins/gui/string_pool.h"

namespace kv::gui {

SGuiRect IntersectClip(const SGuiRect& a, const SGuiRect& b)
{
    const float left = std::max(a.left, b.left), top = std::max(a.top, b.top);
    const float right = std::min(a.left + a.width, b.left + b.width);
    const float bottom = std::min(a.top + a.height, b.top + b.height);
    return {left, top, right - left, bottom - top};
}

bool ReadTextAttribute(IConfigNode* node, const char* attribute, char* buffer, int32_t size)
{
    if (!node || !node->HasAttribute(attribute))
        return false;
    node->GetString(attribute, buffer, size, "");
    return true;
}

void ClearLinksTo(const CGuiControl* control)
{
    SGuiGlobals& globals = Globals();
    if (globals.hover == control)
        globals.hover = nullptr;
    if (globals.focus == control)
        globals.focus = nullptr;
    if (globals.capture == control)
        globals.capture = nullptr;
}

void CGuiControl::PointInParent(int32_t& x, int32_t& y) const
{
    LocalToScreen(&x, &y);
    parent->ScreenToLocal(&x, &y);
}

CGuiControl::CGuiControl() : classCode(0) {}

CGuiControl::~CGuiControl()
{
    DestroyChildrenAfter(nullptr);
    if (parent)
        parent->RemoveChild(this);
    FreeHeapText(name);
    name = nullptr;
    if (CGuiSystem* gui = Globals().gui) {
        if (CStringPool* pool = gui->StringPool()) {
            if (onCreate)
                pool->Release(onCreate);
            if (onDestroy)
                pool->Release(onDestroy);
        }
        gui->ForgetControl(this);
    } else {
        ClearLinksTo(this);
    }
}

void CGuiControl::AddChild(CGuiControl* child)
{
    if (!child || child == this)
        return;
    child->nextSibling = nullptr;
    child->previousSibling = lastChild;
    if (lastChild)
        lastChild->nextSibling = child;
    else
        firstChild = child;
    lastChild = child;
    if (child->flags & GUI_PARENT_COLOR)
        child->SetColor(color);
}

void CGuiControl::LeaveGlobals(CGuiControl* child)
{
    SGuiGlobals& globals = Globals();
    if (globals.focus == child)
        globals.focus = nullptr;
    if (globals.capture == child)
        ReleaseGuiCapture();
    if (globals.hover == child)
        globals.hover = nullptr;
}

void CGuiControl::DestroyChildrenAfter(const CGuiControl* kept)
{
    // Each child leaves the list and is told it has no parent before it is
    // destroyed, so that it does not look for itself among its siblings:
    // a tree is released in one step per control.
    while (lastChild && lastChild != kept) {
        CGuiControl* child = lastChild;
        LeaveGlobals(child);
        Unlink(child);
        child->parent = nullptr;
        delete child;
    }
}

void CGuiControl::RemoveChild(CGuiControl* child)
{
    if (!child || child == this)
        return;
    LeaveGlobals(child);
    // The parent link alone is not proof: only a child in this list is
    // unlinked from it.
    bool listed = false;
    for (CGuiControl* c = firstChild; c && !listed; c = c->nextSibling)
        listed = c == child;
    if (!listed)
        return;
    Unlink(child);
    if (child->parent == this)
        child->parent = nullptr;
}

void CGuiControl::Unlink(CGuiControl* child)
{
    if (child->previousSibling)
        child->previousSibling->nextSibling = child->nextSibling;
    else
        firstChild = child->nextSibling;
    if (child->nextSibling)
        child->nextSibling->previousSibling = child->previousSibling;
    else
        lastChild = child->previousSibling;
    child->nextSibling = child->previousSibling = nullptr;
}

void CGuiControl::CopyInto(CGuiControl* copy) const
{
    copy->anchors = anchors;
    copy->autoSize = autoSize;
    copy->color = color;
    copy->height = height;
    copy->left = left;
    copy->top = top;
    copy->width = width;
    copy->alpha = alpha;
    copy->tooltip = tooltip;
    CGuiSystem* gui = Globals().gui;
    if (onCreate && gui && gui->StringPool())
        copy->onCreate = gui->StringPool()->Add(onCreate);
    // A copy of a template that holds copies of templates doubles with each
    // level: it stops as soon as the file it is made for is refused.
    const CFileBuild* build = CFileBuild::Current();
    for (CGuiControl* child = firstChild; child && !(build && build->Refused()); child = child->nextSibling)
        if (!(child->flags & GUI_NO_CLONE))
            child->Clone(copy, child->name);
}

CGuiControl* CGuiControl::Clone(CGuiControl* newParent, const char* cloneName)
{
    // A copy inside the control itself would be copied again as one of its
    // children, without end: a template used within itself.
    if (Holds(newParent)) {
        GuiLog("GUI: \"%s\" cannot be copied into itself", name ? name : "");
        return nullptr;
    }
    CGuiControl* copy = NewControlOfClass(classCode);
    if (!copy)
        return nullptr;
    copy->Create(newParent, cloneName, flags & ~GUI_TEMPLATE);
    CopyInto(copy);
    return copy;
}

void CGuiControl::SetSelected(bool selected)
{
    if (selected)
        flags |= GUI_SELECTED;
    else
        flags &= ~GUI_SELECTED;
    for (CGuiControl* child = firstChild; child; child = child->nextSibling)
        child->SetSelected(selected);
}

void CGuiControl::OnMouseEnter()
{
    onMouseEnter.Invoke(this);
}

void CGuiControl::OnMouseLeave()
{
    if (CGuiSystem* gui = Globals().gui)
        gui->DisarmTooltip(this);
    onMouseLeave.Invoke(this);
}

void CGuiControl::OnMouseMove(int32_t x, int32_t y)
{
    if ((flags & GUI_EVENTS_TO_PARENT) && parent) {
        int32_t px = x, py = y;
        PointInParent(px, py);
        parent->OnMouseMove(px, py);
    }
    CGuiSystem* gui = Globals().gui;
    if (gui && tooltip && gui->TooltipShowing() != this)
        gui->ArmTooltip(this);
    onMouseMove.Invoke(this, x, y);
    if (gui && cursor)
        gui->SetCurrentCursor(cursor);
}

void CGuiControl::OnMouseDown(int32_t x, int32_t y, int32_t code)
{
    if ((flags & GUI_EVENTS_TO_PARENT) && parent) {
        int32_t px = x, py = y;
        PointInParent(px, py);
        parent->OnMouseDown(px, py, code);
    }
    onMouseDown.Invoke(this, x, y, code);
}

void CGuiControl::OnMouseUp(int32_t x, int32_t y, int32_t code)
{
    if ((flags & GUI_EVENTS_TO_PARENT) && parent) {
        int32_t px = x, py = y;
        PointInParent(px, py);
        parent->OnMouseUp(px, py, code);
    }
    onMouseUp.Invoke(this, x, y, code);
}

bool CGuiControl::OnKeyDown(int32_t key, uint32_t modifiers)
{
    onKeyDown.Invoke(this, key, modifiers);
    return false;
}

bool CGuiControl::OnKeyUp(int32_t key, uint32_t modifiers)
{
    onKeyUp.Invoke(this, key, modifiers);
    return false;
}

int32_t CGuiControl::HandleMessage(int32_t message, intptr_t value, int32_t spare)
{
    for (CGuiControl* child = firstChild; child; child = child->nextSibling)
        if (const int32_t result = child->HandleMessage(message, value, spare))
            return result;
    return 0;
}

void CGuiControl::Create(CGuiControl* newParent, const char* controlName, uint32_t createFlags)
{
    if (!controlName)
        return;
    FreeHeapText(name);
    name = CopyHeapText(controlName);
    flags = createFlags;
    if (newParent)
        SetParent(newParent);
    // Every control a description file makes passes here, a copy of a
    // template as much as one of its own elements.
    if (CFileBuild* build = CFileBuild::Current())
        build->CountControl(*this);
    if (IScriptEngine* engine = Globals().scriptEngine)
        BindToScript(engine, name, parent, "ThisIsAGuiControl");
}

void CGuiControl::BindToScript(IScriptEngine* engine, const char* instanceName, CScriptObject* parentObject,
                               const char* typeTag)
{
    scriptEngine = engine;
    engine->BindObject(this, ScriptClassName(), parentObject, typeTag, instanceName, &scriptHandle);
}

void CGuiControl::SetSize(int32_t newWidth, int32_t newHeight)
{
    if (newWidth == width && newHeight == height)
        return;
    LayoutChildren(newWidth, newHeight);
    width = newWidth;
    height = newHeight;
}

void CGuiControl::GrowBy(int32_t dw, int32_t dh)
{
    if (dw != 0 || dh != 0)
        SetSize(width + dw, height + dh);
}

void CGuiControl::Draw(float x, float y, const SGuiRect& clip)
{
    if (!(flags & GUI_VISIBLE))
        return;
    const SGuiRect rect = IntersectClip({x, y, float(width), float(height)}, clip);
    if (flags & GUI_SIMPLE)
        DrawControlFrame(rect, rect, color, !(flags & GUI_EVENTS_TO_PARENT));
    for (CGuiControl* child = firstChild; child; child = child->nextSibling) {
        if (!(child->flags & GUI_VISIBLE) || child->width <= 0 || child->height <= 0)
            continue;
        int32_t cx = 0, cy = 0;
        child->LocalToScreen(&cx, &cy);
        child->Draw(float(cx), float(cy), rect);
    }
}

void CGuiControl::Enable(bool enabled)
{
    if (enabled)
        flags &= ~GUI_DISABLED;
    else
        flags |= GUI_DISABLED;
}

void CGuiControl::SetColor(uint32_t newColor)
{
    if (newColor == color)
        return;
    color = newColor;
    for (CGuiControl* child = firstChild; child; child = child->nextSibling)
        if (child->flags & GUI_PARENT_COLOR)
            child->SetColor(newColor);
}

void CGuiControl::SetParent(CGuiControl* newParent)
{
    if (!newParent || newParent == parent)
        return;
    if (parent)
        parent->RemoveChild(this);
    parent = newParent;
    newParent->AddChild(this);
}

bool CGuiControl::Holds(const CGuiControl* control) const
{
    for (const CGuiControl* c = control; c; c = c->parent)
        if (c == this)
            return true;
    return false;
}

void CGuiControl::LocalToScreen(int32_t* x, int32_t* y) const
{
    if (!x || !y)
        return;
    for (const CGuiControl* c = this; c; c = c->parent) {
        *x += c->left;
        *y += c->top;
    }
}

void CGuiControl::ScreenToLocal(int32_t* x, int32_t* y) const
{
    if (!x || !y)
        return;
    for (const CGuiControl* c = this; c; c = c->parent) {
        *x -= c->left;
        *y -= c->top;
    }
}

bool CGuiControl::ContainsPoint(int32_t x, int32_t y) const
{
    int32_t screenLeft = 0, screenTop = 0;
    LocalToScreen(&screenLeft, &screenTop);
    return screenLeft <= x && x < screenLeft + width && screenTop <= y && y < screenTop + height;
}

void CGuiControl::BringToFront()
{
    if (!parent || parent->lastChild == this)
        return;
    CGuiControl* owner = parent;
    // Unlinked by hand: RemoveChild would also drop the links to this control.
    if (previousSibling)
        previousSibling->nextSibling = nextSibling;
    else
        owner->firstChild = nextSibling;
    if (nextSibling)
        nextSibling->previousSibling = previousSibling;
    owner->AddChild(this);
}

void CGuiControl::Show(bool visible, bool recursive)
{
    SGuiGlobals& globals = Globals();
    if (CGuiSystem* gui = globals.gui) {
        if (gui->TooltipShowing() == this)
            gui->HideTooltip();
        if (tooltip && globals.hover == this)
            gui->DisarmTooltip(this);
    }
    if (visible) {
        flags |= GUI_VISIBLE;
    } else {
        flags &= ~GUI_VISIBLE;
        if (globals.hover == this)
            globals.hover = nullptr;
        if (globals.focus == this)
            globals.focus = nullptr;
    }
    if (recursive)
        for (CGuiControl* child = firstChild; child; child = child->nextSibling)
            child->Show(visible, true);
}

void CGuiControl::SetAlpha(float newAlpha)
{
    alpha = std::clamp(newAlpha, 0.0f, 1.0f);
    if (flags & GUI_SIMPLE)
        color = (color & 0x00FFFFFFu) | uint32_t(int32_t(alpha * 255.0f)) << 24;
}

void CGuiControl::ApplyAutoSize(uint32_t bits)
{
    autoSize = bits;
    if (!(bits & (AUTO_SIZE_WIDTH | AUTO_SIZE_HEIGHT)))
        return;
    int32_t right = 0, bottom = 0;
    for (CGuiControl* child = firstChild; child; child = child->nextSibling) {
        if (!(child->flags & GUI_VISIBLE))
            continue;
        right = std::max(right, child->left + child->width);
        bottom = std::max(bottom, child->top + child->height);
    }
    SetSize((bits & AUTO_SIZE_WIDTH) ? right : width, (bits & AUTO_SIZE_HEIGHT) ? bottom : height);
}

void CGuiControl::LayoutChildren(int32_t newWidth, int32_t newHeight)
{
    const int32_t dw = newWidth - width, dh = newHeight - height;
    for (CGuiControl* child = firstChild; child; child = child->nextSibling) {
        int32_t childWidth = child->width == -1 ? width - child->left : child->width;
        int32_t childHeight = child->height == -1 ? height - child->top : child->height;
        const uint32_t a = child->anchors;
        if (!(a & ANCHOR_LEFT))
            child->left += dw;
        if (!(a & ANCHOR_TOP))
            child->top += dh;
        if ((a & ANCHOR_RIGHT) && (a & ANCHOR_LEFT))
            childWidth += dw;
        if ((a & ANCHOR_BOTTOM) && (a & ANCHOR_TOP))
            childHeight += dh;
        child->SetSize(std::max(childWidth, 0), std::max(childHeight, 0));
    }
}

int32_t CGuiControl::ReadProperties(IConfigNode* node)
{
    if (!node)
        return 1;
    char text[257];
    if (ReadTextAttribute(node, "AutoSize", text, sizeof(text))) {
        autoSize = 0;
        for (const char* c = text; *c; ++c) {
            if (*c == 'W' || *c == 'w')
                autoSize += AUTO_SIZE_WIDTH;
            else if (*c == 'H' || *c == 'h')
                autoSize += AUTO_SIZE_HEIGHT;
        }
    }
    if (node->GetBool("Simple", (flags & GUI_SIMPLE) ? 1 : 0))
        flags |= GUI_SIMPLE;
    else
        flags &= ~GUI_SIMPLE;
    // Sizes and positions beyond any screen are limited, so that the sums
    // of layout and drawing stay inside 32 bits.
    bool limited = false;
    const auto extent = [&](const char* attribute, int32_t current) {
        const int32_t value = node->GetInt(attribute, current);
        const int32_t kept = LimitExtent(value);
        limited = limited || kept != value;
        return kept;
    };
    int32_t newWidth = extent("Width", width);
    int32_t newHeight = extent("Height", height);
    const int32_t newTop = extent("Top", top);
    const int32_t newLeft = extent("Left", left);
    if (limited)
        GuiLog("GUI: \"%s\" has a size or position beyond %d; it is limited", name ? name : "", MAX_EXTENT);
    const bool relative = node->GetBool("Relative", 0) != 0;
    if (parent && !(flags & GUI_TEMPLATE)) {
        if (newHeight < 0)
            newHeight = relative ? newHeight + parent->height - newTop : parent->height;
        if (newWidth < 0)
            newWidth = relative ? newWidth + parent->width - newLeft : parent->width;
    }
    SetSize(newWidth, newHeight);
    top = newTop;
    left = newLeft;
    if (ReadTextAttribute(node, "Anchors", text, sizeof(text))) {
        anchors = 0;
        for (const char* c = text; *c; ++c) {
            if (*c == 'l')
                anchors |= ANCHOR_LEFT;
            else if (*c == 't')
                anchors |= ANCHOR_TOP;
            else if (*c == 'r')
                anchors |= ANCHOR_RIGHT;
            else if (*c == 'b')
                anchors |= ANCHOR_BOTTOM;
        }
    }
    if (!(anchors & ANCHOR_RIGHT))
        anchors |= ANCHOR_LEFT;
    if (!(anchors & ANCHOR_BOTTOM))
        anchors |= ANCHOR_TOP;
    if (parent && ReadTextAttribute(node, "Placement", text, sizeof(text))) {
        for (const char* c = text; *c; ++c) {
            if (*c == 'B' || *c == 'b')
                top = parent->height - height - top;
            else if (*c == 'R' || *c == 'r')
                left = parent->width - width - left;
        }
    }
    if (node->GetBool("Visible", (flags & GUI_VISIBLE) ? 1 : 0))
        flags |= GUI_VISIBLE;
    else
        flags &= ~GUI_VISIBLE;
    if (node->GetInt("Enabled", (flags & GUI_DISABLED) ? 0 : 1) != 0)
        flags &= ~GUI_DISABLED;
    else
        flags |= GUI_DISABLED;
    if (parent && !(parent->flags & GUI_ROOT))
        flags |= GUI_CHILD;
    color = node->GetColor("Color", color);
    alpha = node->GetFloat("Alpha", alpha);
    if (ReadTextAttribute(node, "Tooltip", text, sizeof(text)) && text[0]) {
        CGuiSystem* gui = Globals().gui;
        tooltip = gui ? gui->FindTooltip(text) : nullptr;
    }
    // The script texts are only kept for a bound control.
    CGuiSystem* gui = Globals().gui;
    if (Globals().scriptEngine && scriptHandle > 0 && gui && gui->StringPool()) {
        const struct {
            const char* attribute;
            const char** text;
        } scripts[] = {{"OnCreate", &onCreate}, {"OnDestroy", &onDestroy}};
        for (const auto& script : scripts) {
            if (char* read = node->GetString(script.attribute, nullptr, 0, nullptr)) {
                if (*script.text)
                    gui->StringPool()->Release(*script.text);
                *script.text = gui->StringPool()->Add(read);
                ModuleMemory()->Free(read);
            }
        }
    }
    return 0;
}

void CGuiDesktop::OnMouseDown(int32_t x, int32_t y, int32_t code)
{
    CGuiControl::OnMouseDown(x, y, code);
    ReleaseGuiCapture();
    Globals().focus = nullptr;
}

CGuiDesktop::CGuiDesktop()
{
    classCode = FourCC("desk");
}

void CGuiDesktop::Create(CGuiControl* newParent, const char* controlName, uint32_t createFlags)
{
    CGuiControl::Create(newParent, controlName, createFlags | GUI_ROOT | GUI_EVENTS_TO_PARENT);
}

CGuiControl* SetGuiFocus(CGuiControl* control)
{
    SGuiGlobals& globals = Globals();
    CGuiControl* previous = globals.focus;
    if (!control)
        globals.focus = nullptr;
    else if ((control->flags & GUI_VISIBLE) && !(control->flags & GUI_DISABLED))
        globals.focus = control;
    return previous;
}

CGuiControl* SetGuiCapture(CGuiControl* control)
{
    SGuiGlobals& globals = Globals();
    CGuiControl* previous = globals.capture;
    if (control != previous) {
        globals.capture = control;
        if (previous)
            previous->OnCaptureLost();
    }
    return previous;
}

void ReleaseGuiCapture()
{
    SGuiGlobals& globals = Globals();
    if (CGuiControl* capture = globals.capture) {
        capture->OnCaptureLost();
        globals.capture = nullptr;
    }
}

void DrawControlFrame(const SGuiRect& rect, const SGuiRect& clip, uint32_t color, bool fill)
{
    CBatch2D* batch = Globals().batch;
    if (!batch)
        return;
    const SGuiRect r = IntersectClip(rect, clip);
    auto channels = [color](auto op) {
        uint32_t result = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            result |= (op((color >> shift) & 0xFFu) & 0xFFu) << shift;
        return result;
    };
    const uint32_t dark = channels([](uint32_t c) { return c * 2 / 3; });
    const uint32_t light = channels([](uint32_t c) { return c / 2 + 128; });
    const float x = r.left, y = r.top, w = r.width, h = r.height;
    if (fill)
        batch->DrawImage(x, y, x + w, y + h, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, nullptr, color);
    batch->DrawLine(x, y + h - 1, x, y, dark);
    batch->DrawLine(x, y, x + w, y, dark);
    batch->DrawLine(x + 1, y + h - 1, x + w - 1, y + h - 1, light);
    batch->DrawLine(x + w - 1, y + h - 1, x + w - 1, y, light);
}

} // namespace kv::gui
