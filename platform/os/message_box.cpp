#include "platform/os/os.h"
#include "platform/os/message_window.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace kv::os {

bool CanShowMessageBox()
{
    if (getenv("KV_HEADLESS"))
        return false;
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0))
        return false;
    return getenv("DISPLAY") || getenv("WAYLAND_DISPLAY");
}

void ShowMessageBox(const char* title, const char* text, BoxIcon icon)
{
    // The caption leads the line: one that ends its sentence ("Serious
    // error.") is followed by the text, any other ("Error") by a colon.
    const char* caption = title ? title : "";
    const size_t length = strlen(caption);
    const bool sentence = length > 0 && strchr(".!?", caption[length - 1]) != nullptr;
    fprintf(stderr, "%s%s %s\n", caption, sentence ? "" : ":", text ? text : "");
    fflush(stderr);
    if (!CanShowMessageBox())
        return;
    // SDL's own box neither takes the keyboard focus where no window manager
    // gives it, nor ends on SIGTERM; it serves only where the program's box
    // cannot be drawn (no face to write with).
    if (RunMessageWindow(title, text, icon))
        return;
    const Uint32 flags = icon == BoxIcon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, title, text, nullptr);
}

void FatalExit()
{
    fflush(stdout);
    fflush(stderr);
    _exit(255);
}

} // namespace kv::os
