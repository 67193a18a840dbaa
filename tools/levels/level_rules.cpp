#include "tools/levels/level_rules.h"

#include "game/play/play.h"
#include "game/rules/collection.h"

namespace kv::levels {
namespace {

std::string Where(int line, const LevelSource& level)
{
    return "line " + std::to_string(line) + ": level \"" + level.name + "\": ";
}

} // namespace

bool CheckPlayable(const CollectionSource& source, std::string* error)
{
    // The game ends a level on the first frame on which its goal count of
    // boxes stands on goals, and with a count of 0 that is the first frame.
    for (uint32_t i = 0; i < source.levels.size(); ++i) {
        const LevelSource& level = source.levels[i];
        if (level.goalsLine == 0) {
            *error = Where(level.line, level) + "no \"goals\" line";
            return false;
        }
        if (source.collection->GetLevel(i)->goalCount == 0) {
            *error = Where(level.goalsLine, level) + "goals 0 would be solved before the first move";
            return false;
        }
    }
    if (source.levels.size() > MAX_COLLECTION_LEVELS) {
        const LevelSource& first = source.levels[MAX_COLLECTION_LEVELS];
        *error = Where(first.line, first) + "a collection holds at most " + std::to_string(MAX_COLLECTION_LEVELS) +
                 " levels (the level select counts them with two digits); this source has " +
                 std::to_string(source.levels.size());
        return false;
    }
    return true;
}

std::vector<std::string> ViewWarnings(const CollectionSource& source)
{
    std::vector<std::string> warnings;
    uint32_t fits = 0; // the largest square map shown whole, found once
    for (uint32_t i = 0; i < source.levels.size(); ++i) {
        const game::Level* level = source.collection->GetLevel(i);
        if (game::PresetShowsWholeBoard(level->width, level->height, VIEW_CHECK_WIDTH, VIEW_CHECK_HEIGHT))
            continue;
        if (fits == 0)
            while (fits < MAX_MAP_SIDE &&
                   game::PresetShowsWholeBoard(fits + 1, fits + 1, VIEW_CHECK_WIDTH, VIEW_CHECK_HEIGHT))
                ++fits;
        warnings.push_back(Where(source.levels[i].line, source.levels[i]) + "the map of " +
                           std::to_string(level->width) + " x " + std::to_string(level->height) +
                           " cells is larger than the camera preset shows whole at " +
                           std::to_string(VIEW_CHECK_WIDTH) + " x " + std::to_string(VIEW_CHECK_HEIGHT) +
                           "; maps up to " + std::to_string(fits) + " x " + std::to_string(fits) + " cells fit");
    }
    return warnings;
}

} // namespace kv::levels
