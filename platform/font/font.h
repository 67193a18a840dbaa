#pragma once
// Rasterising one face at one size, as GDI does for its callers:
// characters are bytes of code page 1252, each measured as its own cell
// (advance width by the face's full height) and drawn white on black into a
// caller's 8-bit coverage picture with the cell's top-left corner given.

#include <cstdint>
#include <memory>

namespace kv::font {

enum FaceFlags : uint32_t {
    FACE_BOLD = 1,
    FACE_ITALIC = 2,
    FACE_UNDERLINE = 4,
};

struct SCharExtent {
    int32_t width;  // advance in pixels
    int32_t height; // ascent + descent of the face in pixels
};

// A coverage picture: one byte a pixel, 0 black to 255 white, rows top-down.
struct SCoverage {
    uint8_t* pixels;
    uint32_t width;
    uint32_t height;
    uint32_t pitch;
};

class IFontFace {
public:
    virtual ~IFontFace() = default;
    virtual SCharExtent Measure(uint8_t character) = 0;
    // Whatever falls outside the picture is dropped.
    virtual void Draw(uint8_t character, int32_t x, int32_t y, const SCoverage& target) = 0;
};

class IFontSystem {
public:
    virtual ~IFontSystem() = default;
    // A face name that no installed face answers falls back to the system's
    // default face; null only when no face can be had at all or the size is
    // below 1 point.
    virtual std::unique_ptr<IFontFace> OpenFace(const char* name, int32_t size, uint32_t flags) = 0;
};

// Pixels per em of a point size on the 96 dots-per-inch screen, rounded as
// MulDiv rounds.
int32_t PixelsPerEm(int32_t size);

// The Unicode code point of a code page 1252 byte; 0 for the five bytes the
// code page leaves undefined.
uint32_t CodePage1252ToUnicode(uint8_t character);

} // namespace kv::font
