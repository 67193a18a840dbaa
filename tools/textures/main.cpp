// Paints the board textures that the level collections name and writes them
// as PNG files:  textures <folder>
// Each texture is a small procedural pattern, the same on every run.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/paint/paint.h"

namespace {

constexpr int SIZE = 64;

using kv::paint::Mix;
using kv::paint::Noise;
using kv::paint::Scale;
using Colour = kv::paint::SColour;

using Painter = Colour (*)(int x, int y);

Colour Floor(int x, int y)
{
    const bool seam = x % 32 == 0 || y % 32 == 0;
    const Colour base = {0.55f, 0.52f, 0.47f};
    return Scale(seam ? Scale(base, 0.7f) : base, 0.9f + 0.15f * Noise(x, y, 1));
}

Colour Goal(int x, int y)
{
    const float dx = float(x) - 31.5f, dy = float(y) - 31.5f;
    const float d = std::sqrt(dx * dx + dy * dy);
    const Colour ring = {0.95f, 0.78f, 0.2f};
    const bool onRing = (d > 14 && d < 19) || d < 6;
    return onRing ? Scale(ring, 0.9f + 0.1f * Noise(x, y, 2)) : Floor(x, y);
}

Colour Box(int x, int y)
{
    const Colour wood = {0.62f, 0.4f, 0.2f};
    const bool frame = x < 6 || y < 6 || x > 57 || y > 57;
    const bool brace = std::abs(x - y) < 4 || std::abs(x + y - 63) < 4;
    const float grain = 0.85f + 0.15f * std::sin(float(y) * 0.7f + 3 * Noise(x / 8, y, 3));
    return Scale(frame || brace ? Scale(wood, 0.75f) : wood, grain);
}

Colour Bricks(int x, int y, Colour brick, Colour mortar, int seed)
{
    const int row = y / 16;
    const int shifted = x + (row % 2) * 16;
    const bool joint = y % 16 < 2 || shifted % 32 < 2;
    if (joint)
        return mortar;
    return Scale(brick, 0.8f + 0.3f * Noise(shifted / 32, row, seed) + 0.08f * Noise(x, y, seed + 1));
}

Colour WallSand(int x, int y)
{
    return Bricks(x, y, {0.85f, 0.72f, 0.48f}, {0.6f, 0.55f, 0.45f}, 4);
}

Colour WallBrick(int x, int y)
{
    return Bricks(x, y, {0.66f, 0.26f, 0.18f}, {0.7f, 0.68f, 0.62f}, 6);
}

Colour WallSlate(int x, int y)
{
    const Colour slate = {0.3f, 0.34f, 0.42f};
    const bool crack = std::abs((x * 3 + y * 5) % 41 - 20) < 1;
    return Mix(Scale(slate, 0.8f + 0.35f * Noise(x / 4, y / 4, 8)), {0.15f, 0.15f, 0.2f}, crack ? 0.6f : 0);
}

struct Texture {
    const char* name;
    Painter paint;
};

const Texture TEXTURES[] = {
    {"Floor.png", Floor},         {"Goal.png", Goal},           {"Box.png", Box},
    {"WallSand.png", WallSand},   {"WallBrick.png", WallBrick}, {"WallSlate.png", WallSlate},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: textures <folder>\n");
        return 2;
    }
    for (const Texture& texture : TEXTURES)
        if (!kv::paint::WritePainting(std::string(argv[1]) + "/" + texture.name, SIZE, texture.paint))
            return 1;
    return 0;
}
