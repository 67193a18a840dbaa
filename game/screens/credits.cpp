// The credits: back to the main menu, and the pages of the maker and of the
// installer product.

#include <iterator>

#include "game/screens/control_names.h"
#include "game/screens/main_menu.h"
#include "game/screens/screens.h"
#include "game/widgets/screen_widget.h"

namespace kv::game {

int32_t BuildCredits(CGame& game)
{
    static const SClickHandler HANDLERS[] = {
        {&CGame::OnBackClick, controls::BACK},
        {&CGame::OnInstallerSiteClick, controls::INNO},
        {&CGame::OnHomeClick, controls::HOME},
    };
    return LoadScreen(game.screens, ScreenId::Credits, HANDLERS, std::size(HANDLERS)) ? 1 : 0;
}

void CGame::OnInstallerSiteClick(CWidget*)
{
    OpenShippedPage(INSTALLER_PAGE_FILE);
}

} // namespace kv::game
