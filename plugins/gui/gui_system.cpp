/*
 * Creates, initialises, updates, draws and tears down the one GUI system of the module.
 * CreateGuiSystem keeps that object in the globals and takes the engine interfaces it needs before
 * building it. Init has to come before any drawing, as it makes the batch, the default font and
 * cursor, and the desktop. From then on Update runs the timers and a pending script, while Render
 * draws the desktop, caret and cursor through the batch and flushes it. The destructor gives
 * things back in a set order, controls first and the memory manager last.
 */
#include "plugins/gui/gui_system.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "engine/base/heap_text.h"
#include "engine/draw2d/batch2d.h"
#include "engine/draw2d/font.h"
#include "kv/IConfig.h"
#include "kv/IEngineServices.h"
#include "kv/IFileSystem.h"
#include "kv/IImage.h"
#include "kv/IInput.h"
#include "kv/IMemory.h"
#include "kv/IScriptEngine.h"
#include "kv/ISystem.h"
#include "kv/PlugIn.h"
#include "kv/Ref.h"
#include "kv/ScreenRect.h"
#include "engine/base/resource_id.h"
#include "platform/dinput/keyboard_repeat.h"
#include "platform/font/font.h"
#include "plugins/gui/gui_control.h"
#include "plugins/gui/gui_cursor.h"
#include "plugins/gui/gui_description.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_resources.h"
#include "plugins/gui/gui_script.h"
#include "plugins/gui/string_pool.h"

namespace kv::gui {
namespace {

template <class T>
T* TakeInterface(ISystem* system, uint32_t code, int32_t version)
{
    return static_cast<T*>(system->GetInterface(code, version));
}

} // namespace

IGui* CreateGuiSystem(ISystem* system, const SPlugInDescriptor* descriptor, FontSystemFactory fonts)
{
    if (!system || !descriptor || descriptor->id != FourCC("IGUI"))
        return nullptr;
    SGuiGlobals& globals = Globals();
    globals.system = system;
    // A later call only adds a reference; no interface is taken again and its font factory is not
    // used.
    if (globals.gui) {
        globals.gui->AddRef();
        return globals.gui;
    }
    CRef<IMemory> memory(TakeInterface<IMemory>(system, FourCC("IMEM"), 1));
    CRef<IInput> input(TakeInterface<IInput>(system, FourCC("IINP"), 1));
    CRef<IFileSystem> fileSystem(TakeInterface<IFileSystem>(system, FourCC("FSYS"), 1));
    CRef<IConfig> config(TakeInterface<IConfig>(system, FourCC("ICFG"), 3));
    globals.clock = system->GetTimer();
    font::IFontSystem* fontSystem = input && fileSystem && config && fonts ? fonts() : nullptr;
    // Nothing is kept of a system that could not be made.
    if (!input || !fileSystem || !config || !memory || !fontSystem)
        return nullptr;
    // Ids of the module's images and streams never meet the game's in the
    // render kernel's cache.
    SetResourceOwner(RESOURCE_OWNER_GUI);
    auto* gui = new CGuiSystem(std::move(fileSystem), std::move(config), std::move(input), fontSystem);
    // The system keeps the manager's reference too; its destructor gives it
    // back last.
    if (gui)
        (void)memory.Detach();
    return gui;
}

CGuiSystem::CGuiSystem(CRef<IFileSystem> fileSystem, CRef<IConfig> config, CRef<IInput> input,
                       font::IFontSystem* fonts)
    : m_input(std::move(input)), m_fileSystem(std::move(fileSystem)), m_config(std::move(config)), m_fonts(fonts)
{
    Globals().gui = this;
    Module().Acquire();
    m_stringPool = new CStringPool(1024, 30);
    ResetClassTable();
    m_cursors.next = m_cursors.previous = &m_cursors;
    if (m_input)
        m_input->RegisterHandler(this, false);
    // Without this the first Update would hand the timers the whole clock value as elapsed time.
    m_lastUpdate = Now();
}

CGuiSystem::~CGuiSystem()
{
    SGuiGlobals& globals = Globals();
    // The controls go first, while the timers, tooltip entries, cursors and the global pointer
    // still exist, because controls point at tooltips and cursors and ForgetControl works on the
    // system.
    delete m_desktop;
    m_desktop = nullptr;
    m_tooltipBox = nullptr;
    globals.hover = globals.capture = globals.focus = nullptr;
    globals.batch.Reset();
    m_textures.Reset();
    ResetClassTable();
    // Cleared here because the timer nodes come from the module's memory, whose reference is given
    // back at the end of this body, before the member destructors run.
    m_timers.Clear();
    // DestroyImage has to take the entry off the list, or this loop would not end.
    while (m_images)
        DestroyImage(m_images);
    // Only the entries linked behind the sentinel are allocated nodes. The sentinel is a member,
    // so just its name and cursor are freed afterwards.
    for (SCursorEntry* entry = m_cursors.next; entry != &m_cursors;) {
        SCursorEntry* next = entry->next;
        FreeHeapText(entry->name);
        delete entry->cursor;
        ModuleMemory()->Free(entry);
        entry = next;
    }
    FreeHeapText(m_cursors.name);
    delete m_cursors.cursor;
    m_cursors = SCursorEntry{};
    m_currentCursor = nullptr;
    while (m_fontList) {
        SFontCache* next = m_fontList->next;
        delete m_fontList;
        m_fontList = next;
    }
    if (m_input) {
        m_input->ReservedB(m_inputWord);
        m_input->UnregisterHandler(this);
    }
    delete m_stringPool;
    FreeHeapText(m_pendingScript);
    m_pendingScript = nullptr;
    DropTooltipsUntil(nullptr);
    m_fileSystem.Reset();
    m_config.Reset();
    globals.scriptEngine.Reset();
    m_input.Reset();
    delete m_fonts;
    // Fetched before the module is dropped. The release at the end matches the reference that
    // CreateGuiSystem detached and follows the frees above.
    IMemory* memory = ModuleMemory();
    globals.gui = nullptr;
    Module().Drop();
    memory->Release();
}

void* CGuiSystem::QueryInterface(uint32_t code)
{
    // The cast picks the IGui base before the pointer turns into void*, since the class has
    // several bases. No reference is added.
    return code == 0 || code == FourCC("IGUI") ? static_cast<IGui*>(this) : nullptr;
}

uint32_t CGuiSystem::RepeatDelayFor(int32_t delaySetting)
{
    // Setting 0 gives 250 ms and setting 3 gives 1000 ms.
    return uint32_t(delaySetting + 1) * 250u;
}

uint32_t CGuiSystem::RepeatIntervalFor(int32_t speedSetting)
{
    // The divisor is a rate in repeats per second, and the result is cut to whole milliseconds:
    // speed 0 gives 1000 / 2.5 = 400, speed 31 gives 1000 / 30 = 33.
    return uint32_t(1000.0 / (double(speedSetting) * 0.8870968 + 2.5));
}

int32_t CGuiSystem::Init(IEngineServices* textures, IDrawcore* kernel, const SScreenRect* screen, IShader* shader)
{
    SGuiGlobals& globals = Globals();
    const SScreenRect area = screen ? *screen : SScreenRect{0, 0, 0, 0};
    // A second Init starts over with a new batch, font list and desktop.
    globals.batch.Reset();
    globals.batch.Reset(new CBatch2D(kernel, area, shader));
    m_screenWidth = float(area.width);
    m_screenHeight = float(area.height);
    m_textures = CRef<IEngineServices>::Share(textures);

    while (m_fontList) {
        SFontCache* next = m_fontList->next;
        delete m_fontList;
        m_fontList = next;
    }
    SetEntryFont(AddFont("fntDefault"), "Times", 8, 0);

    // Made once and kept through a second Init, though the current cursor goes back to it each
    // time.
    if (!m_cursors.cursor) {
        m_cursors.name = CopyHeapText("cursorDefault");
        m_cursors.cursor = new CGuiCursor;
    }
    m_currentCursor = m_cursors.cursor;

    if (IScriptEngine* engine = globals.scriptEngine.Get()) {
        for (const char* className : {"CGuiSystem", "SFontCache", "SGuiFrameImage"})
            RegisterScriptClass(engine, className);
        for (const SGuiClassEntry* entry = ClassTable(); entry->name; ++entry)
            if (RegisterScriptClass(engine, entry->scriptClass) != 0 && globals.system)
                globals.system->Log("GUI: Could not register \"%s\"", entry->name);
        scriptEngine = engine;
        engine->BindObject(static_cast<CScriptObject*>(this), "CGuiSystem", nullptr, "IGUI", "GUI", &scriptHandle);
    }

    globals.hover = globals.capture = nullptr;
    delete m_desktop;
    m_tooltipBox = nullptr;
    m_desktop = new CGuiDesktop;
    m_desktop->Create(nullptr, "desktop", GUI_ROOT | GUI_VISIBLE);
    m_desktop->SetSize(800, 600);
    m_desktop->Show();

    m_repeatDelay = RepeatDelayFor(dinput::KeyboardDelay());
    m_repeatInterval = RepeatIntervalFor(dinput::KeyboardSpeed());
    return 1;
}

int32_t CGuiSystem::LoadFile(const char* fileName)
{
    return LoadDescriptionFile(fileName);
}

void CGuiSystem::Update()
{
    SGuiGlobals& globals = Globals();
    const uint32_t now = Now();
    // Hidden controls lose focus and hover before the timers and the script run, so neither starts
    // with a link to one.
    if (globals.focus && !(globals.focus->flags & GUI_VISIBLE))
        globals.focus = nullptr;
    if (globals.hover && !(globals.hover->flags & GUI_VISIBLE))
        globals.hover = nullptr;
    m_timers.Run(now, float(now - m_lastUpdate));
    if (char* text = m_pendingScript) {
        // Taken off the member first, so that a text stored by the running script waits for the
        // next Update instead of being freed below. Without an engine the text is dropped unrun.
        m_pendingScript = nullptr;
        if (IScriptEngine* engine = globals.scriptEngine.Get())
            engine->Execute(text, int32_t(std::min<size_t>(std::strlen(text), INT32_MAX)));
        FreeHeapText(text);
    }
    m_lastUpdate = now;
}

void CGuiSystem::SetPendingScript(const char* text)
{
    // Copied before the old text is freed, so passing PendingScript() itself works. Null just
    // clears the pending text.
    char* copy = text ? CopyHeapText(text) : nullptr;
    FreeHeapText(m_pendingScript);
    m_pendingScript = copy;
}

void CGuiSystem::Render(const float* clip)
{
    SGuiGlobals& globals = Globals();
    // Nothing can be drawn before Init made the batch.
    if (!globals.batch)
        return;
    // A null clip skips the controls, but the caret and cursor are still drawn.
    if (m_desktop && clip)
        m_desktop->Draw(0.0f, 0.0f, SGuiRect{clip[0], clip[1], clip[2], clip[3]});
    if (m_caret.hidden == 0 && m_caret.shown)
        globals.batch->DrawLine(float(m_caret.x), float(m_caret.y), float(m_caret.x), float(m_caret.y + 12),
                                0xFFFFFFFFu);
    m_showStats = 0;
    if (m_cursorVisible && m_currentCursor)
        m_currentCursor->Draw(*globals.batch, int32_t(m_mouseX), int32_t(m_mouseY));
    globals.batch->Flush(0);
}

CFont* CGuiSystem::GetFont(const char* name)
{
    SFontCache* entry = FindFont(name, false);
    if (!entry || !entry->font)
        return nullptr;
    // The caller gets a reference of its own and has to release it.
    return CRef<CFont>::Share(entry->font.Get()).Detach();
}

SGuiImage* CGuiSystem::GetImage(const char* name)
{
    SGuiImage* image = FindImage(name, false, GUI_IMAGE_PLAIN);
    if (!image)
        return nullptr;
    // The texture is looked up on first use. A failed lookup leaves it null, so the next call
    // tries again.
    if (!image->texture) {
        image->texture = m_textures ? m_textures->GetTexture(image->name) : nullptr;
        if (!image->texture)
            return nullptr;
    }
    // The reference added is on the texture, not on the entry, which stays in the system's list.
    image->texture->AddRef();
    return image;
}

void CGuiSystem::SetCursor(IImage* texture, int32_t hotX, int32_t hotY)
{
    // This changes the image of whichever cursor is current, the default one included; it does not
    // switch to another cursor.
    if (m_currentCursor)
        m_currentCursor->SetImage(texture, hotX, hotY);
}

void CGuiSystem::GetMousePosRaw(float* position)
{
    if (!position)
        return;
    position[0] = m_mouseX;
    position[1] = m_mouseY;
}

void CGuiSystem::GetMousePos(int32_t* x, int32_t* y)
{
    if (x)
        *x = int32_t(m_mouseX);
    if (y)
        *y = int32_t(m_mouseY);
}

CGuiCursor* CGuiSystem::DefaultCursor() const
{
    return m_cursors.cursor;
}

void CGuiSystem::AddTimer(void* target, float interval, TimerCallback callback, int32_t user)
{
    m_timers.Add(target, interval, callback, user, Now());
}

} // namespace kv::gui
