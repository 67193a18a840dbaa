#pragma once
// A face at a size rasterised once into a square A4R4G4B4 texture holding
// the characters 32 to 255, with one glyph record per character; text is
// measured, wrapped and drawn into the 2D batch from those records.

#include <cstdint>

#include "engine/image/image.h"

struct ISystem;

namespace kv {
namespace font {
class IFontSystem;
}

class CBatch2D;

struct SGlyph {
    float left, top, right, bottom; // the cell in texture pixels
    int32_t preAdvance;             // always 0
    int32_t advance;                // pixels
};
static_assert(sizeof(SGlyph) == 24);

enum TextAlignment : uint32_t {
    TEXT_WRAP = 1,            // with TEXT_CLIP only
    TEXT_CENTER = 2,          // horizontally in the clip width
    TEXT_CENTER_VERTICAL = 4, // in the clip height
};

enum TextOptions : uint32_t {
    TEXT_SCALE = 2,
    TEXT_ROTATE = 4,
    TEXT_CLIP = 8,
    TEXT_ALPHA = 0x10,
};

struct STextParams {
    uint32_t alignment;
    uint32_t options;
    int32_t x; // relative to the clip corner
    int32_t y;
    float scaleX;
    float scaleY;
    float rotation; // degrees about the clip corner
    float alpha;    // replaces the alpha byte of both colours
    float clipLeft;
    float clipTop;
    float clipWidth;  // also the centring width without TEXT_CLIP
    float clipHeight; // also the centring height without TEXT_CLIP
    uint32_t topColor;
    uint32_t bottomColor;
};
static_assert(sizeof(STextParams) == 56);

// The pixel sizes a font asked for by a screen or GUI file is built at:
// below it no text can be read, above it a line passes the screen and its
// texture takes more than a font should.
constexpr int32_t MIN_FONT_SIZE = 4;
constexpr int32_t MAX_FONT_SIZE = 256;

// A size from a file held to that range, the nearest size for one outside
// it. Sizes of 0 and below pass unchanged: they ask for no face at all.
// Fonts are cached under the held size, so that the sizes past the range
// share the one font they are built as.
constexpr int32_t HeldFontSize(int32_t size)
{
    return size <= 0 ? size : size < MIN_FONT_SIZE ? MIN_FONT_SIZE : size > MAX_FONT_SIZE ? MAX_FONT_SIZE : size;
}

// The side of the largest font texture, and what that texture takes (texels
// of 2 bytes).
constexpr uint32_t MAX_FONT_SIDE = 4096;
constexpr uint64_t MAX_FONT_TEXTURE_BYTES = uint64_t(MAX_FONT_SIDE) * MAX_FONT_SIDE * 2;

// The most font texture one screen or GUI file may hold: two fonts of the
// largest texture. The shipped screen files hold at most 4 MiB.
constexpr uint64_t MAX_FILE_FONT_BYTES = 2 * MAX_FONT_TEXTURE_BYTES;
static_assert(MAX_FILE_FONT_BYTES == uint64_t(64) << 20);

// The line a font asked for at a size outside the range is built with.
inline constexpr const char* HELD_FONT_SIZE_LOG = "Font \"%s\" of size %d is built at size %d";

// HeldFontSize, with one line in the log (when there is one) for a size it
// changes.
int32_t ShowableFontSize(const char* face, int32_t size, ISystem* log);

class CFont : public CImage {
public:
    // The texture takes a 2048 byte working copy of a text: longer texts are
    // drawn up to their 2047th character.
    static constexpr uint32_t TEXT_BUFFER = 2048;

    // The faces come from the font system, which must outlive Build.
    explicit CFont(font::IFontSystem* fonts);

    // Flags: font::FaceFlags. 0 when no face can be had (a size below 1, no
    // font system); the font then keeps what it held.
    int32_t Build(const char* face, int32_t size, uint32_t flags);
    // Frees the texture; the glyph records and the id stay, so that a Build
    // of the same face, or of another, fills it again as the same resource
    // (the render kernel then replaces its device copy rather than adding
    // one). Without its texture a font must not be drawn.
    void DropTexture() { ReleaseLevels(); }
    bool HasTexture() const { return GetLevelBytes(0) != 0; }
    int32_t GetLineHeight() const { return int32_t(m_lineHeight); }
    SGlyph GetGlyph(uint8_t character) const { return m_glyphs[character < 32 ? 32 : character]; }
    void MeasureText(const char* text, float* width, float* height, float scaleX, float scaleY) const;
    // Line breaks put where the clip width is reached; the text stops after
    // the line that reaches the clip height. Null text gives null; the
    // result is freed through IMemory. Only the option bits and what they
    // select are read.
    char* WrapText(const char* text, const STextParams& params) const;
    int32_t DrawText(const char* text, const STextParams& params, CBatch2D& batch);
    int32_t DrawChar(uint8_t character, const STextParams& params, CBatch2D& batch);

private:
    struct SDrawState;
    SDrawState BeginDraw(const STextParams& params) const;
    void DrawGlyph(uint8_t character, float& x, float y, const SDrawState& state, CBatch2D& batch);

    font::IFontSystem* m_fonts;
    SGlyph m_glyphs[256];
    float m_lineHeight = 0.0f;
};

} // namespace kv
