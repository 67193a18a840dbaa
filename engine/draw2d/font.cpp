/*
 * Turns a face into one square texture of glyph cells and draws text from it as textured quads.
 * Build measures the characters, lays out their cells, rasterises them and stores the glyph
 * records and line height; measuring, wrapping and drawing read only those, so Build has to
 * succeed before text shows. DrawText works on a bounded copy of the text, wraps it when asked,
 * fixes the start position and walks the characters. DrawGlyph clips and turns each quad, hands it
 * to the batch and moves the pen on.
 */
#include "engine/draw2d/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/draw2d/batch2d.h"
#include "kv/IMemory.h"
#include "kv/ISystem.h"
#include "platform/font/font.h"

namespace kv {
namespace {

// The side Build tries first: size 19 starts at 256, 20 at 512, 40 at 1024.
uint32_t TextureSide(int32_t size)
{
    return size < 20 ? 256u : size < 40 ? 512u : 1024u;
}

// Cells left to right, a new row where the next cell would pass the side;
// the bottom of the last row, which may lie past the side.
int64_t LayOut(const font::SCharExtent (&extents)[256], uint32_t side, SGlyph (&glyphs)[256])
{
    int64_t x = 0, y = 0, bottom = 0;
    for (uint32_t c = 32; c < 256; ++c) {
        const int64_t cx = extents[c].width, cy = extents[c].height;
        // One texel stays free right of a cell, so that neighbours do not touch. With cells 10
        // wide and a side of 256, x steps by 12 up to 240; the next, at 252, would need 263 and
        // opens a new row.
        if (x + cx + 1 > side) {
            x = 0;
            y += cy + 1;
        }
        glyphs[c] = {float(x), float(y), float(x + cx), float(y + cy), 0, int32_t(cx)};
        bottom = std::max(bottom, y + cy);
        x += cx + 2;
    }
    return bottom;
}

// One axis of a quad against the clip extent: what lies before 0 or past
// the extent is cut from the quad and, through the scale, from its texture
// span. False when a cut takes the whole quad.
bool CutToExtent(float position, float length, float extent, float scale, float& textureLow, float& textureHigh,
                 float& cutLow, float& cutHigh)
{
    if (position < 0.0f) {
        // The cut is in screen pixels, the texture in texels: position -3 at scale 2 cuts 3 pixels
        // and moves the texture edge by 1.5.
        cutLow = -position;
        if (cutLow >= length)
            return false;
        textureLow += cutLow / scale;
    }
    if (position + length > extent) {
        cutHigh = position + length - extent;
        if (cutHigh >= length)
            return false;
        textureHigh -= cutHigh / scale;
    }
    return true;
}

// The alpha byte for one colour: the parameter under TEXT_ALPHA, otherwise the colour's own top
// byte.
uint8_t AlphaOr(uint32_t options, float alpha, uint32_t color)
{
    return (options & TEXT_ALPHA) ? AlphaToByte(alpha) : uint8_t(color >> 24);
}

} // namespace

int32_t ShowableFontSize(const char* face, int32_t size, ISystem* log)
{
    const int32_t held = HeldFontSize(size);
    if (log && held != size)
        log->Log(HELD_FONT_SIZE_LOG, face ? face : "", size, held);
    return held;
}

// The parameters with their options resolved once per text. Neutral values stand in for what no
// option selects, so DrawGlyph tests only for rotation.
struct CFont::SDrawState {
    float clipLeft = 0.0f, clipTop = 0.0f, clipWidth = 0.0f, clipHeight = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float lineHeight = 0.0f;
    uint32_t topColor = 0, bottomColor = 0;
    bool rotate = false;
    CMatrix3 rotation{true};
};

CFont::CFont(font::IFontSystem* fonts) : CImage(FORMAT_A4R4G4B4, 256, 256, 1), m_fonts(fonts)
{
    // Zero records and a zero line height make glyphs zero pixels wide, so nothing is drawn before
    // a successful Build.
    std::memset(m_glyphs, 0, sizeof m_glyphs);
}

int32_t CFont::Build(const char* face, int32_t size, uint32_t flags)
{
    std::unique_ptr<font::IFontFace> rasteriser = m_fonts ? m_fonts->OpenFace(face, size, flags) : nullptr;
    if (!rasteriser)
        return 0;
    font::SCharExtent extents[256] = {};
    for (uint32_t c = 32; c < 256; ++c) {
        extents[c] = rasteriser->Measure(uint8_t(c));
        // A negative extent would move the pen of LayOut backwards and overlap cells, so it counts
        // as an empty cell.
        extents[c].width = std::max(extents[c].width, 0);
        extents[c].height = std::max(extents[c].height, 0);
    }
    // A side chosen by the size alone lets a large face run off the
    // texture's bottom; the side doubles until every cell fits.
    SGlyph glyphs[256] = {};
    uint32_t side = TextureSide(size);
    // Each round lays out all cells anew, so the records match the final side when the loop ends.
    // 224 cells of 10 by 16 take 11 rows at side 256 and end at 186, so no doubling is needed.
    while (LayOut(extents, side, glyphs) > side && side < MAX_FONT_SIDE)
        side *= 2;
    if (!AllocateLevels(side, side, 1)) {
        // The old records describe cells of the former texture. They are cleared with the line
        // height so that later draws give nothing, and the version still goes up to show the
        // change.
        std::memset(m_glyphs, 0, sizeof m_glyphs);
        m_lineHeight = 0.0f;
        IncrementVersion();
        return 0;
    }

    std::vector<uint8_t> coverage(size_t(side) * side, 0);
    const font::SCoverage target{coverage.data(), side, side, side};
    for (uint32_t c = 32; c < 256; ++c)
        rasteriser->Draw(uint8_t(c), int32_t(glyphs[c].left), int32_t(glyphs[c].top), target);
    // White with the coverage's top four bits as alpha.
    auto* texels = static_cast<uint16_t*>(GetMip(0));
    for (size_t i = 0; i < coverage.size(); ++i) {
        // Coverage 0x9C gives 9 and the texel 0x9FFF; coverage below 16 gives 0, colour bits
        // included.
        const uint16_t n = coverage[i] >> 4;
        texels[i] = n ? uint16_t((n << 12) | 0x0FFF) : 0;
    }
    std::memcpy(m_glyphs, glyphs, sizeof m_glyphs);
    // The space is laid out first, at the top of the texture, so the bottom of its cell is its
    // height.
    m_lineHeight = m_glyphs[32].bottom;
    IncrementVersion();
    return 1;
}

// The width of the widest line and the height of all lines; either output may be null. With
// advances of 10 and a line height of 16, "ab\nc" measures 20 by 32. An empty text is still one
// line high.
void CFont::MeasureText(const char* text, float* width, float* height, float scaleX, float scaleY) const
{
    float widest = 0.0f, line = 0.0f;
    uint32_t lines = 1;
    // Read as unsigned, so that characters from 128 up index the records instead of going
    // negative.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        if (*p == '\n') {
            widest = std::max(widest, line);
            line = 0.0f;
            ++lines;
        } else if (*p >= 32) {
            line += float(m_glyphs[*p].preAdvance + m_glyphs[*p].advance) * scaleX;
        }
    }
    if (width)
        *width = std::max(widest, line);
    if (height)
        *height = m_lineHeight * scaleY * float(lines);
}

char* CFont::WrapText(const char* text, const STextParams& params) const
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    // At most one break is inserted after each character of the text.
    const uint64_t capacity = uint64_t(length) * 2 + 1;
    if (capacity > UINT32_MAX)
        return nullptr;
    auto* out = static_cast<char*>(ModuleMemory()->Alloc(uint32_t(capacity)));
    if (!out)
        return nullptr;
    std::memcpy(out, text, length + 1);

    const bool scaled = params.options & TEXT_SCALE;
    const float scaleX = scaled ? params.scaleX : 1.0f;
    const float lineHeight = m_lineHeight * (scaled ? params.scaleY : 1.0f);
    float width = 0.0f, height = 0.0f;
    int64_t lastSpace = -1;
    bool stopping = false;
    size_t used = length;
    // Starts a new line and decides whether it is the last. With lines of 16 and a clip height of
    // 48, the second break leaves height at 32, and 32 + 16 reaches 48: the third line is the
    // last.
    auto breakLine = [&] {
        width = 0.0f;
        height += lineHeight;
        lastSpace = -1;
        if (height + lineHeight >= params.clipHeight)
            stopping = true;
    };
    for (size_t i = 0; out[i];) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c == '\n') {
            if (stopping) {
                out[i] = 0;
                break;
            }
            breakLine();
            ++i;
            continue;
        }
        if (c < 32) {
            ++i;
            continue;
        }
        if (c == ' ')
            lastSpace = int64_t(i);
        width += float(m_glyphs[c].preAdvance + m_glyphs[c].advance) * scaleX;
        // Negated so that a clip width that is not a number counts as never reached and puts in no
        // break.
        if (!(width >= params.clipWidth)) {
            ++i;
            continue;
        }
        if (stopping) {
            out[i] = 0;
            break;
        }
        // The last space becomes the break and the scan goes back to the word after it. With
        // advances of 10 and a clip width of 50, "ab cdef" reaches 50 at the d and becomes
        // "ab\ncdef".
        if (lastSpace >= 0) {
            out[lastSpace] = '\n';
            i = size_t(lastSpace) + 1;
        } else {
            // Without a space the break goes after the character that reached the width. The move
            // takes the terminator along: in "abc" with i at 1, two bytes shift and the result is
            // "ab\nc".
            std::memmove(out + i + 2, out + i + 1, used - i);
            out[i + 1] = '\n';
            ++used;
            i += 2;
        }
        // In both cases i is already past the new break, so the loop does not meet it again and
        // the line is counted once, here.
        breakLine();
    }
    return out;
}

CFont::SDrawState CFont::BeginDraw(const STextParams& params) const
{
    SDrawState state;
    const bool clip = params.options & TEXT_CLIP;
    state.clipLeft = clip ? params.clipLeft : 0.0f;
    state.clipTop = clip ? params.clipTop : 0.0f;
    state.clipWidth = clip ? params.clipWidth : 10000.0f;
    state.clipHeight = clip ? params.clipHeight : 10000.0f;
    const bool scaled = params.options & TEXT_SCALE;
    state.scaleX = scaled ? params.scaleX : 1.0f;
    state.scaleY = scaled ? params.scaleY : 1.0f;
    state.lineHeight = state.scaleY * m_lineHeight;
    state.topColor = (params.topColor & 0x00FFFFFFu) | uint32_t(AlphaOr(params.options, params.alpha, params.topColor)) << 24;
    state.bottomColor =
        (params.bottomColor & 0x00FFFFFFu) | uint32_t(AlphaOr(params.options, params.alpha, params.bottomColor)) << 24;
    state.rotate = params.options & TEXT_ROTATE;
    if (state.rotate)
        state.rotation.RotateZ(params.rotation);
    return state;
}

// Draws one character at x, y relative to the clip corner, and moves x on even when the glyph is
// cut away, since the next one is placed from it.
void CFont::DrawGlyph(uint8_t character, float& x, float y, const SDrawState& state, CBatch2D& batch)
{
    const SGlyph& g = m_glyphs[character];
    x += float(g.preAdvance) * state.scaleX;
    const float width = (g.right - g.left) * state.scaleX;
    const float height = state.lineHeight;
    float left = g.left, top = g.top, right = g.right, bottom = g.bottom;
    float cutLeft = 0.0f, cutRight = 0.0f, cutTop = 0.0f, cutBottom = 0.0f;
    // The size tests come first: a positive width and height mean the scales that CutToExtent
    // divides by are not zero.
    const bool visible = width > 0.0f && height > 0.0f &&
                         CutToExtent(x, width, state.clipWidth, state.scaleX, left, right, cutLeft, cutRight) &&
                         CutToExtent(y, height, state.clipHeight, state.scaleY, top, bottom, cutTop, cutBottom);
    const float quadWidth = width - cutLeft - cutRight;
    const float quadHeight = height - cutTop - cutBottom;
    if (visible && quadWidth > 0.0f && quadHeight > 0.0f) {
        CVector3 corner{x + cutLeft, y + cutTop, 0.0f};
        CVector3 across{quadWidth, 0.0f, 0.0f}, down{0.0f, quadHeight, 0.0f}, diagonal{quadWidth, quadHeight, 0.0f};
        // The corner is still relative to the clip corner here, so the turn is about that point.
        // Clipping came before, so the clip area turns with the text.
        if (state.rotate) {
            corner = state.rotation.TransformVector(corner);
            across = state.rotation.TransformVector(across);
            down = state.rotation.TransformVector(down);
            diagonal = state.rotation.TransformVector(diagonal);
        }
        const float ox = corner.x + state.clipLeft, oy = corner.y + state.clipTop;
        const float side = float(GetWidth());
        // Half a texel moves each coordinate from a texel's edge to its centre: left 12 at side
        // 256 gives 12.5 / 256.
        const float u0 = (left + 0.5f) / side, u1 = (right + 0.5f) / side;
        const float v0 = (top + 0.5f) / side, v1 = (bottom + 0.5f) / side;
        const SVertex2D topLeft{ox, oy, 0.0f, state.topColor, u0, v0};
        const SVertex2D topRight{ox + across.x, oy + across.y, 0.0f, state.topColor, u1, v0};
        const SVertex2D bottomLeft{ox + down.x, oy + down.y, 0.0f, state.bottomColor, u0, v1};
        const SVertex2D bottomRight{ox + diagonal.x, oy + diagonal.y, 0.0f, state.bottomColor, u1, v1};
        // Two triangles share the edge from top right to bottom left and run the same way round.
        const SVertex2D quad[6] = {topLeft, topRight, bottomLeft, bottomLeft, topRight, bottomRight};
        // The font is its own texture, so glyphs of one font in a row gather without a change of
        // batch state.
        batch.DrawTriangles(6, quad, this);
    }
    x += float(g.advance) * state.scaleX;
}

int32_t CFont::DrawText(const char* text, const STextParams& params, CBatch2D& batch)
{
    char working[TEXT_BUFFER];
    const size_t length = text ? strnlen(text, TEXT_BUFFER - 1) : 0;
    std::memcpy(working, text ? text : "", length);
    working[length] = 0;
    char* wrapped = nullptr;
    if ((params.options & TEXT_CLIP) && (params.alignment & TEXT_WRAP))
        wrapped = WrapText(working, params);
    // When wrapping fails for lack of memory, the text is drawn unwrapped.
    const char* shown = wrapped ? wrapped : working;

    float width = 0.0f, height = 0.0f;
    MeasureText(shown, &width, &height, 1.0f, 1.0f);
    // Both halves are truncated so that the start is a whole pixel: width 25 in a clip width of
    // 100 gives -12 + 50 = 38. All lines start there, so the block is centred, not each line.
    const float startX = (params.alignment & TEXT_CENTER)
                             ? std::trunc(-width / 2.0f) - std::trunc(-params.clipWidth / 2.0f)
                             : float(params.x);
    float y = (params.alignment & TEXT_CENTER_VERTICAL)
                  ? std::trunc(-height / 2.0f) - std::trunc(-params.clipHeight / 2.0f)
                  : float(params.y);
    const SDrawState state = BeginDraw(params);
    float x = startX;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(shown); *p; ++p) {
        if (*p == '\n') {
            x = startX;
            y += state.lineHeight;
        } else if (*p >= 32) {
            DrawGlyph(*p, x, y, state, batch);
        }
    }
    if (wrapped)
        ModuleMemory()->Free(wrapped);
    return 1;
}

int32_t CFont::DrawChar(uint8_t character, const STextParams& params, CBatch2D& batch)
{
    if (character < 32)
        return 0;
    float x = float(params.x), y = float(params.y);
    // Whole-number halves: a clip width of 101 and an advance of 11 give 50 - 5 = 45.
    if (params.alignment & TEXT_CENTER)
        x = float(int32_t(params.clipWidth / 2.0f) - m_glyphs[character].advance / 2);
    if (params.alignment & TEXT_CENTER_VERTICAL)
        y = float(int32_t(params.clipHeight / 2.0f) - int32_t(m_lineHeight) / 2);
    DrawGlyph(character, x, y, BeginDraw(params), batch);
    return 1;
}

} // namespace kv
