#pragma once
// What the level tool asks of a parsed source beyond its notation: the
// limits of what the game can show and play.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// The screen size at which the tool asks whether a map shows whole: the
// game's default display mode.
inline constexpr uint32_t VIEW_CHECK_WIDTH = 800, VIEW_CHECK_HEIGHT = 600;

// One warning per level whose map the camera preset does not show whole at
// that size (the player then has to switch to a camera mode that follows
// the keeper), naming the line, the level and the largest square map that
// fits. Warnings do not refuse the source.
std::vector<std::string> ViewWarnings(const CollectionSource& source);

} // namespace kv::levels
