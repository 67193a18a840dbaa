#pragma once
// The main menu: start, options, credits, the maker's page and the exit
// confirm box.

namespace kv::game {

// The pages the menus open, shipped in the game folder and opened by file
// address: the game has no web site.
inline constexpr const char* HOME_PAGE_FILE = "Data/Pages/Home.html";
inline constexpr const char* INSTALLER_PAGE_FILE = "Data/Pages/Installer.html";

// Steps the game window aside and opens a shipped page of the game folder
// in the user's default program. When no program opens it, the window and
// the cursor are brought back as they were, with one log line that says
// why.
void OpenShippedPage(const char* file);

} // namespace kv::game
