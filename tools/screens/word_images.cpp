#include "tools/screens/word_images.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/screens/title_image.h"
#include "tools/screens/screen_layout.h"
#include "tools/screens/utf8_text.h"

namespace kv::screens {

void DrawCentred(CCanvas& canvas, CTypeface& face, const std::string& text, int32_t size, SColour top,
                 SColour bottom, float rim, bool leftAligned)
{
    const STextExtent extent = face.Measure(text, size);
    const float x = leftAligned ? rim + 2 : float(canvas.Width() - extent.width) * 0.5f;
    const float baseline = float(canvas.Height() + extent.inkTop - extent.inkBottom) * 0.5f;
    const SColour dark = {0.02f, 0.04f, 0.1f, 0.85f};
    if (rim > 0) {
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (dx || dy)
                    face.Draw(canvas, text, size, x + float(dx) * rim, baseline + float(dy) * rim, dark, dark);
    }
    face.Draw(canvas, text, size, x, baseline, top, bottom);
}

namespace {

bool PaintWordFile(const std::string& file, int32_t width, int32_t height, const std::string& text, SColour top,
                   SColour bottom, CTypeface& face, bool leftAligned, int32_t margin, float heightShare)
{
    CCanvas canvas(width, height);
    const int32_t size = face.FitSize(text, int32_t(float(height) * heightShare), width - margin);
    DrawCentred(canvas, face, text, size, top, bottom, 1.5f, leftAligned);
    return canvas.SavePng(file);
}

} // namespace

bool PaintWord(const std::string& data, const std::string& name, int32_t width, int32_t height,
               const std::string& text, SColour top, SColour bottom, CTypeface& face, bool leftAligned,
               int32_t margin, float heightShare)
{
    return PaintWordFile(data + "/" + name, width, height, text, top, bottom, face, leftAligned, margin,
                         heightShare);
}

std::string TitleImageName(const std::string& title)
{
    return game::TITLE_IMAGE_FOLDER + title + game::TITLE_IMAGE_EXTENSION;
}

namespace {

std::string CodePointName(char32_t code)
{
    char name[16];
    snprintf(name, sizeof name, "U+%04X", unsigned(code));
    return name;
}

// A byte of text in hexadecimal, after prefix.
std::string ByteName(const char* prefix, char byte)
{
    char name[16];
    snprintf(name, sizeof name, "%s%02X", prefix, unsigned(static_cast<unsigned char>(byte)));
    return name;
}

// The blocks of the scripts written from right to left (Hebrew, Arabic,
// Syriac, Thaana, NKo and their kin, their presentation forms, and the
// historic ones above U+10800): painted glyph after glyph from the left,
// such a title would read backwards, its letters unjoined.
bool WrittenRightToLeft(char32_t code)
{
    return (code >= 0x0590 && code <= 0x08FF) || (code >= 0xFB1D && code <= 0xFDFF) ||
           (code >= 0xFE70 && code <= 0xFEFE) || (code >= 0x10800 && code <= 0x10FFF) ||
           (code >= 0x1E800 && code <= 0x1EFFF);
}

// Why the title's characters cannot be painted from the face, or "".
std::string CharacterProblem(const std::string& title, CTypeface& bold)
{
    std::vector<char32_t> missing;
    for (size_t at = 0; at < title.size();) {
        const SUtf8Char character = DecodeUtf8At(title, at);
        if (!character.valid)
            return "byte " + std::to_string(at + 1) + " (" + ByteName("0x", title[at]) + ") is not UTF-8 text";
        const std::string where = " at byte " + std::to_string(at + 1);
        at += character.size;
        // The C1 controls draw nothing; as the single bytes 0x80 to 0x9F
        // (code page 1252's letters there) they are no UTF-8 at all.
        if (character.code >= 0x80 && character.code <= 0x9F)
            return CodePointName(character.code) + where + " is a control character";
        if (WrittenRightToLeft(character.code))
            return CodePointName(character.code) + where +
                   " is written from right to left, which a title image does not lay out";
        if (!bold.HasGlyph(character.code) &&
            std::find(missing.begin(), missing.end(), character.code) == missing.end())
            missing.push_back(character.code);
    }
    if (missing.empty())
        return "";
    std::string names;
    for (const char32_t code : missing)
        names += (names.empty() ? "" : ", ") + CodePointName(code);
    return "the titles' face, " + bold.Name() + ", has no glyph for " + names;
}

} // namespace

std::string TitleImageProblem(const std::string& title, CTypeface& bold)
{
    if (title.empty())
        return "an empty title names no image";
    if (title.find_first_of("/\\") != std::string::npos)
        return "a title with '/' or '\\' names no image in Bitmaps/Gui/";
    if (title.size() > game::MAX_TITLE_BYTES)
        return "a title of " + std::to_string(title.size()) + " bytes names an image the level select cannot open " +
               "(it shows titles of at most " + std::to_string(game::MAX_TITLE_BYTES) + " bytes)";
    return CharacterProblem(title, bold);
}

std::string QuotedTitle(const std::string& title)
{
    std::string quoted = "\"";
    for (size_t at = 0; at < title.size();) {
        const SUtf8Char character = DecodeUtf8At(title, at);
        if (character.valid)
            quoted.append(title, at, character.size);
        else
            quoted += ByteName("\\x", title[at]);
        at += character.size;
    }
    return quoted + "\"";
}

bool PaintTitleImage(const std::string& file, const std::string& title, CTypeface& bold)
{
    const std::string problem = TitleImageProblem(title, bold);
    if (!problem.empty()) {
        fprintf(stderr, "title %s: %s\n", QuotedTitle(title).c_str(), problem.c_str());
        return false;
    }
    return PaintWordFile(file, TITLE_WIDTH, TITLE_HEIGHT, title, {1, 0.97f, 0.8f, 1}, {0.95f, 0.72f, 0.2f, 1},
                         bold, false, 8, 0.72f);
}

const char* TitleFontFile()
{
    return KV_TITLE_FONT_FILE;
}

} // namespace kv::screens
