#pragma once
// The mode machine: the start, the menus, play and the step to the next
// level, one step per frame.

namespace kv::game {

class CGame;

// One step of the mode machine per frame, after input; false once the game quits.
bool GameTick(CGame& game);

} // namespace kv::game
