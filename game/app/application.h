#pragma once
// The program's one application object: the window, the settings, every
// engine interface and object the game shares, the game object, the frame
// timing and the view and projection matrices. Screens, scenes and the game
// object reach the engine through it.

#include <cstdint>

#include "core/dynamic_array.h"
#include "engine/base/math.h"
#include "game/play/settings.h"

struct IConfig;
struct IDrawcore;
struct IFileSystem;
struct IGui;
struct IInput;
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
class SoundManager;

// Bit 0 of the application flags: draw the frame-rate text. Bit 2 is the
// settings' low-detail bit (APP_FLAG_LOW_DETAIL).
constexpr int32_t APP_FLAG_SHOW_FRAME_RATE = 1;

struct CApplication {
    void* coreLibrary = nullptr;   // the loaded core library, kept until exit
    uint32_t window = 0;           // SDL window id of the main window, 0 for none
    bool running = false;
    bool inactive = true;          // not the active, focused window: the frame's work is skipped
    SSettings settings;            // fullscreen, size, bit depth, music folder, volumes, flags
    bool restartRequest = false;   // set by the options screen

    ISystem* system = nullptr;
    IMemory* memory = nullptr;
    IInput* input = nullptr;
    IFileSystem* fileSystem = nullptr;
    IConfig* config = nullptr;
    IDrawcore* drawcore = nullptr;
    IRandom* random = nullptr;
    IGui* gui = nullptr;
    CWidgetDesktop* desktop = nullptr;
    SoundManager* sound = nullptr;
    CEngineServices* engineServices = nullptr;
    CSectorMap* sectorMap = nullptr;
    CCamera* camera = nullptr;
    CGame* game = nullptr;
    CBatch2D* batch = nullptr;
    CShader* screenShader = nullptr;
    CFont* font = nullptr;
    CDynamicArray displayModes{16}; // SDisplayMode records, filled at engine start

    uint32_t previousTime = 0;
    float frameTime = 1.0f;
    uint32_t sampleTime = 0;
    uint32_t currentTime = 0;
    int32_t frameCounter = 0;
    float frameRate = 0;
    CMatrix4 view;
    CMatrix4 projection;
};

// The program's application object. Tests fill the fields they need with
// stand-ins and clear them again.
CApplication& Application();

} // namespace kv::game
