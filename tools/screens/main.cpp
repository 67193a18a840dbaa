// Writes the game's screens into its data folder: the screen files of every
// screen size the game has screens for (game/state/screen_sizes.h), the
// English text base, every image the screens and the game's counters name,
// and the Home page.
//   screens [--gui-list <file>] <data folder> <regular font> <bold font> <collection source>...
// The collection sources give the titles whose images the level select shows.
// With --gui-list the tool also writes the names of the files it wrote into
// Bitmaps/Gui/ as C++ initializers, which the level tool is built with.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/screens/screen_folder.h"
#include "tools/screens/canvas.h"
#include "tools/screens/screen_layout.h"
#include "tools/screens/word_images.h"

namespace kv::screens {
namespace {

// The bit depths of the display modes the render layer reports.
const int32_t BIT_DEPTHS[] = {16, 32};
const char* const DIFFICULTIES[] = {"Easy", "Normal", "Hard"};
// The digits nearly fill their cells, so that numbers read as one word.
constexpr int32_t DIGIT_MARGIN = 3;
// The display mode's values at the size of the option labels beside them.
constexpr float VALUE_SHARE = 0.6f;

struct SFaces {
    CTypeface regular, bold;
};

bool MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
        return true;
    fprintf(stderr, "screens: the folder %s cannot be made: %s\n", path.c_str(), strerror(errno));
    return false;
}

bool MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (!MakeFolder(path.substr(0, slash)))
            return false;
    return MakeFolder(path);
}

bool WriteText(const std::string& path, const std::string& text)
{
    FILE* out = fopen(path.c_str(), "wb");
    bool written = out && fwrite(text.data(), 1, text.size(), out) == text.size();
    int error = errno;
    if (out && fclose(out) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        fprintf(stderr, "screens: %s cannot be written: %s\n", path.c_str(), strerror(error));
        return false;
    }
    return true;
}

// Buttons: a rounded blue plate; the pointer lights it, a press darkens it.
void PaintPlate(CCanvas& canvas, int32_t state)
{
    const float w = float(canvas.Width()), h = float(canvas.Height());
    const float radius = std::min(w, h) * 0.28f;
    const SColour tops[3] = {{0.23f, 0.42f, 0.78f, 0.96f}, {0.36f, 0.6f, 0.98f, 0.98f}, {0.1f, 0.2f, 0.45f, 0.98f}};
    const SColour bottoms[3] = {{0.09f, 0.2f, 0.46f, 0.96f}, {0.15f, 0.33f, 0.68f, 0.98f}, {0.18f, 0.34f, 0.66f, 0.98f}};
    const SColour rims[3] = {{0.62f, 0.76f, 1.0f, 0.9f}, {1.0f, 0.86f, 0.42f, 1.0f}, {1.0f, 0.8f, 0.3f, 1.0f}};
    canvas.FillRoundRect(0.5f, 0.5f, w - 0.5f, h - 0.5f, radius, tops[state], bottoms[state]);
    if (state != 2)
        canvas.FillRoundRect(3, 3, w - 3, h * 0.5f, radius * 0.8f, {1, 1, 1, 0.16f}, {1, 1, 1, 0.04f});
    canvas.StrokeRoundRect(0.5f, 0.5f, w - 0.5f, h - 0.5f, radius, state == 1 ? 2.5f : 2.0f, rims[state]);
}

void PaintArrow(CCanvas& canvas, int32_t state, bool right)
{
    PaintPlate(canvas, state);
    const float s = float(canvas.Width());
    const float push = state == 2 ? 1.0f : 0.0f;
    std::vector<SPoint> triangle = {{s * 0.36f, s * 0.26f}, {s * 0.72f, s * 0.5f}, {s * 0.36f, s * 0.74f}};
    for (SPoint& p : triangle) {
        if (!right)
            p.x = s - p.x;
        p.x += push;
        p.y += push;
    }
    canvas.FillPolygon(triangle, {1, 1, 1, 0.95f});
}

// Panels and boxes keep their last row and column clear: the bitmap widget
// draws its image half a texel down and right, so an edge painted there
// would show twice.
void PaintFrame(CCanvas& canvas, bool box)
{
    const float w = float(canvas.Width()) - 1, h = float(canvas.Height()) - 1;
    if (box) {
        canvas.FillRoundRect(0.5f, 0.5f, w - 0.5f, h - 0.5f, 18, {0.1f, 0.15f, 0.34f, 1}, {0.04f, 0.07f, 0.18f, 1});
        canvas.StrokeRoundRect(0.5f, 0.5f, w - 0.5f, h - 0.5f, 18, 3, {0.95f, 0.75f, 0.28f, 1});
        canvas.StrokeRoundRect(5, 5, w - 5, h - 5, 14, 1, {0.95f, 0.75f, 0.28f, 0.35f});
    } else {
        canvas.FillRoundRect(0.5f, 0.5f, w - 0.5f, h - 0.5f, 14, {0.05f, 0.09f, 0.22f, 0.74f},
                             {0.02f, 0.04f, 0.12f, 0.82f});
        canvas.StrokeRoundRect(0.5f, 0.5f, w - 0.5f, h - 0.5f, 14, 2, {0.5f, 0.66f, 0.95f, 0.7f});
    }
}

void PaintGameTitle(CCanvas& canvas, SFaces& faces)
{
    const std::string name = "Tovrick 3D";
    const int32_t size = faces.bold.FitSize(name, int32_t(float(canvas.Height()) * 0.8f), canvas.Width() - 16);
    const float rim = std::max(2.0f, float(size) / 22.0f);
    // A soft shadow below the letters.
    const STextExtent extent = faces.bold.Measure(name, size);
    const float x = float(canvas.Width() - extent.width) * 0.5f;
    const float baseline = float(canvas.Height() + extent.inkTop - extent.inkBottom) * 0.5f;
    faces.bold.Draw(canvas, name, size, x + rim * 1.5f, baseline + rim * 2, {0, 0, 0, 0.5f}, {0, 0, 0, 0.5f});
    DrawCentred(canvas, faces.bold, name, size, {1, 0.96f, 0.72f, 1}, {0.93f, 0.6f, 0.1f, 1}, rim);
}

// The images go into the data folder through here, which notes each file
// written: those of Bitmaps/Gui/ are what the level tool keeps a
// collection's title image from replacing.
class CImageWriter {
public:
    explicit CImageWriter(std::string data) : m_data(std::move(data)) {}

    bool Save(const std::string& name, const CCanvas& canvas)
    {
        return Note(name, false, canvas.SavePng(m_data + "/" + name));
    }
    bool Word(const std::string& name, int32_t width, int32_t height, const std::string& text, SColour top,
              SColour bottom, CTypeface& face, bool leftAligned = false, int32_t margin = 8,
              float heightShare = 0.72f)
    {
        return Note(name, false,
                    PaintWord(m_data, name, width, height, text, top, bottom, face, leftAligned, margin, heightShare));
    }
    bool Title(const std::string& title, CTypeface& bold)
    {
        const std::string name = TitleImageName(title);
        return Note(name, true, PaintTitleImage(m_data + "/" + name, title, bold));
    }

    // One initializer {"<name>", <a collection's title image>} a line, for
    // every file written into Bitmaps/Gui/. An unchanged list is left as it
    // is, so that the level tool is not built again for nothing.
    bool WriteGuiList(const std::string& path) const
    {
        std::string list = "// The files the screens tool writes into the game's Data/Bitmaps/Gui/.\n";
        for (const auto& [name, title] : m_written)
            if (name.rfind("Bitmaps/Gui/", 0) == 0)
                list += "{\"" + CppText(name) + "\", " + (title ? "true" : "false") + "},\n";
        std::ifstream old(path, std::ios::binary);
        std::stringstream before;
        before << old.rdbuf();
        return (old && before.str() == list) || WriteText(path, list);
    }

private:
    bool Note(const std::string& name, bool title, bool written)
    {
        if (written)
            m_written.emplace_back(name, title);
        return written;
    }
    // The bytes of a C++ string literal: all but letters, digits and a few
    // marks as octal escapes.
    static std::string CppText(const std::string& text)
    {
        std::string out;
        for (const unsigned char c : text) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == ' ' || c == '.' || c == '_' || c == '-' || c == '/';
            if (plain) {
                out += char(c);
            } else {
                char escape[8];
                snprintf(escape, sizeof escape, "\\%03o", unsigned(c));
                out += escape;
            }
        }
        return out;
    }

    std::string m_data;
    std::vector<std::pair<std::string, bool>> m_written; // the name and whether it is a title image
};

bool PaintRequested(CImageWriter& out, const SScreenData& screens, SFaces& faces)
{
    for (const auto& [name, request] : screens.images) {
        CCanvas canvas(request.width, request.height);
        switch (request.kind) {
        case ImageKind::Button: PaintPlate(canvas, request.state); break;
        case ImageKind::Arrow: PaintArrow(canvas, request.state, request.pointsRight); break;
        case ImageKind::Panel: PaintFrame(canvas, false); break;
        case ImageKind::Box: PaintFrame(canvas, true); break;
        case ImageKind::GameTitle: PaintGameTitle(canvas, faces); break;
        }
        if (!out.Save(name, canvas))
            return false;
    }
    return true;
}

bool PaintFixed(CImageWriter& out, const std::vector<std::string>& titles, SFaces& faces)
{
    const SColour greenTop = {0.7f, 1.0f, 0.55f, 1}, greenBottom = {0.1f, 0.75f, 0.2f, 1};
    for (int32_t d = 0; d <= 9; ++d)
        if (!out.Word("Bitmaps/Gui/" + std::to_string(d) + "_green.png", DIGIT_WIDTH, DIGIT_HEIGHT,
                       std::to_string(d), greenTop, greenBottom, faces.bold, false, DIGIT_MARGIN))
            return false;
    {
        // The colon at the digits' size, so that the time characters stay
        // on one grid whatever the number of hours.
        CCanvas canvas(DIGIT_WIDTH, DIGIT_HEIGHT);
        const int32_t size = faces.bold.FitSize("0", int32_t(float(DIGIT_HEIGHT) * 0.72f), DIGIT_WIDTH - DIGIT_MARGIN);
        DrawCentred(canvas, faces.bold, ":", size, greenTop, greenBottom, 1.5f);
        if (!out.Save("Bitmaps/Gui/Colon_green.png", canvas))
            return false;
    }
    const SColour wordColours[3][2] = {{{0.7f, 1, 0.6f, 1}, {0.2f, 0.8f, 0.25f, 1}},
                                       {{1, 0.95f, 0.6f, 1}, {0.95f, 0.7f, 0.1f, 1}},
                                       {{1, 0.6f, 0.5f, 1}, {0.9f, 0.15f, 0.1f, 1}}};
    for (int32_t i = 0; i < 3; ++i)
        if (!out.Word(std::string("Bitmaps/Gui/") + DIFFICULTIES[i] + ".png", WORD_WIDTH, WORD_HEIGHT,
                       DIFFICULTIES[i], wordColours[i][0], wordColours[i][1], faces.bold))
            return false;
    for (const std::string& title : titles)
        if (!out.Title(title, faces.bold))
            return false;
    for (const SDisplayMode& mode : game::SCREEN_SIZES)
        if (!out.Word("Bitmaps/Gui/" + std::to_string(mode.width) + ".png", MODE_WIDTH, MODE_HEIGHT,
                       std::to_string(mode.width) + " x " + std::to_string(mode.height), {1, 1, 1, 1},
                       {0.75f, 0.85f, 1, 1}, faces.bold, true, 8, VALUE_SHARE))
            return false;
    for (int32_t depth : BIT_DEPTHS)
        if (!out.Word("Bitmaps/Gui/" + std::to_string(depth) + "bit.png", DEPTH_WIDTH, DEPTH_HEIGHT,
                       std::to_string(depth) + " bit", {1, 1, 1, 1}, {0.75f, 0.85f, 1, 1}, faces.bold, true, 8,
                       VALUE_SHARE))
            return false;

    // Volume dots: red for a step that is set, dim blue for one that is not.
    CCanvas red(DOT_SIZE, DOT_SIZE), blue(DOT_SIZE, DOT_SIZE);
    const float half = float(DOT_SIZE - 1) * 0.5f;
    red.FillCircle(half, half, half - 0.5f, {1, 0.55f, 0.45f, 1}, {0.75f, 0.06f, 0.04f, 1});
    blue.FillCircle(half, half, half - 0.5f, {0.35f, 0.5f, 0.9f, 1}, {0.1f, 0.16f, 0.42f, 1});
    if (!out.Save("Bitmaps/Gui/Red_dot.png", red) || !out.Save("Bitmaps/Gui/Blue_dot.png", blue))
        return false;

    // The sign that stands in for Play while a level is locked.
    CCanvas locked(LOCKED_WIDTH, LOCKED_HEIGHT);
    locked.FillRoundRect(0.5f, 0.5f, float(LOCKED_WIDTH) - 1.5f, float(LOCKED_HEIGHT) - 1.5f, 12,
                         {0.45f, 0.08f, 0.08f, 0.92f}, {0.25f, 0.03f, 0.04f, 0.92f});
    locked.StrokeRoundRect(0.5f, 0.5f, float(LOCKED_WIDTH) - 1.5f, float(LOCKED_HEIGHT) - 1.5f, 12, 2,
                           {1, 0.55f, 0.45f, 0.9f});
    DrawCentred(locked, faces.bold, "Locked", faces.bold.FitSize("Locked", 24, LOCKED_WIDTH - 20), {1, 1, 1, 1},
                {1, 0.8f, 0.75f, 1}, 0);
    if (!out.Save("Bitmaps/Gui/Locked.png", locked))
        return false;

    // The pointer: an arrow whose tip is the top-left pixel.
    CCanvas cursor(32, 32);
    cursor.FillPolygon({{0, 0}, {0, 25}, {6.2f, 19.4f}, {10.4f, 28.6f}, {15.2f, 26.4f}, {11, 17.4f}, {19, 17.4f}},
                       {0.02f, 0.02f, 0.05f, 1});
    cursor.FillPolygon(
        {{1.6f, 3.8f}, {1.6f, 21.3f}, {6.7f, 16.7f}, {11.2f, 26.4f}, {13.1f, 25.5f}, {8.6f, 15.8f}, {15.2f, 15.8f}},
        {1, 1, 1, 1});
    return out.Save("Bitmaps/Gui/Cursor1.png", cursor);
}

std::string TextBase(const SScreenData& screens)
{
    std::string out = "<?xml version=\"1.0\"?>\n<Textbase>\n";
    for (const auto& [id, text] : screens.texts) {
        out += "\t<Text TextID=\"" + EscapeXml(id) + "\" TextString=\"" + EscapeXml(text) + "\" />\n";
    }
    return out + "</Textbase>\n";
}

// Every static text must fit its rectangle in the face the game draws it
// with, at the size the game asks for (points at 96 pixels per inch).
bool LabelsFit(const SScreenData& screens, SFaces& faces)
{
    bool fit = true;
    for (const SLabelFit& label : screens.labels) {
        CTypeface& face = label.bold ? faces.bold : faces.regular;
        const int32_t pixels = (label.points * 96 + 36) / 72;
        const STextExtent extent = face.Measure(label.text, pixels);
        if (extent.width > label.width - 6 || extent.ascent + extent.descent > label.height + 4) {
            fprintf(stderr, "\"%s\" at %d points does not fit %d x %d\n", label.text.c_str(), label.points,
                    label.width, label.height);
            fit = false;
        }
    }
    return fit;
}

// The title of a collection source, refused as the level tool refuses it,
// naming the source and the line, when it cannot be painted as its image.
// A byte-order mark at the source's start is no part of its first line.
bool ReadTitle(const std::string& path, CTypeface& bold, std::vector<std::string>* titles)
{
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "%s: cannot read\n", path.c_str());
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The keyword is the line's first word, as the level tool reads it.
        std::istringstream words(line);
        std::string keyword, rest;
        words >> keyword;
        if (keyword == "title") {
            std::getline(words, rest);
            const size_t start = rest.find_first_not_of(' ');
            const std::string title = start == std::string::npos ? "" : rest.substr(start);
            const std::string problem = TitleImageProblem(title, bold);
            if (!problem.empty()) {
                fprintf(stderr, "%s: line %d: title %s: %s\n", path.c_str(), number, QuotedTitle(title).c_str(),
                        problem.c_str());
                return false;
            }
            titles->push_back(title);
            return true;
        }
    }
    fprintf(stderr, "%s: no title\n", path.c_str());
    return false;
}

// On stderr with status 2 after a command line the tool does not take; on
// stdout with status 0 when --help or -h asks for it.
int Usage(FILE* out)
{
    fprintf(out, "usage: screens [--gui-list <file>] <data folder> <regular font> <bold font> "
                 "<collection source>...\n");
    return out == stdout ? 0 : 2;
}

int Run(int argc, char** argv)
{
    if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))
        return Usage(stdout);
    const char* guiList = nullptr;
    if (argc > 2 && std::string(argv[1]) == "--gui-list") {
        guiList = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 4)
        return Usage(stderr);
    const std::string data = argv[1];
    SFaces faces;
    if (!faces.regular.Open(argv[2]) || !faces.bold.Open(argv[3]))
        return 1;
    std::vector<std::string> titles;
    for (int i = 4; i < argc; ++i)
        if (!ReadTitle(argv[i], faces.bold, &titles))
            return 1;

    SScreenData screens;
    if (!MakeFolders(data + "/Bitmaps/Gui"))
        return 1;
    for (const SDisplayMode& mode : game::SCREEN_SIZES) {
        const std::string folder = data + "/" + kv::game::ScreenFolder(mode.width);
        if (!MakeFolders(folder))
            return 1;
        for (const SScreenFile& file : LayOutScreens(mode, screens))
            if (!WriteText(folder + file.name + ".xml", ToXml(file.screen)))
                return 1;
    }
    if (!LabelsFit(screens, faces))
        return 1;
    if (!WriteText(data + "/Gui/TextEnglish.xml", TextBase(screens)))
        return 1;
    CImageWriter out(data);
    if (!PaintRequested(out, screens, faces) || !PaintFixed(out, titles, faces))
        return 1;
    if (!MakeFolders(data + "/Pages") || !WriteText(data + "/Pages/Home.html", HomePage()))
        return 1;
    return guiList && !out.WriteGuiList(guiList) ? 1 : 0;
}

} // namespace
} // namespace kv::screens

int main(int argc, char** argv)
{
    return kv::screens::Run(argc, argv);
}
