#pragma once
// TEMPORARY STAND-IN for RenderScene of the level scene
// (game/scene/level_scene.h), which has not landed yet: it draws nothing.
// Removed when the level scene lands.

namespace kv::game {

class CGame;

void RenderScene(CGame& game);

} // namespace kv::game
