#include "tools/screens/word_images.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/screens/title_image.h"
#include "tools/screens/screen_layout.h"
#include "tools/screens/utf8_text.h"

namespace kv::screens {

static_assert(TITLE_TEXT_WIDTH == TITLE_WIDTH - 8 && TITLE_TEXT_SIZE == TITLE_HEIGHT * 72 / 100,
              "the title's text keeps the margin and the share of the height of the other word images");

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

// A character that shows nothing as a line on stderr shows it: \u0009,
// \u200B, \U000E0001.
std::string EscapeName(char32_t code)
{
    char name[16];
    snprintf(name, sizeof name, code > 0xFFFF ? "\\U%08X" : "\\u%04X", unsigned(code));
    return name;
}

// A byte of text in hexadecimal, after prefix.
std::string ByteName(const char* prefix, char byte)
{
    char name[16];
    snprintf(name, sizeof name, "%s%02X", prefix, unsigned(static_cast<unsigned char>(byte)));
    return name;
}

// The characters that paint nothing and only steer the text around them
// (the format characters, the joiners, the direction marks and overrides,
// the variation selectors, the fillers and the tags), by a name a maker
// recognises, or null. A title of them alone paints an empty image, and
// inside a title they make it another file than the one it looks like.
const char* InvisibleCharacterName(char32_t code)
{
    static const struct {
        char32_t first, last;
        const char* name;
    } INVISIBLE[] = {
        {0x00AD, 0x00AD, "soft hyphen"},
        {0x034F, 0x034F, "combining grapheme joiner"},
        {0x061C, 0x061C, "Arabic letter mark"},
        {0x115F, 0x1160, "Hangul filler"},
        {0x17B4, 0x17B5, "Khmer inherent vowel"},
        {0x180B, 0x180D, "Mongolian variation selector"},
        {0x180E, 0x180E, "Mongolian vowel separator"},
        {0x180F, 0x180F, "Mongolian variation selector"},
        {0x200B, 0x200B, "zero width space"},
        {0x200C, 0x200C, "zero width non-joiner"},
        {0x200D, 0x200D, "zero width joiner"},
        {0x200E, 0x200E, "left-to-right mark"},
        {0x200F, 0x200F, "right-to-left mark"},
        {0x202A, 0x202A, "left-to-right embedding"},
        {0x202B, 0x202B, "right-to-left embedding"},
        {0x202C, 0x202C, "pop directional formatting"},
        {0x202D, 0x202D, "left-to-right override"},
        {0x202E, 0x202E, "right-to-left override"},
        {0x2060, 0x2060, "word joiner"},
        {0x2061, 0x2064, "invisible operator"},
        {0x2065, 0x2065, "invisible format character"},
        {0x2066, 0x2066, "left-to-right isolate"},
        {0x2067, 0x2067, "right-to-left isolate"},
        {0x2068, 0x2068, "first strong isolate"},
        {0x2069, 0x2069, "pop directional isolate"},
        {0x206A, 0x206F, "deprecated format character"},
        {0x3164, 0x3164, "Hangul filler"},
        {0xFE00, 0xFE0F, "variation selector"},
        {0xFEFF, 0xFEFF, "zero width no-break space, the byte-order mark"},
        {0xFFA0, 0xFFA0, "halfwidth Hangul filler"},
        {0xFFF0, 0xFFF8, "invisible format character"},
        {0xFFF9, 0xFFFB, "interlinear annotation character"},
        {0x13430, 0x1343F, "Egyptian hieroglyph format control"},
        {0x1BCA0, 0x1BCA3, "shorthand format control"},
        {0x1D173, 0x1D17A, "musical symbol format control"},
        {0xE0000, 0xE00FF, "tag character"},
        {0xE0100, 0xE01EF, "variation selector"},
        {0xE01F0, 0xE0FFF, "invisible format character"},
    };
    for (const auto& range : INVISIBLE)
        if (code >= range.first && code <= range.last)
            return range.name;
    return nullptr;
}

// The controls, C0, DEL and C1: they draw nothing, and written raw to a
// terminal they would move or colour what follows.
bool IsControl(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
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
        if (IsControl(character.code))
            return CodePointName(character.code) + where + " is a control character";
        if (const char* name = InvisibleCharacterName(character.code))
            return CodePointName(character.code) + where + " (" + name +
                   ") is an invisible format character, which a title image does not show";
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

// Why the title is too long to be read in its image, or "": the painter
// shrinks a title until it fits the image's width, and below the smallest
// readable size the level select would show a hairline.
std::string LengthProblem(const std::string& title, CTypeface& bold)
{
    if (bold.Measure(title, MIN_TITLE_TEXT_SIZE).width <= TITLE_TEXT_WIDTH)
        return "";
    // The starts of the title at each character; the longest that fits is
    // found by halving, as a longer start is never narrower.
    std::vector<size_t> ends;
    for (size_t at = 0; at < title.size();) {
        at += DecodeUtf8At(title, at).size;
        ends.push_back(at);
    }
    size_t fits = 0, tooLong = ends.size();
    while (tooLong - fits > 1) {
        const size_t count = (fits + tooLong) / 2;
        if (bold.Measure(title.substr(0, ends[count - 1]), MIN_TITLE_TEXT_SIZE).width <= TITLE_TEXT_WIDTH)
            fits = count;
        else
            tooLong = count;
    }
    return "too long to be read in the level select: at " + std::to_string(MIN_TITLE_TEXT_SIZE) +
           " pixels high, the smallest readable size, its image holds only the first " + std::to_string(fits) +
           " of its " + std::to_string(ends.size()) + " characters";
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
    std::string problem = CharacterProblem(title, bold);
    if (problem.empty())
        problem = LengthProblem(title, bold);
    return problem;
}

std::string QuotedTitle(const std::string& title)
{
    std::string quoted = "\"";
    for (size_t at = 0; at < title.size();) {
        const SUtf8Char character = DecodeUtf8At(title, at);
        if (!character.valid)
            quoted += ByteName("\\x", title[at]);
        else if (IsControl(character.code) || InvisibleCharacterName(character.code))
            quoted += EscapeName(character.code);
        else
            quoted.append(title, at, character.size);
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
                         bold, false, TITLE_WIDTH - TITLE_TEXT_WIDTH, 0.72f);
}

const char* TitleFontFile()
{
    return KV_TITLE_FONT_FILE;
}

} // namespace kv::screens
