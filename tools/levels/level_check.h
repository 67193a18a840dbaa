#pragma once
// Plays every level's solution through the game's own board and play update.

#include <string>
#include <vector>

#include "game/rules/level_source.h"

struct IFileSystem;

namespace kv::levels {

// The level tool speaks the game's source notation.
using namespace game::levels;

// Frame time of the check, in seconds.
inline constexpr float CHECK_FRAME_TIME = 0.02f;

// Loads the collection at path with the game's reader and plays each level
// with its solution (levels in collection order). Returns false, with one
// line per failing level in report, unless every level ends with its goal
// count of boxes on goals.
bool CheckCollection(IFileSystem* fileSystem, const char* path, const std::vector<LevelSource>& levels,
                     std::string* report);

} // namespace kv::levels
