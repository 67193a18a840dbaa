#pragma once
// The base of the game's retained-mode widgets: a rectangle in its parent's
// frame with a name, a type code, flags, anchors, colour and alpha, an
// ordered list of owned children, a click callback and nine event delegates.
// The hover, capture and focus widgets are shared by every widget.

#include <cstdint>

#include "core/dynamic_array.h"
#include "core/module_memory.h"

struct IConfigNode;

namespace kv {

class CBatch2D;
class CWidget;
class CWidgetDesktop;

enum WidgetFlag : uint32_t {
    WIDGET_VISIBLE = 0x1,
    WIDGET_DISABLED = 0x4,
    WIDGET_NO_HIT = 0x20,
    WIDGET_MOUSE_TO_PARENT = 0x800,
    WIDGET_ROOT = 0x1000000,
    WIDGET_SELECTED = 0x4000000,
};

enum WidgetAnchor : uint32_t {
    ANCHOR_LEFT = 0x10,
    ANCHOR_TOP = 0x20,
    ANCHOR_RIGHT = 0x40,
    ANCHOR_BOTTOM = 0x80,
};

enum WidgetAutoSize : uint32_t {
    AUTOSIZE_WIDTH = 0x1,
    AUTOSIZE_HEIGHT = 0x2,
};

using ClickCallback = void (*)(CWidget* widget);

// A bound method {target, method}; unbound while the target is null. The
// method takes the widget and then up to three 32-bit integers; an invoke
// form with more arguments than the method takes drops the extra ones. The
// target is not owned and must outlive the binding.
class CWidgetDelegate {
public:
    template <auto Method, class T>
    void Bind(T* target)
    {
        m_target = target;
        m_thunk = target ? &Thunk<Method, T> : nullptr;
    }
    void Unbind()
    {
        m_target = nullptr;
        m_thunk = nullptr;
    }
    bool IsBound() const { return m_target != nullptr; }

    bool Invoke(CWidget* widget) const { return Call(widget, 0, 0, 0), true; }
    void Invoke(CWidget* widget, int32_t a) const { Call(widget, a, 0, 0); }
    bool Invoke(CWidget* widget, int32_t a, int32_t b) const { return Call(widget, a, b, 0), true; }
    bool Invoke(CWidget* widget, int32_t a, int32_t b, int32_t c) const { return Call(widget, a, b, c), true; }

private:
    using ThunkFunction = void (*)(void* target, CWidget* widget, int32_t a, int32_t b, int32_t c);

    void Call(CWidget* widget, int32_t a, int32_t b, int32_t c) const
    {
        if (m_target)
            m_thunk(m_target, widget, a, b, c);
    }

    template <class T, class R, class... Args>
    static constexpr int Arity(R (T::*)(CWidget*, Args...))
    {
        return int(sizeof...(Args));
    }

    template <auto Method, class T>
    static void Thunk(void* target, CWidget* widget, int32_t a, int32_t b, int32_t c)
    {
        T* object = static_cast<T*>(target);
        constexpr int arity = Arity(Method);
        static_assert(arity <= 3, "a widget delegate passes at most three integers");
        if constexpr (arity == 0)
            (object->*Method)(widget);
        else if constexpr (arity == 1)
            (object->*Method)(widget, a);
        else if constexpr (arity == 2)
            (object->*Method)(widget, a, b);
        else
            (object->*Method)(widget, a, b, c);
    }

    void* m_target = nullptr;
    ThunkFunction m_thunk = nullptr;
};

class CWidget : public CAllocated {
public:
    explicit CWidget(uint32_t typeCode);
    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

    // Runs the destructor and, with bit 0 of the flag, frees the object.
    // The destructor is virtual, so this one body serves every kind.
    void Destroy(uint32_t deleteFlag);
    virtual void Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch);
    virtual bool OnMouseEnter();
    virtual bool OnMouseLeave();
    virtual bool OnMouseMove(int32_t x, int32_t y);
    virtual bool OnMouseDown(int32_t x, int32_t y, int32_t button);
    virtual bool OnMouseUp(int32_t x, int32_t y, int32_t button);
    virtual void OnCaptureLost();
    // Called on the widget under the pointer, and on the parents it hands
    // the pointer to, when the desktop stops taking it for that widget
    // without a leave notification: it, or a widget it sits in, was hidden,
    // locked or detached. The base does nothing; a button drops its
    // pointer-over look, so that it looks normal when it shows again.
    virtual void OnHoverLost();
    virtual bool OnKeyDown(int32_t key, uint32_t modifiers);
    virtual bool OnKeyUp(int32_t key, uint32_t modifiers);
    virtual bool OnChar(int32_t character, uint32_t modifiers);
    virtual void SetClickCallback(ClickCallback callback);
    virtual bool OnWheelUp();
    virtual bool OnWheelDown();
    virtual void AddChild(CWidget* child);
    virtual CWidget* FindByName(const char* name);
    virtual void RemoveChild(CWidget* child);
    virtual void SetParent(CWidget* parent);
    // 0 on success, which the base always gives.
    virtual int32_t LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element);
    virtual void SetPosition(int32_t left, int32_t top);
    virtual void MoveBy(int32_t dx, int32_t dy);
    virtual void SetSelected(bool selected);
    virtual bool IsSelected();
    virtual void SetFlags(uint32_t mask);
    virtual void ClearFlags(uint32_t mask);
    virtual void LayoutChildren(int32_t newWidth, int32_t newHeight);
    virtual void SetSize(int32_t width, int32_t height);
    virtual void Reset();

    static CWidget* SetCapture(CWidget* widget);
    static void ReleaseCapture();
    static CWidget* SetFocus(CWidget* widget);
    static void LocalToScreen(const CWidget* widget, int32_t* x, int32_t* y);
    static void ScreenToLocal(const CWidget* widget, int32_t* x, int32_t* y);
    static bool ContainsPoint(const CWidget* widget, int32_t x, int32_t y);
    // Whether the desktop's hit test can reach the widget: it and every
    // widget it sits in are visible, and none of them is locked.
    bool CanBeHit() const;
    static void BringToFront(CWidget* widget);
    // Takes the widgets of the list out of this widget's children, as
    // RemoveChild takes one, in one pass over the children: a screen of n
    // controls leaves the desktop in n steps, not n times the desktop's.
    void RemoveChildren(const CArrayOf<CWidget*>& widgets);
    void SetName(const char* name);

    static CWidget* GetHover() { return s_hover; }
    static CWidget* GetCapture() { return s_capture; }
    static CWidget* GetFocus() { return s_focus; }

    int32_t GetTop() const { return m_top; }
    int32_t GetLeft() const { return m_left; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    float GetDepth() const { return m_depth; }
    const char* GetName() const { return m_name; }
    uint32_t GetTypeCode() const { return m_typeCode; }
    uint32_t GetFlagWord() const { return m_flags; }
    uint32_t GetAutoSize() const { return m_autoSize; }
    uint32_t GetAnchors() const { return m_anchors; }
    void SetAnchors(uint32_t bits) { m_anchors = bits; }
    uint32_t GetColour() const { return m_colour; }
    float GetAlpha() const { return m_alpha; }
    CWidget* GetParent() const { return m_parent; }
    uint32_t GetChildCount() const { return m_children.GetCount(); }
    CWidget* GetChild(uint32_t index) const { return m_children.At(index); }
    ClickCallback GetClickCallback() const { return m_clickCallback; }

    CWidgetDelegate onMouseMove;
    CWidgetDelegate onMouseDown;
    CWidgetDelegate onMouseUp;
    CWidgetDelegate onMouseEnter;
    CWidgetDelegate onMouseLeave;
    CWidgetDelegate onWheelUp;
    CWidgetDelegate onWheelDown;
    CWidgetDelegate onKeyDown;
    CWidgetDelegate onKeyUp;

protected:
    virtual ~CWidget();

    static void SetHover(CWidget* widget) { s_hover = widget; }
    // The hover becomes null; the widget that was it and the parents it
    // hands the pointer to get OnHoverLost.
    static void DropHover();
    // Whether what lies under the pointer may have changed since the hover
    // was last worked out: a widget was shown or hidden, locked or unlocked,
    // given to a parent or taken from one, or destroyed.
    static bool HoverIsStale() { return s_hoverStale; }
    static void SetHoverStale(bool stale) { s_hoverStale = stale; }
    // Hover, capture and focus null, without notifying anyone.
    static void ForgetSharedWidgets() { s_hover = s_capture = s_focus = nullptr; }
    static void DropSharedReferences(const CWidget* widget);

    int32_t m_top = 0;
    int32_t m_left = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_depth = 0.0f;
    char* m_name = nullptr;
    uint32_t m_typeCode;
    uint32_t m_flags = WIDGET_VISIBLE;
    uint32_t m_autoSize = 0;
    uint32_t m_anchors = 0;
    uint32_t m_colour = 0xFFFFFFFFu;
    float m_alpha = 1.0f;
    CWidget* m_parent = nullptr;
    CArrayOf<CWidget*> m_children;
    ClickCallback m_clickCallback = nullptr;

private:
    // Whether the hover is this widget or sits in it.
    bool HoldsHover() const;

    static CWidget* s_hover;
    static CWidget* s_capture;
    static CWidget* s_focus;
    static bool s_hoverStale;
};

} // namespace kv
