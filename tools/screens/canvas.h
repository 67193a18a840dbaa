#pragma once
// A small RGBA painting surface for the screen images: anti-aliased rounded
// rectangles, circles and polygons, text rasterised through FreeType, and
// the PNG writer.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace kv::screens {

struct SColour {
    float r, g, b, a;
};

SColour Mix(SColour a, SColour b, float t);
SColour WithAlpha(SColour c, float a);
// 0xAARRGGBB as the screen files write colours.
uint32_t Argb(SColour c);

struct SPoint {
    float x, y;
};

class CCanvas {
public:
    CCanvas(int32_t width, int32_t height);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // Source-over blending of one pixel; coverage scales the colour's alpha.
    void Blend(int32_t x, int32_t y, SColour colour, float coverage);
    // A rectangle with rounded corners, shaded from top to bottom.
    void FillRoundRect(float left, float top, float right, float bottom, float radius, SColour topColour,
                       SColour bottomColour);
    // The rim of such a rectangle, thickness pixels wide, inside its edge.
    void StrokeRoundRect(float left, float top, float right, float bottom, float radius, float thickness,
                         SColour colour);
    // A disc shaded from its centre colour to its rim colour.
    void FillCircle(float cx, float cy, float radius, SColour centre, SColour rim);
    // A closed polygon, sampled 4 x 4 per pixel.
    void FillPolygon(const std::vector<SPoint>& points, SColour colour);
    bool SavePng(const std::string& path) const;

private:
    int32_t m_width, m_height;
    std::vector<float> m_pixels; // straight RGBA, 0..1
};

struct STextExtent {
    int32_t width;  // advance of the whole line
    int32_t ascent; // above the baseline
    int32_t descent; // below the baseline
    int32_t inkTop;    // highest inked row above the baseline
    int32_t inkBottom; // lowest inked row below the baseline
};

// One face of the font files the build found, at a pixel size. Texts are
// UTF-8; a byte that starts no character draws as U+FFFD.
class CTypeface {
public:
    CTypeface() = default;
    ~CTypeface();
    CTypeface(const CTypeface&) = delete;
    CTypeface& operator=(const CTypeface&) = delete;

    bool Open(const std::string& path);
    STextExtent Measure(const std::string& text, int32_t pixelSize);
    // Draws a line with its left end at x and its baseline at y, shaded from
    // topColour at the ascent to bottomColour at the baseline.
    void Draw(CCanvas& canvas, const std::string& text, int32_t pixelSize, float x, float y, SColour topColour,
              SColour bottomColour);
    // The largest pixel size, at most wanted, whose line fits into width.
    int32_t FitSize(const std::string& text, int32_t wanted, int32_t width);
    // Whether the face draws the code point with a glyph of its own rather
    // than its missing-glyph box.
    bool HasGlyph(char32_t code) const;
    // Its family and style, "DejaVu Sans Bold".
    std::string Name() const;

private:
    // Loads the glyph of the character at byte *at of text and moves *at
    // past it; false when the face cannot load it.
    bool LoadNextGlyph(const std::string& text, size_t* at);

    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

} // namespace kv::screens
