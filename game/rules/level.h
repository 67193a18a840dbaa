#pragma once
// Building a level: the board of the current collection and level index,
// its meshes and goal markers, the keeper's start and every per-level value.

namespace kv::game {

class CGame;

// (Re)builds the board of the current collection and level index and resets
// every per-level value; a move or slide still running is cancelled.
void BuildLevel(CGame& game);

} // namespace kv::game
