#pragma once
// The program's one application object: the window, the settings, every
// engine interface and object the game shares, the game object, the frame
// timing and the view and projection matrices. Screens, scenes and the game
// object reach the engine through it.

#include <cstdint>
#include <memory>
#include <string>

#include "core/dynamic_array.h"
#include "engine/base/math.h"
#include "game/state/settings.h"
#include "game/widgets/widget_destroyer.h"
#include "kv/IDrawcore.h"
#include "kv/Ref.h"
#include "kv/ScreenRect.h"
#include "platform/font/font.h"
#include "platform/sound/sound.h"
#include "kv/Types.h"

struct IConfig;
struct IDrawcore;
struct IFileSystem;
struct IGui;
struct IInput;
struct ILogListener;
struct IMemory;
struct IRandom;
struct ISystem;

namespace kv {
class CBatch2D;
class CCamera;
class CEngineServices;
class CFont;
class CSectorMap;
class CShader;
class CWidgetDesktop;
} // namespace kv

namespace kv::game {

class CGame;
class CWidgetResources;
class SoundManager;

// Bit 0 of the application flags: draw the frame-rate text. Bit 2 is the
// settings' low-detail bit (APP_FLAG_LOW_DETAIL).
constexpr int32_t APP_FLAG_SHOW_FRAME_RATE = 1;

// A plain record: tests make their own and fill the fields they need. The
// counted objects (the engine's and the widget resources) are CRef fields
// and the game's other objects unique_ptr fields: the program ends them in
// order in its shutdown steps, and a test that hands in stand-ins of its
// own takes them back with Detach or release.
struct CApplication {
    // Out of line, where every engine object is a complete type.
    CApplication();
    ~CApplication();
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    uint32_t window = 0; // SDL window id of the main window, 0 for none
    bool running = false;
    bool inactive = true;          // not the active, focused window: the frame's work is skipped
    SSettings settings;            // fullscreen, size, bit depth, music folder, volumes, flags
    bool restartRequest = false;   // set by the options screen

    CRef<ISystem> system;
    CRef<IMemory> memory;
    CRef<IInput> input;
    CRef<IFileSystem> fileSystem;
    CRef<IConfig> config;
    CRef<IDrawcore> drawcore;
    CRef<IRandom> random;
    CRef<IGui> gui;
    std::unique_ptr<CWidgetDesktop, SWidgetDestroyer> desktop;
    std::unique_ptr<SoundManager> sound;
    CRef<CEngineServices> engineServices;
    CRef<CSectorMap> sectorMap;
    CRef<CCamera> camera;
    std::unique_ptr<CGame> game;
    CRef<CBatch2D> batch;
    CRef<CShader> screenShader;
    CRef<CFont> font;
    CArrayOf<SDisplayMode> displayModes; // filled at engine start

    uint32_t previousTime = 0;
    float frameTime = 1.0f;
    uint32_t sampleTime = 0;
    uint32_t currentTime = 0;
    int32_t frameCounter = 0;
    float frameRate = 0;
    CMatrix4 view;
    CMatrix4 projection;

    // The millisecond clock taken from the system object.
    TimerFunction timerFunction = nullptr;
    // The game folder: the program's own folder, or the one --home names.
    std::string programFolder;
    // The screen rectangle of the 2D batch, the widget desktop and the GUI
    // module, (0, 0, width, height) of the settings at the last start.
    SScreenRect screenRect = {};
    // The widget desktop's and the GUI module's clip rectangle, set once when
    // the loop starts.
    float clipRect[4] = {};
    // What the engine services lack to serve the widgets and to draw text:
    // the widgets' resource view of them (counted: the desktop holds a
    // reference too), the font rasteriser and the sound library under the
    // sound system.
    CRef<CWidgetResources> widgetResources;
    std::unique_ptr<font::IFontSystem> fontSystem;
    std::unique_ptr<sound::ISoundLibrary> soundLibrary;

    // Test hooks of the program. frameStep (KV_FRAME_MS) is the fixed number
    // of milliseconds the clock advances per pass of the loop, 0 for the
    // real clock; replayPath (--replay) is an input record file played from
    // the first frame, empty for none.
    int32_t frameStep = 0;
    std::string replayPath;
    // The program's log sink (the game folder's log file and stderr),
    // registered with every system object InitEngine makes; null where a
    // test starts the engine itself.
    CBorrowed<ILogListener> logListener; // ProgramMain's log file, kept until the process ends
};

// The program's application object. The program ends it with EndProgram
// (startup.h). Tests that use it fill the fields they need with stand-ins
// and clear them again.
CApplication& Application();

} // namespace kv::game
