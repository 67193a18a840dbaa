#pragma once
// The element of the GUI module's control tree: a rectangle relative to its
// parent with a name, flags, colour and alpha, an ordered child list,
// anchors and auto-size rules, nine bindable event callbacks, and an
// optional tooltip and cursor.

#include <cstdint>

#include "core/module_memory.h"
#include "kv/ScriptObject.h"

struct IConfigNode;

namespace kv::gui {

class CGuiControl;
class CGuiCursor;
struct STooltip;

enum GuiFlags : uint32_t {
    GUI_VISIBLE = 0x1,
    GUI_CHILD = 0x2,
    GUI_DISABLED = 0x4,
    GUI_NO_HIT = 0x20,
    GUI_PARENT_COLOR = 0x40,
    GUI_SIMPLE = 0x100,
    GUI_EVENTS_TO_PARENT = 0x800,
    GUI_NO_CLONE = 0x800000,
    GUI_ROOT = 0x1000000,
    GUI_SELECTED = 0x4000000,
    GUI_TEMPLATE = 0x8000000,
};

enum GuiAnchors : uint32_t {
    ANCHOR_LEFT = 0x10,
    ANCHOR_TOP = 0x20,
    ANCHOR_RIGHT = 0x40,
    ANCHOR_BOTTOM = 0x80,
};

enum GuiAutoSize : uint32_t {
    AUTO_SIZE_WIDTH = 1,
    AUTO_SIZE_HEIGHT = 2,
};

// A callback bound to an object and one of its member functions, kept as
// the object and a plain function that calls the member on it. An unbound
// one does nothing. Invoke returns 1 either way.
template <class... Args>
struct CGuiDelegate {
    using Thunk = void (*)(void* target, CGuiControl* control, Args... args);
    void* target = nullptr;
    Thunk thunk = nullptr;

    template <class T, void (T::*Member)(CGuiControl*, Args...)>
    void Bind(T* object)
    {
        target = object;
        thunk = [](void* bound, CGuiControl* control, Args... args) {
            (static_cast<T*>(bound)->*Member)(control, args...);
        };
    }
    void Unbind() { target = nullptr, thunk = nullptr; }
    int32_t Invoke(CGuiControl* control, Args... args) const
    {
        if (target && thunk)
            thunk(target, control, args...);
        return 1;
    }
};

using CControlDelegate = CGuiDelegate<>;                         // enter, leave, wheel
using CPointDelegate = CGuiDelegate<int32_t, int32_t>;           // move
using CButtonDelegate = CGuiDelegate<int32_t, int32_t, int32_t>; // down, up: x, y, input code
using CKeyDelegate = CGuiDelegate<int32_t, uint32_t>;            // key code, modifier bits

// The largest size or position a description file or a script may give.
constexpr int32_t MAX_EXTENT = 1 << 20;

// The value limited to +-MAX_EXTENT.
constexpr int32_t LimitExtent(int64_t value)
{
    return int32_t(value < -MAX_EXTENT ? -MAX_EXTENT : value > MAX_EXTENT ? MAX_EXTENT : value);
}

struct SGuiRect {
    float left, top, width, height;
};

// left and top the larger ones, the right and bottom edges the smaller
// ones; the result may be empty.
SGuiRect IntersectClip(const SGuiRect& a, const SGuiRect& b);

class CGuiControl : public CScriptObject, public CAllocated {
public:
    CGuiControl();
    // Destroys the children, leaves the parent and clears every module-wide
    // link that points here.
    ~CGuiControl() override;

    // Binds the control as an object of its script class; only with a
    // script engine.
    void BindToScript(IScriptEngine* engine, const char* instanceName, CScriptObject* parentObject,
                      const char* typeTag) override;
    const char* GetTypeName() override { return "GuiControl"; }
    // The class a script engine knows the control by.
    virtual const char* ScriptClassName() const { return "CGuiControl"; }

    virtual void AddChild(CGuiControl* child);
    virtual void RemoveChild(CGuiControl* child);
    virtual CGuiControl* Clone(CGuiControl* newParent, const char* name);
    virtual void SetSelected(bool selected);
    virtual int32_t IsSelected() { return (flags & GUI_SELECTED) ? 1 : 0; }
    virtual void SetFlags(uint32_t mask) { flags |= mask; }
    virtual void ClearFlags(uint32_t mask) { flags &= ~mask; }
    virtual void SetAutoSize(uint32_t bits) { autoSize = bits; }
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnMouseMove(int32_t x, int32_t y);
    virtual void OnMouseDown(int32_t x, int32_t y, int32_t code);
    virtual void OnMouseUp(int32_t x, int32_t y, int32_t code);
    virtual bool OnKeyDown(int32_t key, uint32_t modifiers);
    virtual bool OnKeyUp(int32_t key, uint32_t modifiers);
    virtual bool OnChar(int32_t, uint32_t) { return false; }
    virtual int32_t OnWheelUp() { return onWheelUp.Invoke(this); }
    virtual int32_t OnWheelDown() { return onWheelDown.Invoke(this); }
    virtual void OnCaptureLost() {}
    virtual int32_t HandleMessage(int32_t message, intptr_t value, int32_t spare);
    virtual void Create(CGuiControl* parent, const char* name, uint32_t createFlags);
    virtual int32_t ReadProperties(IConfigNode* node);
    virtual void SetPosition(int32_t x, int32_t y) { left = x, top = y; }
    virtual void MoveBy(int32_t dx, int32_t dy) { left += dx, top += dy; }
    virtual void SetSize(int32_t newWidth, int32_t newHeight);
    virtual void GrowBy(int32_t dw, int32_t dh);
    virtual void Draw(float x, float y, const SGuiRect& clip);
    virtual void Enable(bool enabled);
    virtual void SetColor(uint32_t newColor);

    // parent must not be null.
    void SetParent(CGuiControl* newParent);
    // The children after kept (every child for null) destroyed, the
    // newest first, each in one step.
    void DestroyChildrenAfter(const CGuiControl* kept);
    // Whether the control is this one or lies somewhere under it.
    bool Holds(const CGuiControl* control) const;
    void LocalToScreen(int32_t* x, int32_t* y) const;
    void ScreenToLocal(int32_t* x, int32_t* y) const;
    bool ContainsPoint(int32_t x, int32_t y) const;
    void BringToFront();
    void Show(bool visible, bool recursive);
    void SetAlpha(float newAlpha);
    void ApplyAutoSize(uint32_t bits);
    void LayoutChildren(int32_t newWidth, int32_t newHeight);

    uint32_t classCode;
    char* name = nullptr;
    CGuiCursor* cursor = nullptr;
    STooltip* tooltip = nullptr;
    int32_t top = 0, left = 0, width = 0, height = 0;
    uint32_t flags = 0;
    uint32_t autoSize = 0;
    uint32_t anchors = 0;
    const char* onCreate = nullptr; // pooled texts
    const char* onDestroy = nullptr;
    uint32_t color = 0xFFFFFFFFu;
    float alpha = 1.0f;
    CGuiControl* parent = nullptr;
    CGuiControl* firstChild = nullptr;
    CGuiControl* lastChild = nullptr;
    CGuiControl* nextSibling = nullptr;
    CGuiControl* previousSibling = nullptr;
    CPointDelegate onMouseMove;
    CButtonDelegate onMouseDown;
    CButtonDelegate onMouseUp;
    CControlDelegate onMouseEnter;
    CControlDelegate onMouseLeave;
    CControlDelegate onWheelUp;
    CControlDelegate onWheelDown;
    CKeyDelegate onKeyDown;
    CKeyDelegate onKeyUp;

protected:
    // A point of this control's coordinates in its parent's; needs a parent.
    void PointInParent(int32_t& x, int32_t& y) const;
    // The base clone's work on a control made by the caller: the shared
    // properties and the children that may be cloned.
    void CopyInto(CGuiControl* copy) const;

private:
    // A child leaving the tree stops being the focus, the capture or the
    // control under the mouse.
    static void LeaveGlobals(CGuiControl* child);
    // Takes a child of this list out of it.
    void Unlink(CGuiControl* child);
};

// The root of the tree.
class CGuiDesktop final : public CGuiControl {
public:
    CGuiDesktop();
    const char* GetTypeName() override { return "GuiDesktop"; }
    const char* ScriptClassName() const override { return "CGuiDesktop"; }
    void OnMouseDown(int32_t x, int32_t y, int32_t code) override;
    void Create(CGuiControl* parent, const char* name, uint32_t createFlags) override;
    virtual void Show() { CGuiControl::Show(true, false); }
};

// The previous focus. Only a visible, enabled control becomes the focus;
// null clears it.
CGuiControl* SetGuiFocus(CGuiControl* control);
// Hover, focus and capture stop pointing at the control.
void ClearLinksTo(const CGuiControl* control);
CGuiControl* SetGuiCapture(CGuiControl* control);
void ReleaseGuiCapture();

// Copies a present attribute's text (cut to size - 1 bytes); false when
// the attribute is missing.
bool ReadTextAttribute(IConfigNode* node, const char* attribute, char* buffer, int32_t size);

// Background and bevel of a simple control.
void DrawControlFrame(const SGuiRect& rect, const SGuiRect& clip, uint32_t color, bool fill);

} // namespace kv::gui
