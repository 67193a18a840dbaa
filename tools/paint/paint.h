#pragma once
// Procedural texture painting for the data tools: colours, a repeatable
// noise, and a square picture painted texel by texel into a PNG file.

#include <cstdint>
#include <functional>
#include <string>

namespace kv::paint {

struct SColour {
    float r, g, b;
};

SColour Mix(SColour a, SColour b, float t);
SColour Scale(SColour c, float f);
// A repeatable hash noise in 0..1.
float Noise(int x, int y, int seed);

using Painter = std::function<SColour(int x, int y)>;

// Writes width x height RGBA pixels, top row first, as a PNG file; false,
// with a line on stderr, when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba);

// Paints size x size texels, top row first, and writes them as an opaque
// RGBA PNG; false, with a line on stderr, when the file cannot be written.
bool WritePainting(const std::string& path, int size, const Painter& paint);

} // namespace kv::paint
