#include "game/widgets/widget_font.h"

#include <cstdint>

#include "engine/draw2d/font.h"
#include "game/widgets/screen_build.h"
#include "game/widgets/widget_desktop.h"
#include "game/widgets/widget_resources.h"
#include "game/widgets/widget_xml.h"
#include "kv/IConfigNode.h"
#include "platform/font/font.h"

namespace kv {

namespace {

// The attributes are read into 256-byte buffers: a longer face name is cut.
constexpr int32_t FONT_BUFFER = 256;

uint32_t FlagsOfLetters(const char* letters)
{
    uint32_t flags = 0;
    for (const char* letter = letters; *letter; ++letter) {
        if (*letter == 'B' || *letter == 'b')
            flags |= font::FACE_BOLD;
        else if (*letter == 'I' || *letter == 'i')
            flags |= font::FACE_ITALIC;
        else if (*letter == 'U' || *letter == 'u')
            flags |= font::FACE_UNDERLINE;
    }
    return flags;
}

} // namespace

bool ReadWidgetFont(CWidgetDesktop* desktop, IConfigNode* element, CRef<CFont>* font)
{
    char face[FONT_BUFFER];
    if (!ReadAttribute(element, "Font", face, FONT_BUFFER))
        return false;
    const int32_t height = element->GetInt("Fontheight", 8);
    char letters[FONT_BUFFER];
    const uint32_t flags = ReadAttribute(element, "Fontflag", letters, FONT_BUFFER) ? FlagsOfLetters(letters) : 0;
    const CScreenBuild* build = desktop ? desktop->GetBuild() : nullptr;
    if (IWidgetFontScope* scope = build ? build->Fonts() : nullptr) {
        font->Reset(scope->GetFont(face, height, flags));
    } else {
        IWidgetResources* resources = CWidgetDesktop::Resources();
        font->Reset(resources ? resources->GetFont(face, height, flags) : nullptr);
    }
    return true;
}

} // namespace kv
