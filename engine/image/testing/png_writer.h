#pragma once
// Writes PNG files for the tests with libpng, from 8-bit RGBA pixels that
// the chosen layout can hold (see MakePngPixels).

#include <cstdint>
#include <vector>

namespace kv::testing {

struct SPngLayout {
    const char* name;
    int colorType; // PNG_COLOR_TYPE_*
    int bitDepth;
    bool interlaced;
    // Palette images: a tRNS chunk with each entry's alpha. Grey and RGB
    // images: a tRNS key, the colour of the first pixel.
    bool transparency;
    // An sRGB chunk, so that 16-bit samples are not taken as linear light.
    bool srgb;
};

// A w x h pattern of RGBA bytes (top row first) that the layout holds
// exactly: grey layouts have equal channels at the depth's steps, layouts
// without alpha are opaque, palette layouts use at most the palette's
// entries. With a tRNS key every pixel of the first pixel's colour has
// alpha 0 (its colour channels unchanged), which is how it decodes.
std::vector<uint8_t> MakePngPixels(const SPngLayout& layout, uint32_t width, uint32_t height);

// The file; rgba holds width x height pixels made by MakePngPixels (or, for
// RGBA 8-bit layouts, any pixels).
std::vector<uint8_t> WritePng(const SPngLayout& layout, uint32_t width, uint32_t height,
                              const std::vector<uint8_t>& rgba);

} // namespace kv::testing
