/*
 * Brings the engine up and takes it down around one CApplication, whose pointers hold the objects
 * made here. InitEngine comes first; LoadScreenShader then needs its file system, config and
 * drawcore, and InitInputGuiSound needs that shader besides the window and the game object. A step
 * that fails shows its message and returns 0 without undoing what it already made, so
 * ShutdownEngine also copes with a half-filled application. Teardown runs the other way round, so
 * that an object goes before the ones it was built on.
 */
#include "game/app/startup.h"

#include <string>

#include "core/core_loader.h"
#include "core/module_memory.h"
#include "engine/draw2d/batch2d.h"
#include "engine/draw2d/font.h"
#include "engine/scene/camera.h"
#include "engine/scene/sector_map.h"
#include "engine/services/engine_services.h"
#include "engine/shader/shader.h"
#include "game/state/application.h"
#include "game/state/game.h"
#include "game/app/widget_resources.h"
#include "game/play/play.h"
#include "game/rules/game_random.h"
#include "game/sound/sound_manager.h"
#include "game/widgets/widget_desktop.h"
#include "kv/IConfig.h"
#include "kv/IConfigNode.h"
#include "kv/IDrawcore.h"
#include "kv/IFileSystem.h"
#include "kv/IGui.h"
#include "kv/IImage.h"
#include "kv/IInput.h"
#include "kv/IMemory.h"
#include "kv/IRandom.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/Ref.h"
#include "platform/font/freetype/freetype_font.h"
#include "platform/os/os.h"
#include "platform/sound/sound.h"

namespace kv::game {
namespace {

// The core library is never unloaded while the program runs: objects it
// made may be released as late as the application object's destruction.
CCoreLibrary s_coreLibrary;

// Returns the failure value itself, so a step can report and leave in one return statement.
int32_t Fail(const char* text)
{
    ShowSeriousError(text);
    return 0;
}

} // namespace

void ShowSeriousError(const char* text)
{
    os::ShowMessageBox(SERIOUS_ERROR_TITLE, text, os::BoxIcon::Error);
}

// Steps build on earlier ones: the system object supplies the modules, and the services need the
// drawcore and the font system. After an engine restart the library is still open, so only the
// objects are made anew.
int32_t InitEngine(CApplication& app)
{
    // The game folder holds the core library; a build tree's own folders
    // are not searched, since the build stages everything there.
    if (!s_coreLibrary.IsOpen() && !s_coreLibrary.Open("Plugins/base.kv"))
        return Fail("Couldn't load important component (base.kv).");
    if (!s_coreLibrary.HasEntryPoint())
        return Fail("Couldn't load important component(CreateSystem).");
    app.system.Reset(s_coreLibrary.CreateSystem(2));
    if (!app.system)
        return Fail("Couldn't create important component (ISystem).");
    // From here on every log line reaches the player; an engine restart makes
    // a new system object, which is told anew.
    if (app.logListener)
        app.system->AddLogListener(app.logListener);

    // A missing memory manager does not stop the start: the module memory is then left as it was,
    // and EndProgram tests the pointer too.
    app.memory.Reset(static_cast<IMemory*>(app.system->GetInterface(FourCC("IMEM"), 1)));
    // The game's own engine objects allocate through the process's manager.
    if (app.memory)
        SetModuleMemory(app.memory.Get());
    app.fileSystem.Reset(static_cast<IFileSystem*>(app.system->GetInterface(FourCC("FSYS"), 1)));
    if (!app.fileSystem)
        return Fail("Couldn't create important component (IFileSystem).");

    // The search order of every relative file name: the game folder's own
    // folders by full path, then the same names relative to the current
    // folder.
    const std::string& folder = app.programFolder;
    // With programFolder "/opt/game" the search goes /opt/game/Plugins, /opt/game/Plugins/loader,
    // /opt/game/Data, then the three relative names. The folder has to be set before this call,
    // since an empty one would name folders at the file system's root.
    const std::string rootFolders[] = {folder + "/Plugins", folder + "/Plugins/loader", folder + "/Data",
                                       "Plugins", "Plugins/loader", "Data"};
    for (const std::string& rootFolder : rootFolders)
        app.fileSystem->AddRootFolders(rootFolder.c_str());

    // The fixed-step test clock replaces the system's, as KV_FRAME_MS asks.
    app.timerFunction = app.frameStep ? &os::Milliseconds : app.system->GetTimer();
    // The clock is chosen before this because the seed is taken from it. The start goes on without
    // a generator.
    app.random.Reset(app.system->CreateRandom());
    if (app.random)
        app.random->Seed(RandomStart(uint32_t(app.timerFunction())));

    app.config.Reset(static_cast<IConfig*>(app.system->GetInterface(FourCC("ICFG"), 3)));
    if (!app.config)
        return Fail("Couldn't load important component (IConfig).");
    app.drawcore.Reset(static_cast<IDrawcore*>(app.system->GetInterface(FourCC("IRKL"), 20)));
    if (!app.drawcore)
        return Fail("Couldn't load important component (IDrawcore).");
    app.drawcore->Init();
    app.drawcore->GetDisplayModes(&app.displayModes.Untyped());

    // The services get the font system as a plain pointer, so it has to outlive them;
    // ShutdownEngine keeps to that order.
    app.fontSystem = font::CreateFreeTypeFontSystem();
    app.engineServices.Reset(new CEngineServices(app.drawcore.Get(), app.system.Get(), app.fontSystem.get()));
    app.font.Reset(app.engineServices->GetFont("Verdana", 8, 0));

    // CreateCamera builds its camera over this map, so it can only follow a successful InitEngine.
    app.sectorMap.Reset(new CSectorMap(app.engineServices.Get()));
    CSectorMap::CreateSector(app.sectorMap.Get(), 1, 0,
                             COrientedBox(CVector3(-1000.0f, -1000.0f, -1000.0f), CVector3(1000.0f, 1000.0f, 1000.0f)));
    return 1;
}

// Pointers are tested before a call goes through them, because InitEngine may have stopped at any
// step. A second call finds them null and does nothing.
void ShutdownEngine(CApplication& app)
{
    // The camera was built on the sector map, so it goes first.
    app.camera.Reset();
    if (app.sectorMap)
        app.sectorMap->Clear();
    app.sectorMap.Reset();
    app.font.Reset();
    // The caches are emptied and the services dropped while the drawcore and the font system they
    // were given still exist.
    if (app.engineServices) {
        app.engineServices->ClearFonts();
        app.engineServices->ClearTextures();
        app.engineServices->ClearMeshes();
    }
    app.engineServices.Reset();
    app.fontSystem.reset();
    if (app.drawcore)
        app.drawcore->Shutdown();
    app.config.Reset();
    app.drawcore.Reset();
    app.fileSystem.Reset();
    app.random.Reset();
    app.system.Reset();
    // Released after the other engine objects, whose end may still free memory through it.
    app.memory.Reset();
}

// The text and the list go before ShutdownEngine, which drops the memory manager they need for
// freeing.
void EndProgram(CApplication& app)
{
    if (app.settings.musicFolder && app.memory)
        app.memory->FreeRef(reinterpret_cast<void**>(&app.settings.musicFolder));
    app.displayModes.Clear();
    ShutdownEngine(app);
}

// The file is parsed into a configuration tree, from which the shader reads its declaration.
// Stream and tree are released on every return.
int32_t LoadScreenShader(CApplication& app)
{
    const CRef<IStream> stream(app.fileSystem->OpenFile("Shader/2d.sha", OPEN_READ, 0, CACHE_BYPASS));
    if (!stream)
        return Fail("Couldn't load important component (Shader).");
    const CRef<IConfigNode> document(app.config->Parse(stream.Get()));
    // The shader is stored before its declaration is read, so after a failure the pointer may be
    // set all the same: the returned 0 is what counts.
    app.screenShader.Reset(new CShader(app.drawcore.Get()));
    if (!document || !app.screenShader || !app.screenShader->ParseDeclaration(document.Get()))
        return Fail("Couldn't load important component (Shaderfile).");
    return 1;
}

void ReleaseScreenShader(CApplication& app)
{
    app.screenShader.Reset();
}

// Only a missing input module fails this step; the cursor and sound may be absent.
int32_t InitInputGuiSound(CApplication& app)
{
    // Set first because the batch, the viewport, the desktop and the GUI module all take it.
    app.screenRect = {0, 0, app.settings.width, app.settings.height};
    app.batch.Reset(new CBatch2D(app.drawcore.Get(), app.screenRect, app.screenShader.Get()));
    app.drawcore->SetViewport(&app.screenRect);

    app.input.Reset(static_cast<IInput*>(app.system->GetInterface(FourCC("IINP"), 1)));
    if (!app.input)
        return Fail("Couldn't load important component (Input).");
    app.input->Init(app.window, 1);
    app.input->SetAcquired(true);
    app.input->RegisterHandler(app.game.get(), true);

    app.widgetResources.Reset(new CWidgetResources(app.engineServices.Get()));
    // The desktop gets plain pointers to input, batch and resources, so it is made after them and
    // destroyed before them.
    app.desktop.reset(new CWidgetDesktop(&app.screenRect, app.input.Get(), app.batch.Get(), app.widgetResources.Get()));
    app.desktop->SetFlags(WIDGET_ROOT | WIDGET_VISIBLE);

    // The result needs no test, as InitCursor returns 1 with or without the module.
    InitCursor(app);

    // Without an audio device the game goes on silent.
    app.soundLibrary = sound::CreateSdlMixerLibrary();
    app.sound.reset(new SoundManager(app.soundLibrary.get()));
    app.sound->InitSound();
    return 1;
}

void ShutdownInputGuiSound(CApplication& app)
{
    // The sound manager closes the library as it goes.
    app.sound.reset();
    // Goes second because the manager was given a plain pointer to it.
    app.soundLibrary.reset();
    ReleaseCursor(app);
    app.desktop.reset();
    app.widgetResources.Reset();
    app.batch.Reset();
    app.input.Reset();
}

int32_t InitCursor(CApplication& app)
{
    app.gui.Reset(static_cast<IGui*>(app.system->GetInterface(FourCC("IGUI"), 1)));
    if (!app.gui)
        return 1;
    app.gui->Init(app.engineServices.Get(), app.drawcore.Get(), &app.screenRect, app.screenShader.Get());
    const CRef<IImage> cursor(app.engineServices->GetTexture("Bitmaps/Gui/Cursor1.png"));
    app.gui->SetCursor(cursor.Get(), 0, 0);
    return 1;
}

void ReleaseCursor(CApplication& app)
{
    if (!app.gui)
        return;
    // The cursor image is unset while the module can still be called.
    app.gui->SetCursor(nullptr, 0, 0);
    app.gui.Reset();
}

void UpdateGui(CApplication& app)
{
    if (app.gui)
        app.gui->Update();
}

void RenderGui(CApplication& app)
{
    if (app.gui)
        app.gui->Render(app.clipRect);
}

// The viewport takes the settings' size at the time of this call; a later change of size does not
// reach the camera by itself.
void CreateCamera(CApplication& app)
{
    app.camera.Reset(new CCamera(app.sectorMap.Get()));
    SViewport viewport;
    viewport.x = 0;
    viewport.y = 0;
    viewport.width = uint32_t(app.settings.width);
    viewport.height = uint32_t(app.settings.height);
    app.camera->SetViewport(viewport);
    app.camera->SetFov(CAMERA_FOV_DEGREES);
    app.camera->SetClip(CAMERA_NEAR, CAMERA_FAR);
    // CSceneEngine::NewGame repeats this position, so a change here belongs there too.
    const CVector3 position(0.0f, 10.0f, -500.0f);
    app.camera->SetPosition(&position);
}

void ReleaseCamera(CApplication& app)
{
    app.camera.Reset();
}

} // namespace kv::game
