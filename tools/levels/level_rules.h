#pragma once
// What the level tool asks of a parsed source beyond its notation: the
// limits of what the game can show and play.

#include <cstddef>
#include <string>

#include "game/rules/level_source.h"

namespace kv::levels {

using namespace game::levels;

// The level select shows the level number and the level count with two
// digits each.
inline constexpr size_t MAX_COLLECTION_LEVELS = 99;

// False, with a message naming the line and the level, for a level the game
// would call solved before its first move (no "goals" line, or "goals 0"),
// and for a collection of more levels than the level select can count.
bool CheckPlayable(const CollectionSource& source, std::string* error);

} // namespace kv::levels
