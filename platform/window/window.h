#pragma once
// The game window on SDL2, reproducing the Win32 window services the game's
// start-up and loop are written against: a window procedure per window that
// receives translated messages (activate, focus, close, destroy, the
// Alt+Enter command, the menu key), a message pump that reports the quit
// message, Windows' cursor show count and the work area of the desktop.
// Windows are SDL window ids; 0 is none.

#include <cstdint>

namespace kv::window {

// Win32 message numbers, as the window procedure receives them.
constexpr uint32_t WM_DESTROY = 0x02;
constexpr uint32_t WM_ACTIVATE = 0x06;
constexpr uint32_t WM_SETFOCUS = 0x07;
constexpr uint32_t WM_KILLFOCUS = 0x08;
constexpr uint32_t WM_CLOSE = 0x10;
constexpr uint32_t WM_COMMAND = 0x111;
constexpr uint32_t WM_SYSCOMMAND = 0x112;

// WM_ACTIVATE's low word of wParam.
constexpr uintptr_t WA_INACTIVE = 0;
constexpr uintptr_t WA_ACTIVE = 1;

// WM_SYSCOMMAND's wParam.
constexpr uintptr_t SC_MINIMIZE = 0xF020;
constexpr uintptr_t SC_RESTORE = 0xF120;
constexpr uintptr_t SC_KEYMENU = 0xF100;
constexpr uintptr_t SC_SCREENSAVE = 0xF140;

// The command of the accelerator table's one entry, Alt+Enter.
constexpr uint32_t COMMAND_ALT_ENTER = 40001;

// Window style bits the placement code works with.
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;

using WindowProc = intptr_t (*)(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// A square icon picture: size x size pixels, 0xAARRGGBB, rows top-down.
struct SIcon {
    int32_t size;
    const uint32_t* pixels;
};

struct SRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// Starts SDL's video for the program's windows; false without a video
// driver. Every window layer call below needs it.
bool InitVideo();
// Frees every window still alive and stops the layer's use of SDL video.
void ShutdownVideo();

// A hidden window with the client size and style given, at the desktop's
// corner. The window procedure receives its messages from then on. 0 on
// failure.
uint32_t CreateMainWindow(const char* title, int32_t width, int32_t height, uint32_t style, WindowProc procedure);
// Sends WM_DESTROY and takes the window off the screen at once. The SDL
// window itself is freed by FreeDestroyedWindows, because a render device
// may still hold a context on it until the engine is shut down.
void DestroyWindow(uint32_t window);
void FreeDestroyedWindows();
bool IsWindow(uint32_t window);
// Shows the window; an SDL focus event then reports its activation.
void ShowWindow(uint32_t window);
// The big icon is the window manager's icon of the window; SDL2 carries
// one picture per window, so the small one serves where the big one is
// missing.
void SetIcons(uint32_t window, const SIcon* big, const SIcon* small);

uint32_t GetWindowStyle(uint32_t window);
// The caption becomes SDL's border; the sizing frame, popup and
// system-menu bits are kept for GetWindowStyle. A window keeps the size it
// is given: the device presents the picture into the client area's corner
// at the mode's size (Direct3D's windowed Present into its rectangle), so a
// window the player enlarged would show it in a corner with black around.
void SetWindowStyle(uint32_t window, uint32_t style);
void SetClientSize(uint32_t window, int32_t width, int32_t height);
void SetNotTopmost(uint32_t window);
// The outer frame's top-left corner on the desktop, and moving it there.
void GetFramePosition(uint32_t window, int32_t* x, int32_t* y);
void MoveFrame(uint32_t window, int32_t x, int32_t y);
// The usable part of the window's display (without panels and docks).
SRect GetWorkArea(uint32_t window);

// Calls the window's procedure directly, as SendMessage does.
intptr_t SendMessage(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// What Windows does for a message the procedure does not handle: WM_CLOSE
// destroys the window, SC_MINIMIZE minimises it, SC_RESTORE brings a
// minimised window back and activates it; nothing opens a menu.
intptr_t DefaultProcessing(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Drains SDL's queue, handing window events to the procedures. False when
// the quit message arrived (SDL's quit event or PostQuitMessage); the queue
// is then left as it is.
bool PumpMessages();
void PostQuitMessage();

// Windows' cursor display counter: the system cursor shows while the count
// is 0 or more. Returns the new count. The count starts at 0.
int32_t ShowCursor(bool show);
int32_t CursorCount();

// Test hooks: put the SDL events of a window-manager action or a key on the
// queue, as a display server would, for PumpMessages to translate.
enum class TestEvent { FocusGained, FocusLost, Close, Minimized, AltEnter, AltAlone, Quit };
void PushTestEvent(uint32_t window, TestEvent event);

} // namespace kv::window
