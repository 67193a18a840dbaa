#pragma once
// The one GUI system of a loaded module, behind IGui: the desktop and its
// control tree, resources, timers, tooltips, key repeat and the cursor,
// which is drawn last over everything.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/module_memory.h"
#include "kv/IGui.h"
#include "kv/IInputHandler.h"
#include "kv/Ref.h"
#include "kv/ScriptObject.h"
#include "kv/RefCounted.h"
#include "plugins/gui/gui_cursor.h"
#include "plugins/gui/gui_timers.h"

struct IConfig;
struct IConfigNode;
struct IFileSystem;
struct IInput;
struct ISystem;
struct SPlugInDescriptor;

namespace kv {
class CFont;
struct SInputAction;
}

namespace kv::font {
class IFontSystem;
}

namespace kv::gui {

class CGuiControl;
class CGuiCursor;
class CGuiDesktop;
class CStringPool;
struct SFontCache;
struct STooltip;

// Rasterises the fonts of one GUI system; the module's own makes FreeType
// faces, tests hand in fixed metrics.
using FontSystemFactory = font::IFontSystem* (*)();

// The CreatePlugIn of the module: the shared system with a reference
// added, or a new one; null without the input system, file system or
// configuration reader (what was taken is given back).
IGui* CreateGuiSystem(ISystem* system, const SPlugInDescriptor* descriptor, FontSystemFactory fonts);

// A font the font entries hold, and how many of them hold it.
struct SSharedFont {
    CBorrowed<CFont> font; // the entries that hold it keep it
    int32_t holders;
};

// The tooltip entry of a description file.
struct STooltip {
    char* text;
    STooltip* next;
    char* id;
    int32_t useCount;
};

class CGuiSystem final : public CCounted<IGui>, public CScriptObject, public IInputHandler, public CAllocated {
public:
    static constexpr uint32_t KEY_CODES = 256;

    CGuiSystem(CRef<IFileSystem> fileSystem, CRef<IConfig> config, CRef<IInput> input, font::IFontSystem* fonts);
    ~CGuiSystem() override;

    void* QueryInterface(uint32_t code) override;
    int32_t Init(IEngineServices* textures, IDrawcore* kernel, const SScreenRect* screen, IShader* shader) override;
    int32_t LoadFile(const char* fileName) override;
    int32_t Reserved(int32_t) override { return 0; }
    void Render(const float* clip) override;
    void Update() override;
    CFont* GetFont(const char* name) override;
    SGuiImage* GetImage(const char* name) override;
    void SetCursorVisible(uint8_t visible) override { m_cursorVisible = visible; }
    void SetCursor(IImage* texture, int32_t hotX, int32_t hotY) override;
    void GetMousePosRaw(float* position) override;
    void GetMousePos(int32_t* x, int32_t* y) override;

    void BindToScript(IScriptEngine*, const char*, CScriptObject*, const char*) override {}
    const char* GetTypeName() override { return "GuiSystem"; }

    int32_t OnInputEvent(const SInputEvent* event) override;

    // Hover tracking after the mouse moved or a button was released.
    void UpdateHover();
    // The deepest control under the point that can be hit, from start (null:
    // the desktop).
    CGuiControl* HitTestControls(CGuiControl* start, int32_t x, int32_t y);

    void AddTimer(void* target, float interval, TimerCallback callback, int32_t user);
    void RemoveTimer(void* target, TimerCallback callback) { m_timers.Remove(target, callback); }
    CTimerList& Timers() { return m_timers; }

    // An entry with that id only counts one more use; else a new one first.
    STooltip* AddTooltip(const char* id, const char* text);
    STooltip* FindTooltip(const char* id) const;
    // The newest entry; the others follow it.
    STooltip* Tooltips() const { return m_tooltips; }
    // Frees the entries newer than kept (all of them for null).
    void DropTooltipsUntil(const STooltip* kept);
    // The "tooltips" element of a description file: delays, the box and the
    // entries; 0.
    int32_t ReadTooltipsSection(IConfigNode* node);
    void ShowTooltip(CGuiControl* control);
    void HideTooltip();
    // What the show timer does: the box shows the control's tooltip.
    void ShowTooltipNow(CGuiControl* control);
    // The timers known by their callbacks: the show timer runs on the
    // control, the hide timer on the system.
    static TimerCallback ShowTimerCallback();
    static TimerCallback HideTimerCallback();
    // Restarts the control's tooltip delay.
    void ArmTooltip(CGuiControl* control);
    // What a control that is left, hidden or destroyed owes the tooltip.
    void DisarmTooltip(CGuiControl* control);
    // A control leaving the tree: no link and no timer may point at it.
    void ForgetControl(CGuiControl* control);

    CGuiDesktop* Desktop() const { return m_desktop; }
    CGuiControl* TooltipBox() const { return m_tooltipBox; }
    void SetTooltipBox(CGuiControl* box) { m_tooltipBox = box; }
    CGuiControl* TooltipShowing() const { return m_tooltipShowing; }
    uint32_t TooltipDelay() const { return m_tooltipDelay; }
    uint32_t TooltipHideDelay() const { return m_tooltipHideDelay; }
    void SetTooltipDelays(uint32_t delay, uint32_t hideDelay) { m_tooltipDelay = delay, m_tooltipHideDelay = hideDelay; }
    IEngineServices* Textures() const { return m_textures.Get(); }
    IConfig* Config() const { return m_config.Get(); }
    IFileSystem* FileSystem() const { return m_fileSystem.Get(); }
    CStringPool* StringPool() const { return m_stringPool; }
    font::IFontSystem* Fonts() const { return m_fonts; }
    CGuiCursor* CurrentCursor() const { return m_currentCursor; }
    void SetCurrentCursor(CGuiCursor* cursor) { m_currentCursor = cursor; }
    CGuiCursor* DefaultCursor() const;
    SCursorEntry& Cursors() { return m_cursors; }
    // The newest image entry; the others follow it.
    SGuiImage* Images() const { return m_images; }
    // The entry of the name in the list, found in one step; null for none.
    SGuiImage* ImageNamed(const char* name) const;
    // The entry goes to the head of the list, under its name.
    void ListImage(SGuiImage* image);
    // The entry leaves the list.
    void UnlistImage(SGuiImage* image);
    SFontCache*& FontList() { return m_fontList; }
    // The font entries by name, and the fonts they hold by the face, size
    // and style each was built from (FontKey), so that a file of many
    // fonts finds each name and each font to share in one step.
    std::unordered_map<std::string, SFontCache*>& FontsByName() { return m_fontsByName; }
    std::unordered_map<std::string, SSharedFont>& FontsByKey() { return m_fontsByKey; }
    uint32_t RepeatDelay() const { return m_repeatDelay; }
    uint32_t RepeatInterval() const { return m_repeatInterval; }
    bool Initialised() const { return m_desktop != nullptr; }
    uint8_t ShowStats() const { return m_showStats; }
    void SetShowStats(uint8_t show) { m_showStats = show; }
    // Script text the next Update runs (with a script engine) and frees;
    // replaces a text still pending. Nothing in the module stores one.
    void SetPendingScript(const char* text);
    const char* PendingScript() const { return m_pendingScript; }

    // Key repeat from the keyboard delay (0..3) and speed (0..31) settings.
    static uint32_t RepeatDelayFor(int32_t delaySetting);
    static uint32_t RepeatIntervalFor(int32_t speedSetting);

private:
    int32_t OnButtonPressed(const SInputAction& input);
    int32_t OnButtonReleased(const SInputAction& input);
    int32_t OnKeyPressed(const SInputAction& input);
    int32_t OnKeyReleased(const SInputAction& input);
    bool HideTooltipTimer(float elapsed, int32_t user);

    // Given back in the destructor, in the order it gives them.
    CRef<IInput> m_input;
    CRef<IFileSystem> m_fileSystem;
    CRef<IConfig> m_config;
    font::IFontSystem* m_fonts;
    CRef<IEngineServices> m_textures;
    CGuiDesktop* m_desktop = nullptr;
    CGuiControl* m_tooltipBox = nullptr;
    CStringPool* m_stringPool = nullptr;
    STooltip* m_tooltips = nullptr;
    // The entries by id, so that a file of many tooltips, and the controls
    // naming them, find each in one step.
    std::unordered_map<std::string, STooltip*> m_tooltipIndex;
    CGuiCursor* m_currentCursor = nullptr;
    SGuiImage* m_images = nullptr;
    // The listed entries by name. An entry is made only for a name that is
    // not listed, so each name has one.
    std::unordered_map<std::string, SGuiImage*> m_imagesByName;
    CTimerList m_timers;
    uint32_t m_lastUpdate = 0;
    uint8_t m_showStats = 1;
    uint32_t m_tooltipDelay = 400;
    uint32_t m_tooltipHideDelay = 3000;
    SFontCache* m_fontList = nullptr;
    std::unordered_map<std::string, SFontCache*> m_fontsByName;
    std::unordered_map<std::string, SSharedFont> m_fontsByKey;
    SCursorEntry m_cursors{}; // the sentinel: "cursorDefault"
    float m_mouseX = 0.0f;
    float m_mouseY = 0.0f;
    // The screen Init was given: the cursor is kept on it.
    float m_screenWidth = 0.0f;
    float m_screenHeight = 0.0f;
    uint32_t m_keyRepeat[KEY_CODES] = {};
    uint32_t m_repeatDelay = 250;
    uint32_t m_repeatInterval = 20;
    CGuiControl* m_tooltipShowing = nullptr;
    int32_t m_inputWord = 0; // handed to IInput::ReservedB at shutdown
    char* m_pendingScript = nullptr;
    struct {
        int32_t hidden = 1;
        uint8_t shown = 0;
        int32_t x = 0;
        int32_t y = 0;
    } m_caret;
    uint8_t m_cursorVisible = 1;
};

} // namespace kv::gui
