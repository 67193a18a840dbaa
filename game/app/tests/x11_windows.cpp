/*
 * Helpers for tests that watch the game's windows from outside through Xlib: a search for a
 * visible window by title, an error handler that lets the search outlive vanishing windows, and
 * the environment and shell calls the tests need.
 */
#include "game/app/tests/x11_windows.h"

#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace kv::game::test {
namespace {

bool Titled(Display* display, Window window, const char* title)
{
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || !name.value)
        return false;
    // The length is compared first, so memcmp never reads past either string and a longer title
    // with the same start does not match.
    const bool titled =
        name.format == 8 && name.nitems == std::strlen(title) && std::memcmp(name.value, title, name.nitems) == 0;
    XFree(name.value);
    return titled;
}

} // namespace

int IgnoreXError(Display*, XErrorEvent*)
{
    // Xlib's default handler ends the process, yet a window can vanish between being listed and
    // being queried; with the error ignored, the query just fails.
    return 0;
}

// Searches depth first, since a window manager may put the window inside a frame of its own.
// Hidden windows are skipped with all their children, and 0 means no match.
Window FindShownWindow(Display* display, Window parent, const char* title)
{
    Window root = 0, ignored = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &ignored, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        found = Titled(display, children[i], title) ? children[i] : FindShownWindow(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

std::vector<std::string> GameEnvironment(const std::string& suppressionsFile)
{
    std::ofstream(suppressionsFile) << "leak:libdbus-1.so\n";
    return {"SDL_AUDIODRIVER=dummy", "LSAN_OPTIONS=suppressions=" + suppressionsFile};
}

bool ShellSucceeds(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace kv::game::test
