#include "platform/window/window.h"

#include <SDL.h>
#include <vector>

namespace kv::window {
namespace {

struct SWindowRecord {
    uint32_t id;
    SDL_Window* handle;
    WindowProc procedure;
    uint32_t style;
    bool destroyed;
    bool active;
    bool altAlone; // Alt went down and no other key since: its release is the menu key
};

bool s_videoStarted = false;
bool s_glLoaded = false;
bool s_quitPosted = false;
int32_t s_cursorCount = 0;
std::vector<SWindowRecord> s_windows;

SWindowRecord* Find(uint32_t window)
{
    for (SWindowRecord& record : s_windows) {
        if (record.id == window && window != 0)
            return &record;
    }
    return nullptr;
}

// A destroyed window receives nothing more, as its handle is invalid on
// Windows from WM_DESTROY on.
SWindowRecord* FindLive(uint32_t window)
{
    SWindowRecord* record = Find(window);
    return record && !record->destroyed ? record : nullptr;
}

intptr_t Deliver(SWindowRecord* record, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!record || record->destroyed || !record->procedure)
        return 0;
    return record->procedure(record->id, message, wParam, lParam);
}

// Windows sends WM_ACTIVATE and then WM_SETFOCUS when a window comes to the
// front, WM_ACTIVATE and then WM_KILLFOCUS when it leaves; SDL reports focus
// and minimising separately, so only changes are passed on.
void Activate(uint32_t window, bool active)
{
    SWindowRecord* record = FindLive(window);
    if (!record || record->active == active)
        return;
    record->active = active;
    Deliver(record, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
    record = FindLive(window);
    Deliver(record, active ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Activate(event.windowID, true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
        Activate(event.windowID, false);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Deliver(FindLive(event.windowID), WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

bool IsAlt(SDL_Keycode key)
{
    return key == SDLK_LALT || key == SDLK_RALT;
}

// The accelerator table turns Alt+Enter into its command, and a lone Alt
// press and release is Windows' menu key (SC_KEYMENU). The keys still
// reach the input layer, which reads the keyboard on its own.
void TranslateKey(const SDL_KeyboardEvent& event)
{
    SWindowRecord* record = FindLive(event.windowID);
    if (!record)
        return;
    const SDL_Keycode key = event.keysym.sym;
    if (event.type == SDL_KEYDOWN) {
        if (IsAlt(key)) {
            if (!event.repeat)
                record->altAlone = true;
            return;
        }
        record->altAlone = false;
        if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.keysym.mod & KMOD_ALT))
            Deliver(record, WM_COMMAND, COMMAND_ALT_ENTER, 0);
        return;
    }
    if (IsAlt(key) && record->altAlone) {
        record->altAlone = false;
        Deliver(record, WM_SYSCOMMAND, SC_KEYMENU, 0);
    }
}

// Windows minimises at once; an X window manager does it on its own time,
// and SDL restores only a window it has seen minimised. A restore that
// closely follows a minimise therefore also activates the window, which
// brings an iconified window back under every EWMH window manager; the
// requests reach the manager in the order they were made.
void Restore(SDL_Window* handle)
{
    SDL_PumpEvents();
    if (SDL_GetWindowFlags(handle) & SDL_WINDOW_MINIMIZED)
        SDL_RestoreWindow(handle);
    SDL_RaiseWindow(handle);
}

void ApplyCursor()
{
    if (s_videoStarted)
        SDL_ShowCursor(s_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace

bool InitVideo()
{
    if (s_videoStarted)
        return true;
    // The quit message comes from the program (WM_DESTROY), never from SDL
    // closing its last window.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // Every window of the game is an OpenGL window and an engine restart
    // replaces it: the GL driver stays loaded from here on instead of
    // going with each window.
    s_glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    s_videoStarted = true;
    s_quitPosted = false;
    return true;
}

void ShutdownVideo()
{
    for (SWindowRecord& record : s_windows) {
        if (record.handle)
            SDL_DestroyWindow(record.handle);
    }
    s_windows.clear();
    if (s_glLoaded)
        SDL_GL_UnloadLibrary();
    s_glLoaded = false;
    if (s_videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s_videoStarted = false;
    s_quitPosted = false;
}

uint32_t CreateMainWindow(const char* title, int32_t width, int32_t height, uint32_t style, WindowProc procedure)
{
    if (!s_videoStarted || width <= 0 || height <= 0)
        return 0;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (!(style & WS_CAPTION))
        flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* handle = SDL_CreateWindow(title, 0, 0, width, height, flags);
    if (!handle)
        return 0;
    const uint32_t id = SDL_GetWindowID(handle);
    s_windows.push_back({id, handle, procedure, style, false, false, false});
    return id;
}

void DestroyWindow(uint32_t window)
{
    SWindowRecord* record = FindLive(window);
    if (!record)
        return;
    SDL_HideWindow(record->handle);
    Deliver(record, WM_DESTROY, 0, 0);
    record = Find(window);
    record->destroyed = true;
    record->active = false;
}

void FreeDestroyedWindows()
{
    for (size_t i = 0; i < s_windows.size();) {
        if (s_windows[i].destroyed) {
            SDL_DestroyWindow(s_windows[i].handle);
            s_windows.erase(s_windows.begin() + ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

bool IsWindow(uint32_t window)
{
    return FindLive(window) != nullptr;
}

void ShowWindow(uint32_t window)
{
    if (SWindowRecord* record = FindLive(window))
        SDL_ShowWindow(record->handle);
}

void SetIcons(uint32_t window, const SIcon* big, const SIcon* small)
{
    SWindowRecord* record = FindLive(window);
    const SIcon* icon = big && big->pixels ? big : small;
    if (!record || !icon || !icon->pixels || icon->size <= 0)
        return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon->pixels), icon->size,
                                                              icon->size, 32, icon->size * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    SDL_SetWindowIcon(record->handle, surface);
    SDL_FreeSurface(surface);
}

uint32_t GetWindowStyle(uint32_t window)
{
    SWindowRecord* record = FindLive(window);
    return record ? record->style : 0;
}

void SetWindowStyle(uint32_t window, uint32_t style)
{
    SWindowRecord* record = FindLive(window);
    if (!record)
        return;
    record->style = style;
    SDL_SetWindowBordered(record->handle, (style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
}

void SetClientSize(uint32_t window, int32_t width, int32_t height)
{
    if (SWindowRecord* record = FindLive(window))
        SDL_SetWindowSize(record->handle, width, height);
}

void SetNotTopmost(uint32_t window)
{
    if (SWindowRecord* record = FindLive(window))
        SDL_SetWindowAlwaysOnTop(record->handle, SDL_FALSE);
}

void GetFramePosition(uint32_t window, int32_t* x, int32_t* y)
{
    int left = 0, top = 0, clientX = 0, clientY = 0;
    if (SWindowRecord* record = FindLive(window)) {
        SDL_GetWindowPosition(record->handle, &clientX, &clientY);
        if (SDL_GetWindowBordersSize(record->handle, &top, &left, nullptr, nullptr) != 0)
            top = left = 0;
    }
    *x = clientX - left;
    *y = clientY - top;
}

void MoveFrame(uint32_t window, int32_t x, int32_t y)
{
    SWindowRecord* record = FindLive(window);
    if (!record)
        return;
    int left = 0, top = 0;
    if (SDL_GetWindowBordersSize(record->handle, &top, &left, nullptr, nullptr) != 0)
        top = left = 0;
    SDL_SetWindowPosition(record->handle, x + left, y + top);
}

SRect GetWorkArea(uint32_t window)
{
    SWindowRecord* record = FindLive(window);
    const int display = record ? SDL_GetWindowDisplayIndex(record->handle) : 0;
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &area) != 0)
        return {0, 0, 0, 0};
    return {area.x, area.y, area.w, area.h};
}

intptr_t SendMessage(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return Deliver(FindLive(window), message, wParam, lParam);
}

intptr_t DefaultProcessing(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t)
{
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    } else if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MINIMIZE) {
        if (SWindowRecord* record = FindLive(window))
            SDL_MinimizeWindow(record->handle);
    } else if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_RESTORE) {
        if (SWindowRecord* record = FindLive(window))
            Restore(record->handle);
    }
    return 0;
}

bool PumpMessages()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(event.key);
            break;
        default:
            break;
        }
    }
    // Windows hands out a posted quit message once the queue holds nothing
    // else, and only once.
    if (s_quitPosted) {
        s_quitPosted = false;
        return false;
    }
    return true;
}

void PostQuitMessage()
{
    s_quitPosted = true;
}

int32_t ShowCursor(bool show)
{
    s_cursorCount += show ? 1 : -1;
    ApplyCursor();
    return s_cursorCount;
}

int32_t CursorCount()
{
    return s_cursorCount;
}

void PushTestEvent(uint32_t window, TestEvent testEvent)
{
    auto pushWindowEvent = [window](SDL_WindowEventID id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = window;
        event.window.event = Uint8(id);
        SDL_PushEvent(&event);
    };
    auto pushKey = [window](Uint32 type, SDL_Keycode key, SDL_Scancode scancode, Uint16 mod) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = window;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    };
    switch (testEvent) {
    case TestEvent::FocusGained:
        pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        break;
    case TestEvent::FocusLost:
        pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        break;
    case TestEvent::Close:
        pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
        break;
    case TestEvent::Minimized:
        pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
        break;
    case TestEvent::AltEnter:
        pushKey(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
        pushKey(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
        pushKey(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
        pushKey(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE);
        break;
    case TestEvent::AltAlone:
        pushKey(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
        pushKey(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE);
        break;
    case TestEvent::Quit: {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
        break;
    }
    }
}

} // namespace kv::window
