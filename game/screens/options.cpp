// The options screen: the volumes, the display mode and the music folder
// shown, the effect volume stepped, and "OK" keeping or "Back" restoring the
// values the screen opened with.

#include "core/module_memory.h"
#include "engine/base/heap_text.h"
#include "game/screens/control_names.h"
#include <iterator>

#include "game/state/application.h"
#include "game/state/settings.h"
#include "game/sound/sound.h"
#include "game/screens/counters.h"
#include "game/screens/screens.h"
#include "game/widgets/screen_widget.h"
#include "kv/IMemory.h"

namespace kv::game {

namespace {

constexpr int32_t VOLUME_STEP = 25;
constexpr int32_t LARGEST_VOLUME = 255;

void FreeOption(char*& text)
{
    if (text)
        ModuleMemory()->Free(text);
    text = nullptr;
}

void ReturnToMainMenu(CGame& game)
{
    game.screens.requestedScreen = ScreenId::MainMenu;
    game.mode = GameMode::Menus;
}

// The screen's buttons that the not-saved box locks, in locking order.
constexpr const char* OPTIONS_BUTTONS[] = {controls::SFX_PREV, controls::SFX_NEXT, controls::OK, controls::BACK};

} // namespace

int32_t BuildOptions(CGame& game)
{
    static const SClickHandler HANDLERS[] = {
        {&CGame::OnOptionsOkClick, controls::OK},
        {&CGame::OnOptionsBackClick, controls::BACK},
        {&CGame::OnSfxPrevClick, controls::SFX_PREV},
        {&CGame::OnSfxNextClick, controls::SFX_NEXT},
        {&CGame::OnOptionsNotSavedOkClick, controls::DIALOG_OK},
    };
    game.board.collectionIndex = 0;
    game.board.levelIndex = 0;
    if (!LoadScreen(game.screens, ScreenId::Options, HANDLERS, std::size(HANDLERS)))
        return 0;
    ShowVolumes(game);
    ShowDisplayMode(game);
    ShowMusicPath(game.screens);
    const SSettings& settings = Application().settings;
    auto& saved = game.screens.savedOptions;
    saved.width = settings.width;
    saved.height = settings.height;
    saved.bitDepth = settings.bitDepth;
    saved.effectVolume = settings.effectVolume;
    saved.musicVolume = settings.musicVolume;
    // A screen opened again before OK or Back keeps no stale copy.
    FreeOption(saved.musicFolder);
    saved.musicFolder = CopyHeapText(settings.musicFolder);
    return 1;
}

void CGame::OnOptionsOkClick(CWidget*)
{
    CApplication& app = Application();
    CGame& game = *app.game;
    auto& saved = game.screens.savedOptions;
    if (app.settings.width != saved.width || app.settings.height != saved.height ||
        app.settings.bitDepth != saved.bitDepth)
        app.restartRequest = true;
    FreeOption(saved.musicFolder);
    ScanMusic(game.sound, app);
    PlayRandomMusic(game.sound, app);
    // Settings that cannot be saved stay in use for this run; the player
    // learns that they will be gone at the next start before the menu
    // comes back (a screen file without the box goes straight on).
    if (!WriteConfig(app.settings, app.fileSystem.Get(), app.config.Get(), app.system.Get()) &&
        ShowBox(game, controls::DIALOG_NOT_SAVED, OPTIONS_BUTTONS, std::size(OPTIONS_BUTTONS), controls::OK))
        return;
    ReturnToMainMenu(game);
}

void CGame::OnOptionsNotSavedOkClick(CWidget*)
{
    CGame& game = *Application().game;
    HideBox(game, controls::DIALOG_NOT_SAVED, OPTIONS_BUTTONS, std::size(OPTIONS_BUTTONS));
    ReturnToMainMenu(game);
}

void CGame::OnOptionsBackClick(CWidget*)
{
    CApplication& app = Application();
    CGame& game = *app.game;
    auto& saved = game.screens.savedOptions;
    app.settings.width = saved.width;
    app.settings.height = saved.height;
    app.settings.bitDepth = saved.bitDepth;
    app.settings.effectVolume = saved.effectVolume;
    app.settings.musicVolume = saved.musicVolume;
    FreeOption(app.settings.musicFolder);
    app.settings.musicFolder = CopyHeapText(saved.musicFolder);
    FreeOption(saved.musicFolder);
    ReturnToMainMenu(game);
}

void CGame::OnSfxNextClick(CWidget*)
{
    CApplication& app = Application();
    app.settings.effectVolume += VOLUME_STEP;
    if (app.settings.effectVolume > LARGEST_VOLUME)
        app.settings.effectVolume = 0;
    ShowVolumes(*app.game);
}

void CGame::OnSfxPrevClick(CWidget*)
{
    CApplication& app = Application();
    app.settings.effectVolume -= VOLUME_STEP;
    if (app.settings.effectVolume < 0)
        app.settings.effectVolume = LARGEST_VOLUME;
    ShowVolumes(*app.game);
}

} // namespace kv::game
