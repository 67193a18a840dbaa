#pragma once

namespace kv::game {

class CGame;

// One frame of play: the clock, the keeper's move, the idle tricks, the
// background jingle and the box slides. frameTime is in seconds.
void UpdatePlay(CGame& game, float frameTime);

} // namespace kv::game
