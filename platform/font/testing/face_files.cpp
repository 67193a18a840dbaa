// face_files FACE...
// Prints, one a line, the font file each face name gives in each style the
// game asks for (regular, bold, italic, bold italic), found through
// fontconfig as the game finds it. The package check reads it: the files
// the tests draw with come from packages on the list.

#include <cstdio>

#include "platform/font/font.h"
#include "platform/font/freetype/freetype_font.h"

int main(int argc, char** argv)
{
    const auto fonts = kv::font::CreateFreeTypeFontSystem();
    const uint32_t styles[] = {0, kv::font::FACE_BOLD, kv::font::FACE_ITALIC,
                               kv::font::FACE_BOLD | kv::font::FACE_ITALIC};
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        for (const uint32_t style : styles) {
            const kv::font::SFaceIdentity face = fonts->IdentifyFace(argv[i], 12, style);
            if (face.file.empty()) {
                std::fprintf(stderr, "face_files: no font file for \"%s\", style %u\n", argv[i], style);
                status = 1;
                continue;
            }
            std::printf("%s\n", face.file.c_str());
        }
    }
    return status;
}
