// TEMPORARY STAND-IN until the level scene lands: nothing is drawn.
#include "game/app/scene_stand_in.h"

namespace kv::game {

void RenderScene(CGame&) {}

} // namespace kv::game
