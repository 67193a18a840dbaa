#include "platform/clipboard/clipboard.h"

#include "platform/font/font.h"

namespace kv::clipboard {

namespace {

IClipboard* g_replacement = nullptr;

void AppendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

std::string CodePage1252ToUtf8(std::string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (const char byte : text) {
        const uint8_t character = uint8_t(byte);
        if (character == 0)
            break;
        const uint32_t codePoint = font::CodePage1252ToUnicode(character);
        AppendUtf8(utf8, codePoint != 0 ? codePoint : character);
    }
    return utf8;
}

bool SetText(std::string_view text)
{
    IClipboard& clipboard = g_replacement ? *g_replacement : SdlClipboard();
    return clipboard.SetText(CodePage1252ToUtf8(text).c_str());
}

IClipboard* ReplaceClipboard(IClipboard* clipboard)
{
    IClipboard* previous = g_replacement;
    g_replacement = clipboard;
    return previous;
}

} // namespace kv::clipboard
