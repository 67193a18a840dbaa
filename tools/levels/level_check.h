#pragma once
// Plays every level's solution through the board's own move rules, on the
// board record alone: the moves end as the game's do once their animation
// has, so no game object, scene or sound is made.

#include <string>
#include <vector>

#include "game/rules/level_source.h"

struct IFileSystem;

namespace kv::levels {

// The level tool speaks the game's source notation.
using namespace game::levels;

// Loads the collection at path with the game's reader and plays each level
// with its solution (levels in collection order). Returns false, with one
// line per failing level in report, unless every level ends with its goal
// count of boxes on goals. The report names the collection reportedName,
// or path when that is null.
bool CheckCollection(IFileSystem* fileSystem, const char* path, const std::vector<LevelSource>& levels,
                     std::string* report, const char* reportedName = nullptr);

} // namespace kv::levels
