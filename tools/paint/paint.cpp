/*
 * A Painter's float colours become opaque 8-bit RGBA rows in WritePainting, which WritePng then
 * encodes; Mix, Scale and Noise keep no state, so equal arguments give equal colours.
 */
#include "tools/paint/paint.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace kv::paint {

namespace {

uint8_t Channel(float value)
{
    const float clamped = value < 0 ? 0 : value > 1 ? 1 : value;
    // Adding 0.5 before the cast rounds to nearest instead of down: 0.5 gives 127.5 + 0.5 = 128.
    return uint8_t(clamped * 255 + 0.5f);
}

} // namespace

SColour Mix(SColour a, SColour b, float t)
{
    // t is not clamped, so values outside 0..1 run past a or b.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

SColour Scale(SColour c, float f)
{
    return {c.r * f, c.g * f, c.b * f};
}

float Noise(int x, int y, int seed)
{
    // Unsigned arithmetic lets negative coordinates and large products wrap with a defined result.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGBA;
    // The positive stride, width * 4 bytes, means rows without padding, top row first.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba, width * 4, nullptr)) {
        fprintf(stderr, "%s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

bool WritePainting(const std::string& path, int size, const Painter& paint)
{
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const SColour c = paint(x, y);
            uint8_t* p = &pixels[size_t(y * size + x) * 4];
            p[0] = Channel(c.r);
            p[1] = Channel(c.g);
            p[2] = Channel(c.b);
            p[3] = 255;
        }
    }
    return WritePng(path, size, size, pixels.data());
}

} // namespace kv::paint
