#pragma once
// The game's main window: creation with its icons and the hidden system
// cursor, windowed placement, replacement at an engine start, the message
// pump and the window procedure.

#include <cstdint>

namespace kv::game {

struct CApplication;

inline constexpr const char* WINDOW_TITLE = "Tovrick 3D";
// Caption, system menu, sizing frame and minimise box.
inline constexpr uint32_t MAIN_WINDOW_STYLE = 0x00CE0000;

// The window, or 0 when it cannot be created.
uint32_t CreateMainWindow(CApplication& app, int32_t width, int32_t height, int32_t fullscreen);
// Replaces the window and sets the render kernel's display mode: 1, or 0
// after "Couldn't create window.".
int32_t RecreateWindow(CApplication& app, int32_t width, int32_t height, int32_t fullscreen);
// A frame with caption, sizing frame and minimise box around a client area
// of width x height, kept inside the work area's top-left corner.
void FitWindowedFrame(CApplication& app, uint32_t window, int32_t width, int32_t height);
// 0 when the quit message arrived, else 1.
int32_t PumpMessages(CApplication& app);
intptr_t MainWindowProc(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

} // namespace kv::game
