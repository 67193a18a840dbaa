#include "game/screens/main_menu.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "engine/scene/camera.h"
#include "game/screens/control_names.h"
#include "game/state/application.h"
#include "game/screens/screens.h"
#include "game/screens/web_page.h"
#include "game/widgets/screen_widget.h"
#include "kv/ISystem.h"
#include "platform/files/files.h"
#include "platform/window/window.h"

namespace kv::game {

namespace {

// A file address of a path: every byte but the unreserved ones and '/'
// percent-encoded, so a game folder with spaces still opens.
std::string FileAddress(const std::string& path)
{
    std::string address = "file://";
    for (const unsigned char byte : path) {
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '/' || byte == '-' || byte == '_' ||
                           byte == '.' || byte == '~';
        if (plain) {
            address += char(byte);
        } else {
            char escaped[4];
            snprintf(escaped, sizeof(escaped), "%%%02X", unsigned(byte));
            address += escaped;
        }
    }
    return address;
}

// Why the opener left a page unopened, by the last error it left.
const char* OpenFailure(uint32_t error)
{
    switch (error) {
    case shell::ERROR_FILE_NOT_FOUND: return "is missing";
    case shell::ERROR_ACCESS_DENIED: return "may not be run";
    default: return "failed";
    }
}

// The menu's buttons that the exit confirm box locks, in locking order.
constexpr const char* MENU_BUTTONS[] = {controls::START, controls::OPTIONS, controls::CREDITS, controls::EXIT};

} // namespace

void OpenShippedPage(const char* file)
{
    // The game runs in its own folder, so the shipped page is found
    // relative to it, whatever case the data tree uses on disk.
    const std::string address = FileAddress(files::FullPath(files::ResolveCase(file).c_str()));
    CApplication& app = Application();
    window::SendMessage(app.window, window::WM_SYSCOMMAND, window::SC_MINIMIZE, 0);
    window::ShowCursor(true);
    // A quit that arrives while the page opens is posted again, so the
    // main loop still sees it.
    bool quit = false;
    const MessagePump pump = [&quit] {
        if (!quit && !window::PumpMessages()) {
            quit = true;
            window::PostQuitMessage();
        }
    };
    if (OpenDocumentAsync(0, "open", address.c_str(), nullptr, nullptr, shell::SW_SHOW, pump) > 32)
        return;
    // Nothing shows the page: the game comes back as it was before the
    // click, since a desktop without a task bar gives the player no way to
    // bring a minimised window back.
    window::SendMessage(app.window, window::WM_SYSCOMMAND, window::SC_RESTORE, 0);
    window::ShowCursor(false);
    if (app.system)
        app.system->Log("The page \"%s\" did not open: the program \"%s\" that opens pages %s.", address.c_str(),
                        shell::OpenerProgram(), OpenFailure(shell::GetLastError()));
}

int32_t BuildMainMenu(CGame& game)
{
    static const SClickHandler HANDLERS[] = {
        {&CGame::OnStartClick, controls::START},
        {&CGame::OnOptionsClick, controls::OPTIONS},
        {&CGame::OnCreditsClick, controls::CREDITS},
        {&CGame::OnMenuExitCancelClick, controls::DIALOG_CANCEL},
        {&CGame::OnMenuExitConfirmClick, controls::DIALOG_OK},
        {&CGame::OnMenuExitClick, controls::EXIT},
        {&CGame::OnHomeClick, controls::HOME},
    };
    if (!LoadScreen(game.screens, ScreenId::MainMenu, HANDLERS, std::size(HANDLERS)))
        return 0;
    if (CCamera* camera = Application().camera.Get()) {
        const CQuaternion identity{0, 0, 0, 1};
        const CVector3 position{0, 10, -500};
        camera->SetOrientation(&identity);
        camera->SetPosition(&position);
    }
    return 1;
}

void CGame::OnStartClick(CWidget*)
{
    Application().game->screens.requestedScreen = ScreenId::LevelSelect;
}

void CGame::OnOptionsClick(CWidget*)
{
    Application().game->screens.requestedScreen = ScreenId::Options;
}

void CGame::OnCreditsClick(CWidget*)
{
    Application().game->screens.requestedScreen = ScreenId::Credits;
}

void CGame::OnMenuExitClick(CWidget*)
{
    ShowConfirmBox(*Application().game, MENU_BUTTONS, std::size(MENU_BUTTONS), controls::EXIT);
}

void CGame::OnMenuExitCancelClick(CWidget*)
{
    HideConfirmBox(*Application().game, MENU_BUTTONS, std::size(MENU_BUTTONS));
}

void CGame::OnMenuExitConfirmClick(CWidget*)
{
    Application().game->mode = GameMode::Quit;
}

void CGame::OnHomeClick(CWidget*)
{
    OpenShippedPage(HOME_PAGE_FILE);
}

} // namespace kv::game
