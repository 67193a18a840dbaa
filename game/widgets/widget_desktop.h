#pragma once
// The root widget and the widget library's manager: it covers the screen,
// turns the input system's events into pointer, key and wheel calls on
// widgets (hover, capture, focus), filters key repeats, builds widgets from
// screen files through the widget type table and draws them into the 2D
// batch.

#include <cstdint>

#include "game/widgets/widget.h"
#include "game/widgets/widget_kinds.h"
#include "kv/IInputHandler.h"
#include "kv/Ref.h"
#include "kv/ScreenRect.h"

struct IInput;
struct IConfigNode;

namespace kv {

class CFont;
class CScreenBuild;
class IWidgetResources;

using WidgetCreateFunction = CWidget* (*)();

struct SWidgetType {
    const char* element;
    WidgetCreateFunction create;
};

// One element name of the screen files per widget kind (widget_kinds.h).
extern SWidgetType WidgetTypeTable[WIDGET_TYPE_COUNT];

// Text alignment bits of AlignText (and of the static text widget).
enum WidgetTextAlign : uint32_t {
    ALIGN_BOTTOM = 0x1,
    ALIGN_RIGHT = 0x2,
    ALIGN_HCENTER = 0x4,
    ALIGN_VCENTER = 0x8,
};

class CWidgetDesktop : public CWidget, public IInputHandler {
public:
    // Screen files nest widgets no deeper than this; deeper elements are
    // skipped, so a hostile file cannot exhaust the stack of the recursive
    // load, layout, drawing and destruction.
    static constexpr int32_t MAX_NESTING = 64;

    CWidgetDesktop(const SScreenRect* rect, IInput* input, CBatch2D* batch, IWidgetResources* resources);

    virtual void Update(float seconds);
    virtual void UpdateHover();
    virtual CWidget* HitTest(CWidget* start, int32_t x, int32_t y);
    virtual CWidget* HitTestChildren(CWidget* parent, int32_t x, int32_t y);
    // clip: {x, y, width, height}. The caller flushes the batch.
    virtual void RenderAll(const float clip[4]);
    // With a build, the widgets built under this call (and those they build
    // in turn through calls without one) belong to that screen file: they
    // count against its budget of controls, none is made past it, and they
    // take their fonts from its font scope.
    virtual CWidget* CreateFromXml(CWidget* parent, IConfigNode* node, CScreenBuild* build = nullptr);
    virtual void AlignText(const char* text, uint32_t align, CFont* font, const float rect[4], int32_t* outX,
                           int32_t* outY);

    int32_t OnInputEvent(const SInputEvent* event) override;

    float GetCursorX() const { return m_cursorX; }
    float GetCursorY() const { return m_cursorY; }
    uint32_t GetRepeatDelay() const { return m_repeatDelay; }
    uint32_t GetRepeatInterval() const { return m_repeatInterval; }
    const SScreenRect* GetScreenRect() const { return m_rect; }
    // The screen file being built, or null.
    CScreenBuild* GetBuild() const { return m_build; }

    // The repeat timing of the keyboard settings: delay 0..3, speed 0..31.
    static uint32_t RepeatDelayFor(int32_t delaySetting);
    static uint32_t RepeatIntervalFor(int32_t speedSetting);

    // The desktop and its resources while a desktop exists, else null.
    static CWidgetDesktop* Current() { return s_desktop; }
    static IWidgetResources* Resources() { return s_resources.Get(); }

protected:
    ~CWidgetDesktop() override;

private:
    static constexpr uint32_t REPEAT_SLOTS = 256;

    void CursorInFrame(const CWidget* widget, int32_t* x, int32_t* y) const;
    bool PassesRepeatGate(int32_t code, uint32_t now);

    static CWidgetDesktop* s_desktop;
    static CRef<IWidgetResources> s_resources;

    SScreenRect* m_rect = nullptr;
    CRef<IInput> m_input;
    CRef<CBatch2D> m_batch;
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
    uint32_t m_repeatSlots[REPEAT_SLOTS];
    uint32_t m_repeatDelay = 0;
    uint32_t m_repeatInterval = 0;
    int32_t m_nesting = 0;
    CScreenBuild* m_build = nullptr; // the caller of CreateFromXml holds it for the call
};

} // namespace kv
