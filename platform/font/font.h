#pragma once
// Rasterising one face at one size, as GDI does for its callers:
// characters are bytes of code page 1252, each measured as its own cell
// (advance width by the face's full height) and drawn white on black into a
// caller's 8-bit coverage picture with the cell's top-left corner given.

#include <cstdint>
#include <memory>
#include <string>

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

// What decides the glyphs of a face that OpenFace opens: the face file and
// the face's index in it, the pixel size, and the FACE_ bits the face draws
// by itself (a bold or slant the file lacks, the underline). Requests of one
// identity draw alike, whatever name or flags they were asked by.
struct SFaceIdentity {
    std::string file; // empty when no face can be had
    int32_t index = 0;
    int32_t pixels = 0;
    uint32_t drawn = 0;
    bool operator==(const SFaceIdentity&) const = default;
};

class IFontSystem {
public:
    virtual ~IFontSystem() = default;
    // A face name that no installed face answers falls back to the system's
    // default face; null only when no face can be had at all or the size is
    // below 1 point.
    virtual std::unique_ptr<IFontFace> OpenFace(const char* name, int32_t size, uint32_t flags) = 0;
    // The identity of the face OpenFace gives for the same arguments,
    // without opening it.
    virtual SFaceIdentity IdentifyFace(const char* name, int32_t size, uint32_t flags) = 0;
};

// Pixels per em of a point size on the 96 dots-per-inch screen, rounded as
// MulDiv rounds.
int32_t PixelsPerEm(int32_t size);

// The Unicode code point of a code page 1252 byte; 0 for the five bytes the
// code page leaves undefined.
uint32_t CodePage1252ToUnicode(uint8_t character);

} // namespace kv::font
