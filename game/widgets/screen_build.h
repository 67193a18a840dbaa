#pragma once
// One screen file being built (LoadScreenFile): the font scope its fonts are
// asked of and its budget of controls. CWidgetDesktop::CreateFromXml takes
// it and keeps it for every widget built under that call, so the widgets
// that build children of their own (a slider's knob, a progress bar's
// symbol) count against the same file.

#include <cstdint>

namespace kv {

class IWidgetFontScope;

// The most controls one screen file may make, every widget counted where it
// is made, the screen itself among them: as many as the GUI module lets one
// description file make. A file past it is refused whole.
constexpr uint32_t MAX_SCREEN_CONTROLS = 65536;

class CScreenBuild {
public:
    // The scope is borrowed: the loader holds it for the build.
    explicit CScreenBuild(IWidgetFontScope* fonts) : m_fonts(fonts) {}

    // Null when the fonts come from the resources alone.
    IWidgetFontScope* Fonts() const { return m_fonts; }
    // Counts one control the file is about to make: false, and nothing
    // more may be made, once it would be one past the budget.
    bool CountControl()
    {
        if (m_controls == MAX_SCREEN_CONTROLS)
            m_tooManyControls = true;
        else
            ++m_controls;
        return !m_tooManyControls;
    }
    bool TooManyControls() const { return m_tooManyControls; }

private:
    IWidgetFontScope* m_fonts;
    uint32_t m_controls = 0;
    bool m_tooManyControls = false;
};

} // namespace kv
