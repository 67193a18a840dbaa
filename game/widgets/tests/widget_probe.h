/*
 * Supplies test doubles for the widget tests: a recording widget, an input system, a font scope
 * and a resources object with fixed answers. A probe writes its name and the event into a string
 * list owned by the test before it passes most events on to CWidget, so the list shows the order
 * in which widgets were reached. The resources object opens the font scope, which turns back to
 * that same object for its fonts. The input and resources doubles count references without
 * deleting themselves, whereas the font scope deletes itself at zero.
 */
#pragma once
// A widget that logs every event it receives and draws its rectangle as one
// untextured quad, and stand-ins for the input system and the resources.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/draw2d/batch2d.h"
#include "game/widgets/widget.h"
#include "game/widgets/widget_resources.h"
#include "kv/IInput.h"
#include "kv/InputEvent.h"
#include "kv/Types.h"

namespace kv::testing {

class CProbeWidget final : public CWidget {
public:
    // The log is borrowed and must outlive the widget, since losing the capture during destruction
    // still writes to it.
    CProbeWidget(std::vector<std::string>* log, const char* probeName) : CWidget(FourCC("prob")), m_log(log)
    {
        SetName(probeName);
    }

    // Returned by the key and character handlers in place of the base's answer, so a test decides
    // whether a key counts as consumed.
    bool keyResult = false;
    bool takeCaptureOnPress = false;
    bool releaseCaptureOnRelease = false;

    void Render(int32_t x, int32_t y, const float clip[4], CBatch2D* batch) override
    {
        Log("Render", x, y);
        // The quad goes into the batch before the base renders, so anything the base adds comes
        // after it. The far corner is summed in integers and only then converted to float.
        batch->DrawImage(float(x), float(y), float(x + m_width), float(y + m_height), 0, 0, 1, 1, m_depth, nullptr,
                         m_colour);
        CWidget::Render(x, y, clip, batch);
    }
    // The comma operator logs first and then returns the base's result. Logging first keeps a
    // child's entry ahead of its parent's when the base forwards the event.
    bool OnMouseEnter() override { return Log("Enter"), CWidget::OnMouseEnter(); }
    bool OnMouseLeave() override { return Log("Leave"), CWidget::OnMouseLeave(); }
    bool OnMouseMove(int32_t x, int32_t y) override { return Log("Move", x, y), CWidget::OnMouseMove(x, y); }
    bool OnMouseDown(int32_t x, int32_t y, int32_t button) override
    {
        Log("Down", x, y);
        // The capture is taken before the base handles the press, so the base already runs with
        // this widget as the holder.
        if (takeCaptureOnPress)
            SetCapture(this);
        return CWidget::OnMouseDown(x, y, button);
    }
    bool OnMouseUp(int32_t x, int32_t y, int32_t button) override
    {
        Log("Up", x, y);
        if (releaseCaptureOnRelease)
            ReleaseCapture();
        return CWidget::OnMouseUp(x, y, button);
    }
    // Only logs; the base version is not called.
    void OnCaptureLost() override { Log("CaptureLost"); }
    bool OnKeyDown(int32_t key, uint32_t modifiers) override
    {
        Log("KeyDown", key, modifiers);
        // The base still runs for its side effects, such as the key delegate, but its result is
        // dropped in favour of keyResult.
        CWidget::OnKeyDown(key, modifiers);
        return keyResult;
    }
    bool OnKeyUp(int32_t key, uint32_t modifiers) override
    {
        Log("KeyUp", key, modifiers);
        CWidget::OnKeyUp(key, modifiers);
        return keyResult;
    }
    bool OnChar(int32_t character, uint32_t modifiers) override
    {
        Log("Char", character, modifiers);
        return keyResult;
    }
    bool OnWheelUp() override { return Log("WheelUp"), CWidget::OnWheelUp(); }
    bool OnWheelDown() override { return Log("WheelDown"), CWidget::OnWheelDown(); }

private:
    void Log(const char* what) { m_log->push_back(std::string(GetName()) + ":" + what); }
    void Log(const char* what, int32_t a, int32_t b)
    {
        // Longer text is cut off, not overrun. With two eleven-character numbers, a KeyDown entry
        // has room for a name of 62 characters: 95 less 8 for ":KeyDown" and 25 for the bracketed
        // pair.
        char text[96];
        snprintf(text, sizeof(text), "%s:%s(%d,%d)", GetName(), what, int(a), int(b));
        m_log->push_back(text);
    }

    std::vector<std::string>* m_log;
};

class CFakeInput final : public IInput {
public:
    // Starts at one for the creator. Release only counts down, so the object can live on the stack
    // and a test can read the balance afterwards.
    int32_t references = 1;
    std::vector<std::string> calls;

    int32_t AddRef() override { return ++references; }
    int32_t Release() override { return --references; }
    void* QueryInterface(uint32_t) override { return nullptr; }
    void SetAcquired(bool) override {}
    bool Update() override { return true; }
    int32_t ReservedA() override { return 0; }
    int32_t ReservedB(int32_t unused) override { return calls.push_back("ReservedB(" + std::to_string(unused) + ")"), 0; }
    int32_t AddBindingToAll(const SInputEvent*) override { return 0; }
    int32_t RegisterHandler(IInputHandler*, bool atFront) override
    {
        // Records which end of the handler list was asked for; the handler itself is neither kept
        // nor called.
        return calls.push_back(atFront ? "RegisterHandler(front)" : "RegisterHandler(end)"), 0;
    }
    int32_t UnregisterHandler(IInputHandler*) override { return calls.push_back("UnregisterHandler"), 0; }
    int32_t StartRecording() override { return 0; }
    int32_t LoadRecording(IStream*) override { return 0; }
    int32_t SaveRecording(IStream*) override { return 0; }
    int32_t Init(uint32_t, int32_t) override { return 0; }
};

// A font scope handing out the fonts of a resources object, as the engine's
// scope hands out its cache's: each request is logged with "scope:" before
// it, so a test sees which way a widget asked. It ends with its last
// reference.
class CFakeFontScope final : public IWidgetFontScope {
public:
    // Both pointers are borrowed without taking a reference, so the resources and the log must
    // outlive the scope. A null log turns logging off.
    CFakeFontScope(IWidgetResources* resources, std::vector<std::string>* log) : m_resources(resources), m_log(log) {}

    int32_t AddRef() override { return ++m_references; }
    int32_t Release() override
    {
        // The count is copied to a local because the member can't be read once the object has
        // deleted itself.
        const int32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    CFont* GetFont(const char* face, int32_t size, uint32_t flags) override
    {
        if (m_log)
            m_log->push_back("scope:" + std::string(face));
        return m_resources->GetFont(face, size, flags);
    }
    bool PassedBudget() override { return false; }
    void Refuse() override
    {
        if (m_log)
            m_log->push_back("scope refused");
    }

private:
    // Private, so the scope can't be put on the stack or deleted from outside; Release is the way
    // to end it.
    ~CFakeFontScope() override = default;

    IWidgetResources* m_resources;
    std::vector<std::string>* m_log;
    int32_t m_references = 1;
};

class CFakeResources final : public IWidgetResources {
public:
    int32_t references = 1;

    int32_t AddRef() override { return ++references; }
    int32_t Release() override { return --references; }
    IImage* GetTexture(const char*) override { return nullptr; }
    CFont* GetFont(const char*, int32_t, uint32_t) override { return nullptr; }
    // The new scope starts with one reference, which the caller has to release. It gets no log, so
    // font requests made through it leave no entries.
    IWidgetFontScope* OpenFontScope() override { return new CFakeFontScope(this, nullptr); }
    const char* GetText(const char*) override { return nullptr; }
};

} // namespace kv::testing
