#pragma once
// The two figures: the keeper, a little worker in a red cap whose brim,
// eyes, nose and shoes point the way it faces, and the goal-box model, a
// small green crate with a white tick that floats over every box standing
// on a goal.
//
// Model space: the keeper stands on y = -2.35 with its height along +Y and
// faces -Z (toward the main menu's camera); the scenes turn it onto the
// board and scale it by 1.7, which makes it about 22 units tall (a wall is
// 20) and 11 wide on a board cell of 20. The goal box is a cube of side 4.8, about 8 units once scaled.

#include "tools/figures/figure_mesh.h"
#include "tools/paint/paint.h"

namespace kv::figures {

constexpr int TEXTURE_SIZE = 64;

CFigureMesh KeeperMesh();
CFigureMesh GoalBoxMesh();

// The texels of the figures' textures, TEXTURE_SIZE square.
paint::SColour KeeperTexel(int x, int y);
paint::SColour GoalBoxTexel(int x, int y);

} // namespace kv::figures
