#include "platform/clipboard/clipboard.h"

#include <SDL.h>

namespace kv::clipboard {

namespace {

class CSdlClipboard final : public IClipboard {
public:
    bool SetText(const char* utf8) override
    {
        // SDL refuses, with an error of its own, when video is not running.
        return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(utf8) == 0;
    }
};

} // namespace

IClipboard& SdlClipboard()
{
    static CSdlClipboard clipboard;
    return clipboard;
}

} // namespace kv::clipboard
