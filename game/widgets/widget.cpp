#include "game/widgets/widget.h"

#include <cstring>
#include <unordered_set>

#include "game/widgets/widget_desktop.h"
#include "game/widgets/widget_destroyer.h"
#include "game/widgets/widget_xml.h"
#include "kv/IConfigNode.h"
#include "kv/IMemory.h"

namespace kv {

CWidget* CWidget::s_hover = nullptr;
CWidget* CWidget::s_capture = nullptr;
CWidget* CWidget::s_focus = nullptr;
bool CWidget::s_hoverStale = false;

namespace {

// Positions and sizes add as 32-bit registers do: a screen file with
// absurd numbers wraps instead of overflowing.
int32_t Add(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}

int32_t Subtract(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}

constexpr int32_t STRING_BUFFER = 1024;

// The flags the desktop's hit test reads.
constexpr uint32_t HIT_FLAGS = WIDGET_VISIBLE | WIDGET_DISABLED | WIDGET_NO_HIT;

} // namespace

bool ReadAttribute(IConfigNode* element, const char* key, char* buffer, int32_t size)
{
    // Read straight into the buffer: a heap copy of every attribute read
    // would cost each widget a block per key, and a hostile file's long
    // value would be copied whole only to be cut.
    if (!element->HasAttribute(key))
        return false;
    element->GetString(key, buffer, size, nullptr);
    return true;
}

CWidget::CWidget(uint32_t typeCode) : m_typeCode(typeCode) {}

CWidget::~CWidget()
{
    // Each child is told first that it has no parent any more, so that it
    // does not search this list to take itself out: tearing down n children
    // costs n steps. A child that names another parent (or none) is listed
    // here all the same and goes too; one listed twice goes once.
    if (m_children.GetCount() != 0)
        DropSharedReferences(this);
    std::unordered_set<CWidget*> destroyed;
    destroyed.reserve(m_children.GetCount());
    for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
        CWidget* child = m_children.At(i);
        if (!destroyed.insert(child).second)
            continue;
        DropSharedReferences(child);
        if (child->m_parent == this)
            child->m_parent = nullptr;
        child->Destroy(1);
    }
    m_children.Clear();
    if (m_parent)
        m_parent->RemoveChild(this);
    s_hoverStale = true;
    if (s_hover == this)
        s_hover = nullptr;
    // A widget without a parent that held the focus or the capture must not
    // leave the desktop pointing at freed memory.
    if (s_focus == this)
        s_focus = nullptr;
    if (s_capture == this)
        s_capture = nullptr;
    if (m_name)
        ModuleMemory()->Free(m_name);
}

void CWidget::Destroy(uint32_t deleteFlag)
{
    if (deleteFlag & 1) {
        delete this;
        return;
    }
    this->~CWidget();
}

void SWidgetDestroyer::operator()(CWidget* widget) const
{
    widget->Destroy(1);
}

void CWidget::Render(int32_t, int32_t, const float clip[4], CBatch2D* batch)
{
    if (!(m_flags & WIDGET_VISIBLE))
        return;
    for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
        CWidget* child = m_children.At(i);
        if (!(child->m_flags & WIDGET_VISIBLE))
            continue;
        int32_t x = 0, y = 0;
        LocalToScreen(child, &x, &y);
        child->Render(x, y, clip, batch);
    }
}

bool CWidget::OnMouseEnter()
{
    return onMouseEnter.Invoke(this);
}

bool CWidget::OnMouseLeave()
{
    return onMouseLeave.Invoke(this);
}

namespace {

// Maps a point in the widget's frame into its parent's frame.
void ToParent(const CWidget* widget, int32_t* x, int32_t* y)
{
    CWidget::LocalToScreen(widget, x, y);
    CWidget::ScreenToLocal(widget->GetParent(), x, y);
}

} // namespace

bool CWidget::OnMouseMove(int32_t x, int32_t y)
{
    if (m_parent && (m_flags & WIDGET_MOUSE_TO_PARENT)) {
        ToParent(this, &x, &y);
        m_parent->OnMouseMove(x, y);
    }
    return onMouseMove.Invoke(this, x, y);
}

bool CWidget::OnMouseDown(int32_t x, int32_t y, int32_t button)
{
    if (m_parent && (m_flags & WIDGET_MOUSE_TO_PARENT)) {
        ToParent(this, &x, &y);
        m_parent->OnMouseDown(x, y, button);
    }
    return onMouseDown.Invoke(this, x, y, button);
}

bool CWidget::OnMouseUp(int32_t x, int32_t y, int32_t button)
{
    if (m_parent && (m_flags & WIDGET_MOUSE_TO_PARENT)) {
        ToParent(this, &x, &y);
        m_parent->OnMouseUp(x, y, button);
    }
    return onMouseUp.Invoke(this, x, y, button);
}

void CWidget::OnCaptureLost() {}

void CWidget::OnHoverLost() {}

void CWidget::DropHover()
{
    CWidget* lost = s_hover;
    s_hover = nullptr;
    for (CWidget* w = lost; w; w = (w->m_flags & WIDGET_MOUSE_TO_PARENT) ? w->m_parent : nullptr)
        w->OnHoverLost();
}

bool CWidget::HoldsHover() const
{
    for (const CWidget* w = s_hover; w; w = w->m_parent) {
        if (w == this)
            return true;
    }
    return false;
}

bool CWidget::OnKeyDown(int32_t key, uint32_t modifiers)
{
    onKeyDown.Invoke(this, key, int32_t(modifiers));
    return false;
}

bool CWidget::OnKeyUp(int32_t key, uint32_t modifiers)
{
    onKeyUp.Invoke(this, key, int32_t(modifiers));
    return false;
}

bool CWidget::OnChar(int32_t, uint32_t)
{
    return false;
}

void CWidget::SetClickCallback(ClickCallback callback)
{
    m_clickCallback = callback;
}

bool CWidget::OnWheelUp()
{
    return onWheelUp.Invoke(this);
}

bool CWidget::OnWheelDown()
{
    return onWheelDown.Invoke(this);
}

void CWidget::AddChild(CWidget* child)
{
    if (!child || child == this)
        return;
    m_children.Add(child);
    s_hoverStale = true;
}

CWidget* CWidget::FindByName(const char* wanted)
{
    if (!wanted)
        return nullptr;
    if (strcmp(m_name ? m_name : "", wanted) == 0)
        return this;
    for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
        if (CWidget* found = m_children.At(i)->FindByName(wanted))
            return found;
    }
    return nullptr;
}

void CWidget::DropSharedReferences(const CWidget* widget)
{
    if (s_focus == widget)
        s_focus = nullptr;
    if (s_capture == widget)
        ReleaseCapture();
    if (s_hover == widget)
        s_hover = nullptr;
}

void CWidget::RemoveChild(CWidget* child)
{
    if (!child || child == this)
        return;
    DropSharedReferences(child);
    DropSharedReferences(this);
    m_children.RemoveValue(child);
    s_hoverStale = true;
}

void CWidget::RemoveChildren(const CArrayOf<CWidget*>& widgets)
{
    if (widgets.GetCount() == 0)
        return;
    std::unordered_set<const CWidget*> gone;
    gone.reserve(widgets.GetCount());
    for (uint32_t i = 0; i < widgets.GetCount(); ++i)
        gone.insert(widgets.At(i));
    gone.erase(this);
    DropSharedReferences(this);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
        CWidget* child = m_children.At(i);
        if (gone.contains(child))
            DropSharedReferences(child);
        else
            m_children.At(kept++) = child;
    }
    m_children.RemoveAt(kept, m_children.GetCount() - kept);
    s_hoverStale = true;
}

void CWidget::SetParent(CWidget* newParent)
{
    if (newParent == m_parent)
        return;
    if (m_parent)
        m_parent->RemoveChild(this);
    m_parent = newParent;
    if (newParent)
        newParent->AddChild(this);
}

int32_t CWidget::LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element)
{
    char text[STRING_BUFFER];
    if (ReadAttribute(element, "AutoSize", text, STRING_BUFFER)) {
        m_autoSize = 0;
        for (const char* c = text; *c; ++c) {
            if (*c == 'W' || *c == 'w')
                m_autoSize |= AUTOSIZE_WIDTH;
            else if (*c == 'H' || *c == 'h')
                m_autoSize |= AUTOSIZE_HEIGHT;
        }
    }
    int32_t w = element->GetInt("width", m_width);
    int32_t h = element->GetInt("height", m_height);
    m_top = element->GetInt("top", m_top);
    m_left = element->GetInt("left", m_left);
    m_depth = element->GetFloat("depth", m_depth);
    if (!element->GetBool("visible", 1))
        m_flags &= ~uint32_t(WIDGET_VISIBLE);
    const bool relative = element->GetBool("Relative", 0) != 0;
    if (m_parent) {
        if (h < 0)
            h = relative ? Subtract(Add(h, m_parent->m_height), m_top) : m_parent->m_height;
        if (w < 0)
            w = relative ? Subtract(Add(w, m_parent->m_width), m_left) : m_parent->m_width;
    }
    SetSize(w, h);

    if (ReadAttribute(element, "Anchors", text, STRING_BUFFER)) {
        m_anchors = 0;
        for (const char* c = text; *c; ++c) {
            switch (*c) {
            case 'l': m_anchors |= ANCHOR_LEFT; break;
            case 't': m_anchors |= ANCHOR_TOP; break;
            case 'r': m_anchors |= ANCHOR_RIGHT; break;
            case 'b': m_anchors |= ANCHOR_BOTTOM; break;
            default: break;
            }
        }
    }
    if (!(m_anchors & ANCHOR_RIGHT))
        m_anchors |= ANCHOR_LEFT;
    if (!(m_anchors & ANCHOR_BOTTOM))
        m_anchors |= ANCHOR_TOP;

    if (m_parent && ReadAttribute(element, "Placement", text, STRING_BUFFER)) {
        for (const char* c = text; *c; ++c) {
            if (*c == 'B' || *c == 'b')
                m_top = Subtract(Subtract(m_parent->m_height, m_height), m_top);
            else if (*c == 'R' || *c == 'r')
                m_left = Subtract(Subtract(m_parent->m_width, m_left), m_width);
        }
    }
    m_colour = element->GetColor("color", m_colour);
    m_alpha = element->GetFloat("alpha", m_alpha);
    if (ReadAttribute(element, "name", text, STRING_BUFFER))
        SetName(text);
    if (desktop)
        desktop->CreateFromXml(this, element);
    return 0;
}

void CWidget::SetPosition(int32_t newLeft, int32_t newTop)
{
    m_left = newLeft;
    m_top = newTop;
}

void CWidget::MoveBy(int32_t dx, int32_t dy)
{
    m_left = Add(m_left, dx);
    m_top = Add(m_top, dy);
}

void CWidget::SetSelected(bool selected)
{
    if (IsSelected() == selected)
        return;
    if (selected)
        m_flags |= WIDGET_SELECTED;
    else
        m_flags &= ~uint32_t(WIDGET_SELECTED);
    for (uint32_t i = 0; i < m_children.GetCount(); ++i)
        m_children.At(i)->SetSelected(selected);
}

bool CWidget::IsSelected()
{
    return (m_flags & WIDGET_SELECTED) != 0;
}

void CWidget::SetFlags(uint32_t mask)
{
    const uint32_t added = mask & ~m_flags;
    if ((added & HIT_FLAGS) != 0)
        s_hoverStale = true;
    m_flags |= mask;
    // A widget locked under the pointer forgets it was there, and so does
    // everything in it.
    if ((added & (WIDGET_DISABLED | WIDGET_NO_HIT)) != 0 && HoldsHover())
        DropHover();
}

void CWidget::ClearFlags(uint32_t mask)
{
    const uint32_t removed = mask & m_flags;
    if ((removed & HIT_FLAGS) != 0)
        s_hoverStale = true;
    m_flags &= ~mask;
    // The same for a widget hidden under the pointer: a closing box takes
    // the pointer-over look of its buttons with it.
    if ((removed & WIDGET_VISIBLE) != 0 && HoldsHover())
        DropHover();
}

void CWidget::LayoutChildren(int32_t newWidth, int32_t newHeight)
{
    const int32_t dW = Subtract(newWidth, m_width);
    const int32_t dH = Subtract(newHeight, m_height);
    for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
        CWidget* child = m_children.At(i);
        int32_t cw = child->m_width == -1 ? Subtract(m_width, child->m_left) : child->m_width;
        int32_t ch = child->m_height == -1 ? Subtract(m_height, child->m_top) : child->m_height;
        if (!(child->m_anchors & ANCHOR_LEFT))
            child->m_left = Add(child->m_left, dW);
        if (!(child->m_anchors & ANCHOR_TOP))
            child->m_top = Add(child->m_top, dH);
        if ((child->m_anchors & (ANCHOR_LEFT | ANCHOR_RIGHT)) == (ANCHOR_LEFT | ANCHOR_RIGHT))
            cw = Add(cw, dW);
        if ((child->m_anchors & (ANCHOR_TOP | ANCHOR_BOTTOM)) == (ANCHOR_TOP | ANCHOR_BOTTOM))
            ch = Add(ch, dH);
        child->SetSize(cw < 0 ? 0 : cw, ch < 0 ? 0 : ch);
    }
}

void CWidget::SetSize(int32_t newWidth, int32_t newHeight)
{
    if (newWidth == m_width && newHeight == m_height)
        return;
    LayoutChildren(newWidth, newHeight);
    m_width = newWidth;
    m_height = newHeight;
}

void CWidget::Reset() {}

CWidget* CWidget::SetCapture(CWidget* widget)
{
    CWidget* previous = s_capture;
    if (previous == widget)
        return previous;
    s_capture = widget;
    if (previous)
        previous->OnCaptureLost();
    return previous;
}

void CWidget::ReleaseCapture()
{
    if (!s_capture)
        return;
    s_capture->OnCaptureLost();
    s_capture = nullptr;
}

CWidget* CWidget::SetFocus(CWidget* widget)
{
    CWidget* previous = s_focus;
    if (!widget)
        s_focus = nullptr;
    else if ((widget->m_flags & WIDGET_VISIBLE) && !(widget->m_flags & WIDGET_DISABLED))
        s_focus = widget;
    return previous;
}

void CWidget::LocalToScreen(const CWidget* widget, int32_t* x, int32_t* y)
{
    if (!x || !y)
        return;
    for (const CWidget* w = widget; w; w = w->m_parent) {
        *x = Add(*x, w->m_left);
        *y = Add(*y, w->m_top);
    }
}

void CWidget::ScreenToLocal(const CWidget* widget, int32_t* x, int32_t* y)
{
    if (!x || !y)
        return;
    for (const CWidget* w = widget; w; w = w->m_parent) {
        *x = Subtract(*x, w->m_left);
        *y = Subtract(*y, w->m_top);
    }
}

bool CWidget::CanBeHit() const
{
    for (const CWidget* w = this; w; w = w->m_parent) {
        if (!(w->m_flags & WIDGET_VISIBLE) || (w->m_flags & (WIDGET_DISABLED | WIDGET_NO_HIT)))
            return false;
    }
    return true;
}

bool CWidget::ContainsPoint(const CWidget* widget, int32_t x, int32_t y)
{
    int32_t sx = 0, sy = 0;
    LocalToScreen(widget, &sx, &sy);
    // The far edges in 64 bits: a widget reaching past 2^31 still holds the
    // points inside it.
    return x >= sx && y >= sy && int64_t(x) < int64_t(sx) + widget->m_width &&
           int64_t(y) < int64_t(sy) + widget->m_height;
}

void CWidget::BringToFront(CWidget* widget)
{
    CWidget* owner = widget->m_parent;
    if (!owner)
        return;
    CArrayOf<CWidget*>& list = owner->m_children;
    const uint32_t count = list.GetCount();
    if (count == 0 || list.At(count - 1) == widget)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        if (list.At(i) == widget) {
            list.RemoveAt(i, 1);
            list.Add(widget);
            return;
        }
    }
}

void CWidget::SetName(const char* newName)
{
    if (m_name) {
        ModuleMemory()->Free(m_name);
        m_name = nullptr;
    }
    if (!newName)
        return;
    const size_t size = strlen(newName) + 1;
    m_name = static_cast<char*>(ModuleMemory()->Alloc(uint32_t(size)));
    if (m_name)
        memcpy(m_name, newName, size);
}

} // namespace kv
