/*
 * Paints shapes and text into a buffer of float RGBA pixels and turns it into a PNG at the end.
 * Each shape and glyph works out a coverage from 0 to 1 per pixel and hands it to Blend, the one
 * place where pixels change, so clipping and alpha rules live there, and later painting lies over
 * earlier. Text goes through FreeType: Open must succeed before the other typeface methods,
 * because they use the face it loads. LoadNextGlyph steps through the UTF-8 bytes and leaves a
 * rendered glyph in the face's slot for Measure and Draw.
 */
#include "tools/screens/canvas.h"

#include "tools/paint/paint.h"
#include "tools/screens/utf8_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kv::screens {

namespace {

float Clamp01(float v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// Signed distance from a point to a rounded rectangle (negative inside).
float RoundRectDistance(float px, float py, float left, float top, float right, float bottom, float radius)
{
    const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
    // Half the size of the core that is left when the radius is taken off each side. For a 10 x 10
    // rectangle with radius 2 it is 3, so a point in the middle of the right edge has qx = 5 - 3 =
    // 2 and the distance 2 - 2 = 0.
    const float hx = (right - left) * 0.5f - radius, hy = (bottom - top) * 0.5f - radius;
    const float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float Coverage(float distance)
{
    return Clamp01(0.5f - distance);
}

} // namespace

SColour Mix(SColour a, SColour b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

SColour WithAlpha(SColour c, float a)
{
    return {c.r, c.g, c.b, a};
}

uint32_t Argb(SColour c)
{
    // Adding 0.5 before the cast rounds to the nearest byte: 0.5 gives 128, not 127.
    auto byte = [](float v) { return uint32_t(Clamp01(v) * 255.0f + 0.5f); };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

CCanvas::CCanvas(int32_t width, int32_t height)
    : m_width(width), m_height(height), m_pixels(size_t(width) * size_t(height) * 4, 0.0f)
{
}

// Pixels off the canvas are dropped here, so glyphs may hang over its edge without a check in
// Draw.
void CCanvas::Blend(int32_t x, int32_t y, SColour colour, float coverage)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    const float sa = Clamp01(colour.a * coverage);
    if (sa <= 0)
        return;
    float* p = &m_pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
    const float da = p[3];
    // Above 0 because sa is, which the return above ensures, so the division below is sound.
    // Half-covering white over opaque black gives oa = 1 and channels of 0.5; over an empty pixel
    // the source colour stays unchanged.
    const float oa = sa + da * (1 - sa);
    const float src[3] = {colour.r, colour.g, colour.b};
    for (int i = 0; i < 3; ++i)
        p[i] = (src[i] * sa + p[i] * da * (1 - sa)) / oa;
    p[3] = oa;
}

void CCanvas::FillRoundRect(float left, float top, float right, float bottom, float radius, SColour topColour,
                            SColour bottomColour)
{
    // Rounding outwards loses nothing: a pixel beyond these bounds has its centre at least half a
    // pixel outside the shape, where the coverage is 0.
    const int32_t y0 = std::max(0, int32_t(std::floor(top))), y1 = std::min(m_height, int32_t(std::ceil(bottom)));
    const int32_t x0 = std::max(0, int32_t(std::floor(left))), x1 = std::min(m_width, int32_t(std::ceil(right)));
    for (int32_t y = y0; y < y1; ++y) {
        const float t = bottom > top ? Clamp01((float(y) + 0.5f - top) / (bottom - top)) : 0;
        const SColour c = Mix(topColour, bottomColour, t);
        for (int32_t x = x0; x < x1; ++x)
            Blend(x, y, c,
                  Coverage(RoundRectDistance(float(x) + 0.5f, float(y) + 0.5f, left, top, right, bottom, radius)));
    }
}

void CCanvas::StrokeRoundRect(float left, float top, float right, float bottom, float radius, float thickness,
                              SColour colour)
{
    const int32_t y0 = std::max(0, int32_t(std::floor(top))), y1 = std::min(m_height, int32_t(std::ceil(bottom)));
    const int32_t x0 = std::max(0, int32_t(std::floor(left))), x1 = std::min(m_width, int32_t(std::ceil(right)));
    const float inner = std::max(radius - thickness, 0.0f);
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float outside = Coverage(RoundRectDistance(px, py, left, top, right, bottom, radius));
            const float within = Coverage(RoundRectDistance(px, py, left + thickness, top + thickness,
                                                            right - thickness, bottom - thickness, inner));
            // The rim is the outer shape's coverage less that of the same shape shrunk by
            // thickness, which keeps both of its edges soft.
            Blend(x, y, colour, Clamp01(outside - within));
        }
    }
}

void CCanvas::FillCircle(float cx, float cy, float radius, SColour centre, SColour rim)
{
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Pixels of the soft edge lie past the radius, so the share is clamped to keep them at
            // the rim colour. The radius must be above 0.
            Blend(x, y, Mix(centre, rim, Clamp01(d / radius)), Coverage(d - radius));
        }
    }
}

void CCanvas::FillPolygon(const std::vector<SPoint>& points, SColour colour)
{
    // Even-odd rule: a point is inside when a ray to its right crosses an odd number of edges.
    // With no points the size wraps round in j, but the loop body never runs.
    auto inside = [&](float px, float py) {
        bool in = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const SPoint& a = points[i];
            const SPoint& b = points[j];
            // The first test passes just for edges with ends on different sides of py, so b.y -
            // a.y is not 0, and a corner shared by two edges is not counted twice.
            if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
        return in;
    };
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            int32_t hits = 0;
            for (int32_t sy = 0; sy < 4; ++sy)
                for (int32_t sx = 0; sx < 4; ++sx)
                    hits += inside(float(x) + (float(sx) + 0.5f) / 4, float(y) + (float(sy) + 0.5f) / 4);
            Blend(x, y, colour, float(hits) / 16.0f);
        }
    }
}

bool CCanvas::SavePng(const std::string& path) const
{
    std::vector<uint8_t> bytes(m_pixels.size());
    for (size_t i = 0; i < m_pixels.size(); ++i)
        bytes[i] = uint8_t(Clamp01(m_pixels[i]) * 255.0f + 0.5f);
    return paint::WritePng(path, m_width, m_height, bytes.data());
}

// The face goes first: FT_Done_FreeType also destroys the faces of its library, and m_face would
// then dangle.
CTypeface::~CTypeface()
{
    if (m_face)
        FT_Done_Face(m_face);
    if (m_library)
        FT_Done_FreeType(m_library);
}

bool CTypeface::Open(const std::string& path)
{
    if (FT_Init_FreeType(&m_library) != 0)
        return false;
    if (FT_New_Face(m_library, path.c_str(), 0, &m_face) != 0) {
        fprintf(stderr, "%s: not a font file\n", path.c_str());
        // The destructor tests this pointer, so it must be null after a failed load; the library
        // stays open until then.
        m_face = nullptr;
        return false;
    }
    return true;
}

STextExtent CTypeface::Measure(const std::string& text, int32_t pixelSize)
{
    STextExtent extent{0, 0, 0, 0, 0};
    FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixelSize));
    for (size_t at = 0; at < text.size();) {
        if (!LoadNextGlyph(text, &at))
            continue;
        const FT_GlyphSlot glyph = m_face->glyph;
        // FreeType gives advances in 64ths of a pixel, so 640 becomes 10. Draw moves its pen by
        // the same whole pixels, so the width measured is the width drawn.
        extent.width += int32_t(glyph->advance.x >> 6);
        if (glyph->bitmap.rows != 0) {
            extent.inkTop = std::max(extent.inkTop, glyph->bitmap_top);
            // A glyph of 13 rows whose top is 10 above the baseline reaches 3 below it. Blank
            // glyphs have no rows and leave the ink as it is.
            extent.inkBottom = std::max(extent.inkBottom, int32_t(glyph->bitmap.rows) - glyph->bitmap_top);
        }
    }
    extent.ascent = int32_t(m_face->size->metrics.ascender >> 6);
    // FreeType's descender is negative below the baseline; the extent holds it as a positive
    // depth.
    extent.descent = int32_t(-(m_face->size->metrics.descender >> 6));
    return extent;
}

void CTypeface::Draw(CCanvas& canvas, const std::string& text, int32_t pixelSize, float x, float y,
                     SColour topColour, SColour bottomColour)
{
    FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixelSize));
    const float ascent = float(m_face->size->metrics.ascender >> 6);
    float pen = x;
    for (size_t at = 0; at < text.size();) {
        if (!LoadNextGlyph(text, &at))
            continue;
        const FT_GlyphSlot glyph = m_face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const int32_t left = int32_t(std::lround(pen)) + glyph->bitmap_left;
        const int32_t top = int32_t(std::lround(y)) - glyph->bitmap_top;
        for (uint32_t row = 0; row < bitmap.rows; ++row) {
            // With an ascent of 20 and the baseline at 100, row 80 takes the top colour, row 90
            // the middle and rows from 100 down the bottom colour. The max keeps a zero ascent
            // from dividing.
            const float t = Clamp01((float(top + int32_t(row)) - (y - ascent)) / std::max(ascent, 1.0f));
            const SColour colour = Mix(topColour, bottomColour, t);
            for (uint32_t column = 0; column < bitmap.width; ++column) {
                const uint8_t value = bitmap.buffer[size_t(row) * size_t(std::abs(bitmap.pitch)) + column];
                if (value)
                    canvas.Blend(left + int32_t(column), top + int32_t(row), colour, float(value) / 255.0f);
            }
        }
        pen += float(glyph->advance.x >> 6);
    }
}

bool CTypeface::HasGlyph(char32_t code) const
{
    // Index 0 is the missing-glyph box.
    return FT_Get_Char_Index(m_face, FT_ULong(code)) != 0;
}

std::string CTypeface::Name() const
{
    return std::string(m_face->family_name ? m_face->family_name : "") + " " +
           (m_face->style_name ? m_face->style_name : "");
}

// The position moves before the load is tried, so a character the face cannot load is skipped and
// the callers' loops go on. Another call replaces the glyph slot.
bool CTypeface::LoadNextGlyph(const std::string& text, size_t* at)
{
    const SUtf8Char character = DecodeUtf8At(text, *at);
    *at += character.size;
    return FT_Load_Char(m_face, FT_ULong(character.code), FT_LOAD_RENDER) == 0;
}

int32_t CTypeface::FitSize(const std::string& text, int32_t wanted, int32_t width)
{
    int32_t size = wanted;
    // The search ends at 6 pixels even when the line is still too wide, and a wanted size of 6 or
    // less comes back unmeasured.
    while (size > 6 && Measure(text, size).width > width)
        --size;
    return size;
}

} // namespace kv::screens
