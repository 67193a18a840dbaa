#pragma once
// The system clipboard, in the shape of the Windows clipboard its callers
// expect: text in code page 1252 handed over as CF_TEXT. Here the text is converted to
// UTF-8 and given to SDL (SDL_SetClipboardText), which needs the video
// subsystem running; without it the text is dropped, as the callers ignore
// clipboard failures.

#include <string>
#include <string_view>

namespace kv::clipboard {

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // utf8 is NUL-ended. False when the clipboard did not take it.
    virtual bool SetText(const char* utf8) = 0;
};

// Code page 1252 bytes as UTF-8. The text ends at the first NUL, as CF_TEXT
// does. The five bytes the code page leaves undefined become the C1 control
// of the same value, as Windows' own conversion makes them.
std::string CodePage1252ToUtf8(std::string_view text);

// Converts and hands the text to the current clipboard.
bool SetText(std::string_view text);

// The clipboard SetText uses; the SDL one unless a test put another in
// place. Returns the one it replaced; null puts the SDL one back.
IClipboard* ReplaceClipboard(IClipboard* clipboard);

IClipboard& SdlClipboard();

} // namespace kv::clipboard
