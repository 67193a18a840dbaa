/*
 * Replaces the current screen with another and gives the screens shared helpers to find, show,
 * lock and reset controls by name. SwitchScreen closes the old dialog, then runs the builder for
 * the new id, which calls LoadScreen to read the file, store the dialog and bind the click
 * handlers. The state shared by all of this is SScreenState: its dialog, null while no screen is
 * loaded, and its loadFailure text. The helpers look names up in that dialog at each call and pass
 * over a control that is not there, so they can run without a screen.
 */
#include "game/screens/screens.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/draw2d/font.h"
#include "game/state/application.h"
#include "game/screens/control_names.h"
#include "game/screens/screen_controls.h"
#include "game/screens/screen_folder.h"
#include "game/state/file_lookup.h"
#include "game/widgets/screen_build.h"
#include "game/widgets/screen_widget.h"
#include "game/widgets/widget_desktop.h"
#include "kv/ISystem.h"

namespace kv::game {

namespace {

using BuildFunction = int32_t (*)(CGame& game);

// Pairs an id with the function that builds its screen. SwitchScreen ignores the function's result
// and looks at the dialog instead.
struct SScreenBuilder {
    ScreenId screen;
    BuildFunction build;
};

// Searched by id, so the order is free. An id without a row builds nothing and leaves the dialog
// null.
constexpr SScreenBuilder BUILDERS[] = {
    {ScreenId::MainMenu, &BuildMainMenu}, {ScreenId::LevelSelect, &BuildLevelSelect},
    {ScreenId::Options, &BuildOptions},   {ScreenId::Credits, &BuildCredits},
    {ScreenId::InGame, &BuildInGame},
};

// The clicked button is matched by its text, not by pointer, and reset right after its lock. It is
// reset only if it is in the list; a null clicked resets none.
void LockButtons(SScreenState& screens, const char* const* buttons, uint32_t count, const char* clicked)
{
    for (uint32_t i = 0; i < count; ++i) {
        LockControl(screens, buttons[i]);
        if (clicked && strcmp(buttons[i], clicked) == 0)
            ResetControl(screens, buttons[i]);
    }
}

// The word goes into the failure text of MissingNeededControl; CONTROL_ANY falls to the default
// and reads "control".
const char* KindWord(uint32_t typeCode)
{
    switch (typeCode) {
    case CONTROL_BUTTON: return "button";
    case CONTROL_BITMAP: return "picture";
    case CONTROL_STATIC: return "text";
    default: return "control";
    }
}

// The first control of a needed screen's table that its file lacks, or
// holds as another kind, as the failure; empty when it has them all.
std::string MissingNeededControl(SScreenState& screens, ScreenId screen, const char* path)
{
    for (const SScreenFile& file : SCREEN_FILES) {
        if (file.screen != screen)
            continue;
        // A control of the wrong kind gives null just as an absent one does, so both are reported
        // in the same words.
        for (uint32_t i = 0; i < file.controlCount; ++i) {
            const SScreenControl& control = file.controls[i];
            if (!FindControl(screens, control.name, control.typeCode))
                return std::string("Screen file \"") + path + "\" has no " + KindWord(control.typeCode) + " \"" +
                       control.name + "\"";
        }
    }
    // Reached when the whole table was found, and also for an id without a table.
    return std::string();
}

} // namespace

void SwitchScreen(CGame& game, ScreenId screen)
{
    if (screen == game.screens.currentScreen)
        return;
    // The old dialog goes first, because the builder overwrites the dialog pointer and the old
    // widgets would be lost.
    CloseDialog(game.screens);
    // Set before the build and kept if it fails, so repeated requests for the same screen stop at
    // the test above instead of reading the file again.
    game.screens.currentScreen = screen;
    game.screens.loadFailure.clear();
    for (const SScreenBuilder& builder : BUILDERS) {
        if (builder.screen == screen) {
            builder.build(game);
            break;
        }
    }
    // Read again after the build: it is null when the file did not load, and the IsAttached test
    // keeps a dialog that already hangs on the desktop from being attached twice.
    CScreenWidget* dialog = game.screens.dialog;
    CWidgetDesktop* desktop = Application().desktop.get();
    if (dialog && desktop && !dialog->IsAttached())
        dialog->Attach(desktop);
}

bool IsScreenNeeded(ScreenId screen)
{
    return screen == ScreenId::MainMenu || screen == ScreenId::InGame;
}

CScreenWidget* LoadDialog(const char* path, DialogRefusal* why)
{
    CApplication& app = Application();
    // Set before the early return below, so a missing file or an absent service is also reported
    // as unreadable.
    if (why)
        *why = DialogRefusal::UNREADABLE;
    // A missing file is not opened: the screen's own line says it.
    if (!app.fileSystem || !app.config || !app.desktop || !FileIsThere(app.fileSystem.Get(), path))
        return nullptr;
    return LoadScreenFile(app.desktop.get(), app.fileSystem.Get(), app.config.Get(), path, why);
}

// Can be called repeatedly: the pointer is cleared at the end, and a null dialog returns at once.
// The dialog leaves the desktop before it is destroyed, so the desktop is not left holding a
// deleted widget; without a desktop it is just destroyed.
void CloseDialog(SScreenState& screens)
{
    CScreenWidget* dialog = screens.dialog;
    if (!dialog)
        return;
    if (CWidgetDesktop* desktop = Application().desktop.get())
        dialog->Detach(desktop);
    dialog->Destroy(1);
    screens.dialog = nullptr;
}

bool ScreenFilePath(ScreenId screen, int32_t width, char* path, uint32_t size)
{
    for (const SScreenFile& file : SCREEN_FILES) {
        if (file.screen == screen) {
            const int written = snprintf(path, size, "%s%s", ScreenFolder(width).c_str(), file.fileName);
            // snprintf returns the full length without the closing zero, so a length equal to size
            // means the text was cut. "Gui/800/MM.xml" has 14 characters and needs a size of at
            // least 15.
            return written > 0 && uint32_t(written) < size;
        }
    }
    return false;
}

bool LoadScreen(SScreenState& screens, ScreenId screen, const SClickHandler* handlers, uint32_t count)
{
    CApplication& app = Application();
    char path[64];
    // An id without a file ends here with no log line and no load failure.
    if (!ScreenFilePath(screen, app.settings.width, path, sizeof(path)))
        return false;
    DialogRefusal refusal = DialogRefusal::NONE;
    screens.dialog = LoadDialog(path, &refusal);
    if (!screens.dialog) {
        // Only the screens of this width fit the window; the game goes on
        // without this one until another screen is asked for, or ends when
        // it is one the game cannot go on without (IsScreenNeeded).
        char failure[160];
        // Just these two refusals have their own text; the others, unreadable among them, share
        // the last one.
        if (refusal == DialogRefusal::TOO_MUCH_FONT)
            snprintf(failure, sizeof(failure), "Screen file \"%s\" would hold more than %llu bytes of fonts", path,
                     static_cast<unsigned long long>(MAX_FILE_FONT_BYTES));
        else if (refusal == DialogRefusal::TOO_MANY_CONTROLS)
            snprintf(failure, sizeof(failure), "Screen file \"%s\" would make more than %u controls", path,
                     static_cast<unsigned>(MAX_SCREEN_CONTROLS));
        else
            snprintf(failure, sizeof(failure), "Screen file \"%s\" is missing or damaged", path);
        screens.loadFailure = failure;
        if (app.system)
            app.system->Log("%s; the screen is not shown.", failure);
        return false;
    }
    // The dialog receives the address of each table entry, so the caller's table must outlive this
    // call; the builders keep theirs static. Binding comes after the last one is added.
    for (uint32_t i = 0; i < count; ++i)
        screens.dialog->AddHandler(&handlers[i]);
    screens.dialog->BindHandlers();
    // A gap does not undo the load: the result is still true and the dialog stays, so true alone
    // does not mean that the screen is complete. The text is empty when nothing is missing.
    if (IsScreenNeeded(screen))
        screens.loadFailure = MissingNeededControl(screens, screen, path);
    return true;
}

CWidget* FindControl(SScreenState& screens, const char* name, uint32_t typeCode)
{
    if (!screens.dialog)
        return nullptr;
    CWidget* control = screens.dialog->FindByName(name);
    // A control of another kind is treated as absent, so a caller that asks for a bitmap does not
    // get a button of the same name.
    if (control && typeCode != 0 && control->GetTypeCode() != typeCode)
        return nullptr;
    return control;
}

void SetVisible(CWidget* control, bool visible)
{
    if (!control)
        return;
    if (visible)
        control->SetFlags(WIDGET_VISIBLE);
    else
        control->ClearFlags(WIDGET_VISIBLE);
}

// Locking sets two flags and unlocking clears the same two. They have to change together, or a
// control would stay half locked.
void SetLocked(CWidget* control, bool locked)
{
    if (!control)
        return;
    if (locked) {
        control->SetFlags(WIDGET_DISABLED);
        control->SetFlags(WIDGET_NO_HIT);
    } else {
        control->ClearFlags(WIDGET_DISABLED);
        control->ClearFlags(WIDGET_NO_HIT);
    }
}

void ShowControl(SScreenState& screens, const char* name)
{
    SetVisible(FindControl(screens, name), true);
}

void HideControl(SScreenState& screens, const char* name)
{
    SetVisible(FindControl(screens, name), false);
}

void LockControl(SScreenState& screens, const char* name)
{
    SetLocked(FindControl(screens, name), true);
}

void UnlockControl(SScreenState& screens, const char* name)
{
    SetLocked(FindControl(screens, name), false);
}

void ResetControl(SScreenState& screens, const char* name)
{
    if (CWidget* control = FindControl(screens, name))
        control->Reset();
}

bool ShowBox(CGame& game, const char* box, const char* const* buttons, uint32_t count, const char* clicked)
{
    // The box is looked up before anything is locked: without it the buttons would be locked with
    // no box on screen to release them.
    CWidget* boxControl = FindControl(game.screens, box);
    if (!boxControl)
        return false;
    SetVisible(boxControl, true);
    LockButtons(game.screens, buttons, count, clicked);
    return true;
}

// Unlocks every listed button without regard to why it was locked, and does so even if the box is
// absent.
void HideBox(CGame& game, const char* box, const char* const* buttons, uint32_t count)
{
    HideControl(game.screens, box);
    for (uint32_t i = 0; i < count; ++i)
        UnlockControl(game.screens, buttons[i]);
}

// Unlike ShowBox this does not report a missing box, so callers cannot tell from it whether the
// box came up.
void ShowConfirmBox(CGame& game, const char* const* buttons, uint32_t count, const char* clicked)
{
    ShowControl(game.screens, controls::DIALOG_BACK);
    LockButtons(game.screens, buttons, count, clicked);
}

void HideConfirmBox(CGame& game, const char* const* buttons, uint32_t count)
{
    HideBox(game, controls::DIALOG_BACK, buttons, count);
}

} // namespace kv::game
