#pragma once
// Starting and stopping the engine under the game: the core library, the
// services the game asks the system object for, its root folders, the
// engine objects the game shares, the 2D shader, input, widgets, the GUI
// module's cursor, sound and the camera. Every step that cannot go on shows
// a "Serious error." box and reports failure.

#include <cstdint>

namespace kv::game {

struct CApplication;

// The box title of every start-up failure.
inline constexpr const char* SERIOUS_ERROR_TITLE = "Serious error.";

// Text to stderr always, an SDL box where a display is there.
void ShowSeriousError(const char* text);

// 1, or 0 after its message.
int32_t InitEngine(CApplication& app);
// Releases in reverse what InitEngine made, each pointer cleared; the core
// library stays loaded.
void ShutdownEngine(CApplication& app);
// What the application object's end leaves behind: the music folder text
// freed, the display-mode list emptied and the engine shut down.
void EndProgram(CApplication& app);
int32_t LoadScreenShader(CApplication& app);
void ReleaseScreenShader(CApplication& app);
// After the window and the game object exist: the 2D batch, input, the
// widget desktop, the cursor and sound. 1, or 0 after its message.
int32_t InitInputGuiSound(CApplication& app);
void ShutdownInputGuiSound(CApplication& app);
// The GUI module is optional: without it the game draws no module cursor.
int32_t InitCursor(CApplication& app);
void ReleaseCursor(CApplication& app);
// The GUI module's part of a frame, when the module is there.
void UpdateGui(CApplication& app);
void RenderGui(CApplication& app);
void CreateCamera(CApplication& app);
void ReleaseCamera(CApplication& app);

} // namespace kv::game
