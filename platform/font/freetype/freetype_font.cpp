#include "platform/font/freetype/freetype_font.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <string>

namespace kv::font {
namespace {

int32_t Round26Dot6(FT_Pos value)
{
    return int32_t((value + 32) >> 6);
}

// The file and face index fontconfig answers for a family and style. A name
// it does not know gives its best substitute, as GDI gave its default face.
bool MatchFace(FcConfig* config, const char* name, uint32_t flags, std::string* file, int* index, bool* bold,
               bool* italic)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    if (name && *name)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    FcPatternAddInteger(pattern, FC_WEIGHT, (flags & FACE_BOLD) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (flags & FACE_ITALIC) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* path = nullptr;
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found)
        *file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch)
        *index = 0;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    *bold = weight >= FC_WEIGHT_DEMIBOLD;
    *italic = slant != FC_SLANT_ROMAN;
    FcPatternDestroy(match);
    return found;
}

class CFreeTypeFace final : public IFontFace {
public:
    // Drawn: the FACE_ bits the face makes up or adds (SFaceIdentity).
    CFreeTypeFace(FT_Library library, FT_Face face, uint32_t drawn)
        : m_library(library), m_face(face), m_underline(drawn & FACE_UNDERLINE), m_embolden(drawn & FACE_BOLD),
          m_slant(drawn & FACE_ITALIC)
    {
        const FT_Size_Metrics& metrics = face->size->metrics;
        m_ascent = Round26Dot6(metrics.ascender);
        m_height = m_ascent + Round26Dot6(-metrics.descender);
        if (FT_IS_SCALABLE(face)) {
            const FT_Fixed scale = metrics.y_scale;
            m_underlineTop = m_ascent - Round26Dot6(FT_MulFix(face->underline_position, scale));
            m_underlineThickness = std::max(1, Round26Dot6(FT_MulFix(face->underline_thickness, scale)));
        } else {
            m_underlineTop = m_ascent + 1;
        }
    }
    ~CFreeTypeFace() override
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }

    SCharExtent Measure(uint8_t character) override
    {
        if (!Load(character))
            return {0, m_height};
        return {Round26Dot6(m_face->glyph->advance.x), m_height};
    }

    void Draw(uint8_t character, int32_t x, int32_t y, const SCoverage& target) override
    {
        if (!Load(character))
            return;
        FT_GlyphSlot slot = m_face->glyph;
        const int32_t advance = Round26Dot6(slot->advance.x);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = slot->bitmap;
            const int64_t left = int64_t(x) + slot->bitmap_left;
            const int64_t top = int64_t(y) + m_ascent - slot->bitmap_top;
            for (uint32_t row = 0; row < bitmap.rows; ++row)
                for (uint32_t column = 0; column < bitmap.width; ++column)
                    Plot(target, left + column, top + row, bitmap.buffer[int64_t(row) * bitmap.pitch + column]);
        }
        if (m_underline)
            for (int32_t row = 0; row < m_underlineThickness; ++row)
                for (int32_t column = 0; column < advance; ++column)
                    Plot(target, int64_t(x) + column, int64_t(y) + m_underlineTop + row, 0xFF);
    }

private:
    bool Load(uint8_t character)
    {
        const uint32_t code = CodePage1252ToUnicode(character);
        const FT_UInt glyph = code ? FT_Get_Char_Index(m_face, code) : 0;
        if (FT_Load_Glyph(m_face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
            return false;
        if (m_embolden)
            FT_GlyphSlot_Embolden(m_face->glyph);
        if (m_slant)
            FT_GlyphSlot_Oblique(m_face->glyph);
        return true;
    }
    static void Plot(const SCoverage& target, int64_t x, int64_t y, uint8_t value)
    {
        if (x < 0 || y < 0 || x >= target.width || y >= target.height)
            return;
        uint8_t& pixel = target.pixels[y * target.pitch + x];
        pixel = std::max(pixel, value);
    }

    FT_Library m_library;
    FT_Face m_face;
    bool m_underline;
    bool m_embolden;
    bool m_slant;
    int32_t m_ascent = 0;
    int32_t m_height = 0;
    int32_t m_underlineTop = 0;
    int32_t m_underlineThickness = 1;
};

// fontconfig keeps process-wide state it never frees (its cache of font
// files, interned names). The GUI module rasterises through this layer and
// may be unloaded, which would take the library and that state's last
// references with it; the library therefore stays for the process's life.
void KeepFontconfigLoaded()
{
    static const bool kept = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    (void)kept;
}

class CFreeTypeFontSystem final : public IFontSystem {
public:
    // A configuration of its own rather than fontconfig's process-wide one,
    // so that all it holds goes with the system.
    CFreeTypeFontSystem() : m_config(FcInitLoadConfigAndFonts()) { KeepFontconfigLoaded(); }
    ~CFreeTypeFontSystem() override
    {
        if (m_config)
            FcConfigDestroy(m_config);
    }

    std::unique_ptr<IFontFace> OpenFace(const char* name, int32_t size, uint32_t flags) override
    {
        const SFaceIdentity identity = IdentifyFace(name, size, flags);
        if (identity.file.empty())
            return nullptr;
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Face(library, identity.file.c_str(), identity.index, &face) != 0 ||
            FT_Set_Pixel_Sizes(face, 0, FT_UInt(identity.pixels)) != 0) {
            if (face)
                FT_Done_Face(face);
            FT_Done_FreeType(library);
            return nullptr;
        }
        return std::make_unique<CFreeTypeFace>(library, face, identity.drawn);
    }

    SFaceIdentity IdentifyFace(const char* name, int32_t size, uint32_t flags) override
    {
        const int32_t pixels = PixelsPerEm(size);
        if (size < 1 || pixels < 1 || !m_config)
            return {};
        SFaceIdentity identity;
        bool bold = false, italic = false;
        if (!MatchFace(m_config, name, flags, &identity.file, &identity.index, &bold, &italic) &&
            !MatchFace(m_config, "sans-serif", flags, &identity.file, &identity.index, &bold, &italic))
            return {};
        identity.pixels = pixels;
        // A family without a bold or slanted member gets it made up, as GDI
        // made it up.
        identity.drawn = ((flags & FACE_BOLD) && !bold ? FACE_BOLD : 0u) |
                         ((flags & FACE_ITALIC) && !italic ? FACE_ITALIC : 0u) | (flags & FACE_UNDERLINE);
        return identity;
    }

private:
    FcConfig* m_config;
};

} // namespace

std::unique_ptr<IFontSystem> CreateFreeTypeFontSystem()
{
    return std::make_unique<CFreeTypeFontSystem>();
}

} // namespace kv::font
