#include "tools/screens/word_images.h"

#include <cstdio>

#include "game/screens/title_image.h"
#include "tools/screens/screen_layout.h"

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

std::string TitleImageProblem(const std::string& title)
{
    if (title.empty())
        return "an empty title names no image";
    if (title.find_first_of("/\\") != std::string::npos)
        return "a title with '/' or '\\' names no image in Bitmaps/Gui/";
    return TitleLengthProblem(title);
}

std::string TitleLengthProblem(const std::string& title)
{
    if (title.size() > game::MAX_TITLE_BYTES)
        return "a title of " + std::to_string(title.size()) + " bytes names an image the level select cannot open " +
               "(it shows titles of at most " + std::to_string(game::MAX_TITLE_BYTES) + " bytes)";
    return "";
}

bool PaintTitleImage(const std::string& file, const std::string& title, CTypeface& bold)
{
    const std::string problem = TitleImageProblem(title);
    if (!problem.empty()) {
        fprintf(stderr, "title \"%s\": %s\n", title.c_str(), problem.c_str());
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
