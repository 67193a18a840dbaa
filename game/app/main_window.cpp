/*
 * Creates, places and replaces the main window, and turns its messages into the running and
 * inactive flags that steer the main loop. RecreateWindow is the way in at an engine start: it
 * drops the old window, makes the new one and gives it to the render kernel. Later, each pass of
 * the loop pumps messages first, then skips the frame's work while inactive is set.
 */
#include "game/app/main_window.h"

#include "game/state/application.h"
#include "game/app/icons.h"
#include "game/app/startup.h"
#include "kv/IDrawcore.h"
#include "platform/window/window.h"

namespace kv::game {

uint32_t CreateMainWindow(CApplication& app, int32_t width, int32_t height, int32_t fullscreen)
{
    const uint32_t window = window::CreateMainWindow(WINDOW_TITLE, width, height, MAIN_WINDOW_STYLE, MainWindowProc);
    if (!window)
        return 0;
    app.settings.width = width;
    app.settings.height = height;
    app.settings.fullscreen = fullscreen;
    window::ShowWindow(window);
    window::SetIcons(window, &ICON_64, &ICON_32);
    // The game draws its own cursor over the window.
    window::ShowCursor(false);
    if (!fullscreen)
        FitWindowedFrame(app, window, width, height);
    return window;
}

int32_t RecreateWindow(CApplication& app, int32_t width, int32_t height, int32_t fullscreen)
{
    app.settings.width = width;
    app.settings.height = height;
    app.settings.fullscreen = fullscreen;
    // Destroying the old window brings WM_DESTROY, which clears running and sets inactive.
    // RestartEngine sets both back afterwards, and clears restartRequest only after this call, so
    // the replacement posts no quit message.
    if (app.window) {
        window::DestroyWindow(app.window);
        app.window = 0;
        // The render kernel that drew into the old window has been shut
        // down before every replacement.
        window::FreeDestroyedWindows();
    }
    app.window = CreateMainWindow(app, width, height, fullscreen);
    if (!app.window) {
        ShowSeriousError("Couldn't create window.");
        return 0;
    }
    if (!app.drawcore->SetDisplayMode(uint32_t(width), uint32_t(height), uint32_t(app.settings.bitDepth), 0,
                                      fullscreen, app.window)) {
        app.drawcore->Shutdown();
        ShowSeriousError("Couldn't create window.");
        return 0;
    }
    return 1;
}

void FitWindowedFrame(CApplication&, uint32_t window, int32_t width, int32_t height)
{
    // The mask clears the top bit and the caption, sizing frame and minimise box bits, which are
    // then set again; other bits stay. 0x00CE0000 becomes 0x00080000, then 0x00CE0000 again.
    const uint32_t style = (window::GetWindowStyle(window) & 0x7F39FFFF) | 0x00C60000;
    window::SetWindowStyle(window, style);
    window::SetClientSize(window, width, height);
    window::SetNotTopmost(window);
    const window::SRect workArea = window::GetWorkArea(window);
    int32_t left = 0, top = 0;
    window::GetFramePosition(window, &left, &top);
    // Only the left and top edges are corrected, each on its own: with a work area from (0, 25), a
    // frame at (-8, 40) moves to (0, 40).
    if (left < workArea.x || top < workArea.y)
        window::MoveFrame(window, left < workArea.x ? workArea.x : left, top < workArea.y ? workArea.y : top);
    window::SetWindowStyle(window, style | window::WS_SYSMENU);
}

int32_t PumpMessages(CApplication&)
{
    // RunPass ignores a 0 while a restart is requested.
    return window::PumpMessages() ? 1 : 0;
}

intptr_t MainWindowProc(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    CApplication& app = Application();
    switch (message) {
    case window::WM_DESTROY:
        app.running = false;
        app.inactive = true;
        // A restart replaces the window and goes on running.
        if (!app.restartRequest)
            window::PostQuitMessage();
        break;
    case window::WM_ACTIVATE:
        if ((wParam & 0xFFFF) != window::WA_INACTIVE) {
            window::ShowCursor(false);
            app.inactive = false;
        } else {
            window::ShowCursor(true);
            app.inactive = true;
        }
        break;
    case window::WM_SETFOCUS:
        window::ShowCursor(false);
        app.inactive = false;
        break;
    case window::WM_KILLFOCUS:
        window::ShowCursor(true);
        app.inactive = true;
        break;
    case window::WM_CLOSE:
        // Both flags are needed: RunFrame would overwrite running with GameTick's result, and
        // inactive makes RunPass skip it.
        app.running = false;
        app.inactive = true;
        break;
    case window::WM_COMMAND:
        // Alt+Enter switches nothing.
        if ((wParam & 0xFFFF) == window::COMMAND_ALT_ENTER)
            return 0;
        break;
    // The low four bits of a system command are used by Windows itself, so they are masked off
    // before comparing.
    case window::WM_SYSCOMMAND:
        // The menu key and the screen saver are blocked.
        if ((wParam & 0xFFF0) == window::SC_KEYMENU || (wParam & 0xFFF0) == window::SC_SCREENSAVE)
            return 0;
        break;
    default:
        break;
    }
    return window::DefaultProcessing(window, message, wParam, lParam);
}

} // namespace kv::game
