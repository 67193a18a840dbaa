#include "tools/figures/figure_designs.h"

#include <cmath>

namespace kv::figures {

namespace {

// The keeper's texture is a 4 x 4 grid of 16-texel cells, one per material.
constexpr int CELL = 16;
constexpr STextureCell SKIN = {0, 0}, SHIRT = {1, 0}, TROUSERS = {2, 0}, CAP = {3, 0};
constexpr STextureCell EYE = {0, 1}, PUPIL = {1, 1}, SHOE = {2, 1}, BRIM = {3, 1};
constexpr STextureCell BELT = {0, 2};

constexpr float SOLE_Y = -2.35f;
constexpr float KEEPER_GROWTH = 1.3f;

using kv::paint::Noise;
using kv::paint::Scale;
using kv::paint::SColour;

// One material's cell: x and y are texels inside the cell.
SColour KeeperCell(int column, int row, int x, int y)
{
    const float grain = 0.92f + 0.12f * Noise(x, y, column + row * 4);
    switch (row * 4 + column) {
    case 0: return Scale({0.96f, 0.76f, 0.6f}, 0.97f + 0.05f * Noise(x, y, 1)); // skin
    case 1: return Scale(y % 6 < 3 ? SColour{0.2f, 0.45f, 0.9f} : SColour{0.9f, 0.92f, 0.96f}, grain); // shirt
    case 2: return Scale({0.2f, 0.24f, 0.42f}, grain);                          // trousers
    case 3: return Scale({0.9f, 0.14f, 0.1f}, grain);                           // cap
    case 4: return {0.98f, 0.98f, 0.98f};                                       // eye
    case 5: return {0.05f, 0.04f, 0.04f};                                       // pupil
    case 6: return Scale({0.35f, 0.2f, 0.1f}, grain);                           // shoe
    case 7: return Scale({0.62f, 0.08f, 0.06f}, grain);                         // brim
    case 8: return Scale({0.15f, 0.1f, 0.06f}, x % 8 < 6 ? 1.0f : 2.5f);        // belt, buckle studs
    default: return {0.5f, 0.5f, 0.5f};
    }
}

} // namespace

CFigureMesh KeeperMesh()
{
    CFigureMesh mesh(CELL, TEXTURE_SIZE);
    for (float side : {-1.0f, 1.0f}) {
        mesh.Box({side * 0.85f, -2.0f, -0.35f}, {0.6f, 0.35f, 0.95f}, SHOE);
        mesh.Box({side * 0.85f, -0.75f, 0.0f}, {0.5f, 1.0f, 0.5f}, TROUSERS);
        mesh.Box({side * 2.05f, 2.85f, 0.0f}, {0.42f, 1.25f, 0.45f}, SHIRT);
        mesh.Ellipsoid({side * 2.05f, 1.35f, 0.0f}, {0.45f, 0.45f, 0.45f}, SKIN, 8, 6);
        mesh.Ellipsoid({side * 0.5f, 6.0f, -1.2f}, {0.34f, 0.42f, 0.22f}, EYE, 10, 6);
        mesh.Ellipsoid({side * 0.5f, 5.95f, -1.38f}, {0.17f, 0.21f, 0.1f}, PUPIL, 8, 4);
    }
    mesh.Box({0.0f, 0.5f, 0.0f}, {1.45f, 0.5f, 0.8f}, TROUSERS);
    mesh.Box({0.0f, 1.1f, 0.0f}, {1.52f, 0.2f, 0.86f}, BELT);
    mesh.Box({0.0f, 2.7f, 0.0f}, {1.6f, 1.45f, 0.9f}, SHIRT);
    mesh.Box({0.0f, 4.35f, 0.0f}, {0.45f, 0.3f, 0.45f}, SKIN);
    mesh.Ellipsoid({0.0f, 5.8f, 0.0f}, {1.45f, 1.4f, 1.4f}, SKIN, 14, 10);
    mesh.Ellipsoid({0.0f, 5.6f, -1.4f}, {0.24f, 0.24f, 0.28f}, SKIN, 8, 6);
    mesh.Ellipsoid({0.0f, 6.2f, 0.0f}, {1.56f, 1.3f, 1.56f}, CAP, 14, 5, 0.0f, 90.0f);
    mesh.Box({0.0f, 6.25f, -1.8f}, {1.2f, 0.1f, 0.75f}, BRIM);
    mesh.Ellipsoid({0.0f, 7.5f, 0.0f}, {0.22f, 0.22f, 0.22f}, BRIM, 6, 4);
    // Drawn a little taller than a wall, so that walls around it never hide
    // it from the board's camera; the soles stay on y = -2.35.
    mesh.ScaleAndMove(KEEPER_GROWTH, {0.0f, SOLE_Y * (1.0f - KEEPER_GROWTH), 0.0f});
    return mesh;
}

CFigureMesh GoalBoxMesh()
{
    CFigureMesh mesh(TEXTURE_SIZE, TEXTURE_SIZE);
    mesh.TexturedCube({0.0f, 0.0f, 0.0f}, 2.4f);
    return mesh;
}

paint::SColour KeeperTexel(int x, int y)
{
    return KeeperCell(x / CELL, y / CELL, x % CELL, y % CELL);
}

paint::SColour GoalBoxTexel(int x, int y)
{
    const SColour green = {0.2f, 0.72f, 0.3f};
    const SColour frame = {0.95f, 0.8f, 0.2f};
    if (x < 5 || y < 5 || x > 58 || y > 58)
        return Scale(frame, 0.9f + 0.1f * Noise(x, y, 3));
    // A tick: a short stroke down to the corner and a long one up.
    const float fx = float(x), fy = float(y);
    const bool shortStroke = fx >= 14 && fx <= 28 && std::fabs((fy - 34) - (fx - 14)) < 5;
    const bool longStroke = fx >= 26 && fx <= 50 && std::fabs((fy - 47) + (fx - 27) * 1.2f) < 5;
    if (shortStroke || longStroke)
        return SColour{0.98f, 0.98f, 0.95f};
    return Scale(green, 0.85f + 0.15f * Noise(x / 2, y / 2, 4));
}

} // namespace kv::figures
