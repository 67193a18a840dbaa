#include "platform/os/message_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>

#include "platform/font/font.h"
#include "platform/font/freetype/freetype_font.h"

namespace kv::os {
namespace {

// Sizes and colours of a plain Windows message box.
constexpr int32_t MARGIN = 12;
constexpr int32_t ICON_SIZE = 32;
constexpr int32_t TEXT_WIDTH_LIMIT = 440;
constexpr int32_t MINIMUM_WIDTH = 200;
constexpr int32_t BUTTON_WIDTH = 75;
constexpr int32_t BUTTON_HEIGHT = 23;
constexpr const char* FACE_NAME = "DejaVu Sans";
constexpr int32_t FACE_POINTS = 8;
constexpr uint32_t BACKGROUND = 0xFFF0F0F0;
constexpr uint32_t TEXT_COLOUR = 0xFF000000;
constexpr uint32_t BUTTON_FACE = 0xFFE1E1E1;
constexpr uint32_t BUTTON_FRAME = 0xFF0078D7; // the default button's frame
constexpr uint32_t ERROR_ICON = 0xFFD32F2F;
constexpr uint32_t INFORMATION_ICON = 0xFF1E64C8;
constexpr uint32_t ICON_MARK = 0xFFFFFFFF;

// The code page 1252 byte that draws a code point; '?' where it has none.
uint8_t CodePage1252Of(uint32_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return uint8_t(code);
    for (uint32_t byte = 0x80; byte < 0xA0; ++byte) {
        if (font::CodePage1252ToUnicode(uint8_t(byte)) == code)
            return uint8_t(byte);
    }
    return '?';
}

// UTF-8 text as the face's code page 1252 bytes: a byte that starts no
// well-formed sequence stands for itself as a '?', a tab for a space, and
// the other control characters but the newline are left out.
std::string ToCodePage1252(const char* text)
{
    std::string bytes;
    const auto* at = reinterpret_cast<const unsigned char*>(text);
    while (*at) {
        uint32_t code = *at;
        int length = 1;
        if (code >= 0xC2 && code <= 0xDF) {
            length = 2;
            code &= 0x1F;
        } else if (code >= 0xE0 && code <= 0xEF) {
            length = 3;
            code &= 0x0F;
        } else if (code >= 0xF0 && code <= 0xF4) {
            length = 4;
            code &= 0x07;
        } else if (code >= 0x80) {
            length = 0;
        }
        for (int i = 1; i < length; ++i) {
            if ((at[i] & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            code = code << 6 | (at[i] & 0x3F);
        }
        // Overlong forms and surrogates are not well formed.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            length = 0;
        if (length == 0) {
            bytes += '?';
            ++at;
            continue;
        }
        at += length;
        if (code == '\t')
            bytes += ' ';
        else if (code == '\n' || code >= 0x20)
            bytes += char(code == '\n' ? '\n' : CodePage1252Of(code));
    }
    return bytes;
}

int32_t WidthOf(font::IFontFace& face, const std::string& line)
{
    int32_t width = 0;
    for (char character : line)
        width += face.Measure(uint8_t(character)).width;
    return width;
}

// Lines no wider than the limit: broken after the last space that fits, or
// inside a word that is wider by itself.
std::vector<std::string> BreakLines(font::IFontFace& face, const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string line;
        int32_t width = 0;
        for (char character : paragraph) {
            const int32_t advance = face.Measure(uint8_t(character)).width;
            if (width + advance > TEXT_WIDTH_LIMIT && !line.empty() && character != ' ') {
                const size_t space = line.rfind(' ');
                std::string rest;
                if (space != std::string::npos) {
                    rest = line.substr(space + 1);
                    line.erase(space);
                }
                lines.push_back(line);
                line = rest;
                width = WidthOf(face, line);
            }
            line += character;
            width += advance;
        }
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

uint32_t Blend(uint32_t under, uint32_t over, uint32_t coverage)
{
    uint32_t blended = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
        blended |= ((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    return blended;
}

void FillRect(SBoxPicture* picture, const SBoxRect& rect, uint32_t colour)
{
    for (int32_t y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, picture->height); ++y)
        for (int32_t x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, picture->width); ++x)
            picture->pixels[size_t(y) * size_t(picture->width) + size_t(x)] = colour;
}

// Lines of bytes drawn in one colour with their top-left corner at x, y.
void DrawText(font::IFontFace& face, const std::vector<std::string>& lines, int32_t lineHeight, int32_t x,
              int32_t y, SBoxPicture* picture)
{
    std::vector<uint8_t> coverage(picture->pixels.size());
    const font::SCoverage target{coverage.data(), uint32_t(picture->width), uint32_t(picture->height),
                                 uint32_t(picture->width)};
    for (size_t row = 0; row < lines.size(); ++row) {
        int32_t left = x;
        for (char character : lines[row]) {
            face.Draw(uint8_t(character), left, y + int32_t(row) * lineHeight, target);
            left += face.Measure(uint8_t(character)).width;
        }
    }
    for (size_t i = 0; i < coverage.size(); ++i) {
        if (coverage[i])
            picture->pixels[i] = Blend(picture->pixels[i], TEXT_COLOUR, coverage[i]);
    }
}

// Distance from a point to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    float t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The stop sign (a white cross on red) or the information sign (a white
// "i" on blue), a disc of ICON_SIZE with its top-left corner at x, y.
void DrawIcon(BoxIcon icon, int32_t x, int32_t y, SBoxPicture* picture)
{
    const float radius = ICON_SIZE / 2.0f, centre = ICON_SIZE / 2.0f;
    for (int32_t row = 0; row < ICON_SIZE; ++row) {
        for (int32_t column = 0; column < ICON_SIZE; ++column) {
            const float px = float(column) + 0.5f, py = float(row) + 0.5f;
            const auto cover = [](float inside) { return uint32_t(std::clamp(inside + 0.5f, 0.0f, 1.0f) * 255); };
            const uint32_t disc = cover(radius - std::hypot(px - centre, py - centre));
            uint32_t mark = 0;
            if (icon == BoxIcon::Error) {
                const float a = SegmentDistance(px, py, 10, 10, 22, 22), b = SegmentDistance(px, py, 22, 10, 10, 22);
                mark = cover(1.75f - std::min(a, b));
            } else {
                const float dot = std::hypot(px - centre, py - 9.5f);
                const float bar = SegmentDistance(px, py, centre, 14.5f, centre, 24.0f);
                mark = cover(std::max(2.25f - dot, 1.75f - bar));
            }
            if (!disc)
                continue;
            uint32_t& pixel = picture->pixels[size_t(y + row) * size_t(picture->width) + size_t(x + column)];
            pixel = Blend(pixel, icon == BoxIcon::Error ? ERROR_ICON : INFORMATION_ICON, disc);
            pixel = Blend(pixel, ICON_MARK, std::min(mark, disc));
        }
    }
}

// Every event that belongs to one window names it; 0 for the others.
uint32_t WindowOf(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTEDITING: return event.edit.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    default: return 0;
    }
}

// Keyboard and mouse input: while the box shows, Windows gives none of it
// to the box's owner or any other window of the program.
bool IsInput(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTEDITING:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return true;
    default: return false;
    }
}

// What the box leaves queued for the program's own loop: SDL's quit event
// and what came for its other windows but input.
bool StaysForProgram(const SDL_Event& event, uint32_t box)
{
    return event.type == SDL_QUIT || (WindowOf(event) != box && !IsInput(event));
}

void Present(SDL_Window* window, const SBoxPicture& picture)
{
    SDL_Surface* target = SDL_GetWindowSurface(window);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(picture.pixels.data()), picture.width, picture.height, 32, picture.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (target && source) {
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_UpdateWindowSurface(window);
    }
    if (source)
        SDL_FreeSurface(source);
}

// The keys that close a box with one OK button: Return and Space press it,
// Escape cancels, which the one button also answers.
bool ClosesBox(SDL_Keycode key)
{
    return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE || key == SDLK_SPACE;
}

} // namespace

bool PaintMessageBox(const char* text, BoxIcon icon, SBoxPicture* picture)
{
    const std::unique_ptr<font::IFontSystem> fonts = font::CreateFreeTypeFontSystem();
    const std::unique_ptr<font::IFontFace> face = fonts ? fonts->OpenFace(FACE_NAME, FACE_POINTS, 0) : nullptr;
    if (!face)
        return false;
    const std::vector<std::string> lines = BreakLines(*face, ToCodePage1252(text ? text : ""));
    const int32_t lineHeight = face->Measure('X').height;
    int32_t textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, WidthOf(*face, line));
    const int32_t textHeight = lineHeight * int32_t(lines.size());

    // The icon at the top left, the text beside it (centred on the icon
    // when it is lower), the button centred below both.
    const int32_t textLeft = MARGIN + ICON_SIZE + MARGIN;
    const int32_t textTop = MARGIN + std::max(0, (ICON_SIZE - textHeight) / 2);
    const int32_t buttonTop = std::max(textTop + textHeight, MARGIN + ICON_SIZE) + MARGIN;
    picture->width = std::max(textLeft + textWidth + MARGIN, MINIMUM_WIDTH);
    picture->height = buttonTop + BUTTON_HEIGHT + MARGIN;
    picture->pixels.assign(size_t(picture->width) * size_t(picture->height), BACKGROUND);
    picture->button = {(picture->width - BUTTON_WIDTH) / 2, buttonTop, BUTTON_WIDTH, BUTTON_HEIGHT};

    DrawIcon(icon, MARGIN, MARGIN, picture);
    DrawText(*face, lines, lineHeight, textLeft, textTop, picture);
    const SBoxRect& button = picture->button;
    FillRect(picture, button, BUTTON_FRAME);
    FillRect(picture, {button.x + 2, button.y + 2, button.width - 4, button.height - 4}, BUTTON_FACE);
    const std::vector<std::string> label = {"OK"};
    DrawText(*face, label, lineHeight, button.x + (button.width - WidthOf(*face, label[0])) / 2,
             button.y + (button.height - lineHeight) / 2, picture);
    return true;
}

bool RunMessageWindow(const char* title, const char* text, BoxIcon icon)
{
    SBoxPicture picture;
    if (!PaintMessageBox(text, icon, &picture))
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // The window that has the keyboard owns the box: it comes back to the
    // front with the focus once the box is gone.
    SDL_Window* owner = SDL_GetKeyboardFocus();
    const int display = owner ? std::max(0, SDL_GetWindowDisplayIndex(owner)) : 0;
    SDL_Window* window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                          SDL_WINDOWPOS_CENTERED_DISPLAY(display), picture.width, picture.height,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (owner)
        SDL_SetWindowModalFor(window, owner);
    // The game hides the pointer and holds it in its window; the box needs
    // it free and seen.
    const SDL_bool relative = SDL_GetRelativeMouseMode();
    const int cursor = SDL_ShowCursor(SDL_QUERY);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    // Without a window manager nothing else gives the box the keyboard.
    SDL_SetWindowInputFocus(window);
    Present(window, picture);

    const uint32_t id = SDL_GetWindowID(window);
    std::vector<SDL_Event> kept;
    bool pressed = false, done = false;
    while (!done) {
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, 100))
            continue;
        if (event.type == SDL_QUIT) {
            kept.push_back(event);
            done = true;
        } else if (event.type == SDL_KEYDOWN) {
            // A key queued for the game before the box showed, or one held
            // on from there, does not answer a box the player has not seen.
            done = event.key.windowID == id && !event.key.repeat && ClosesBox(event.key.keysym.sym);
        } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
            pressed = event.button.windowID == id && picture.button.Contains(event.button.x, event.button.y);
        } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) {
            done = pressed && event.button.windowID == id && picture.button.Contains(event.button.x, event.button.y);
            pressed = false;
        } else if (event.type == SDL_WINDOWEVENT && event.window.windowID == id) {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                done = true;
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN)
                Present(window, picture);
        } else if (StaysForProgram(event, id)) {
            kept.push_back(event);
        }
    }
    SDL_DestroyWindow(window);
    SDL_ShowCursor(cursor);
    if (owner) {
        SDL_RaiseWindow(owner);
        SDL_SetWindowInputFocus(owner);
    }
    SDL_SetRelativeMouseMode(relative);
    // What came for the program's other windows, and the quit event, wait
    // for its own loop in the order they came, without passing SDL's event
    // watches a second time. What is still queued came later and joins them;
    // the end mark of a poll cycle that the box's waiting may have left goes
    // with it, or the program's next poll would stop there, short of them.
    SDL_Event later[64];
    int count = 0;
    while ((count = SDL_PeepEvents(later, int(std::size(later)), SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
        for (int i = 0; i < count; ++i) {
            if (StaysForProgram(later[i], id))
                kept.push_back(later[i]);
        }
    }
    if (!kept.empty())
        SDL_PeepEvents(kept.data(), int(kept.size()), SDL_ADDEVENT, 0, 0);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

} // namespace kv::os
