#include "tools/levels/level_check.h"

#include <cstring>

#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/rules/level.h"
#include "game/state/game.h"
#include "game/play/play.h"

using namespace kv::game;

namespace kv::levels {
namespace {

// A move takes a third of a second; a command that is still running after
// this many frames has hung.
constexpr int MAX_FRAMES_PER_COMMAND = 1000;

void RunCommand(CGame& game, Command command)
{
    switch (command) {
    case STEP_FORWARD: StepForward(game); break;
    case STEP_BACK: StepBack(game); break;
    case TURN_LEFT: TurnLeft(game); break;
    case TURN_RIGHT: TurnRight(game); break;
    }
}

bool Settle(CGame& game)
{
    for (int frame = 0; frame < MAX_FRAMES_PER_COMMAND; ++frame) {
        if (!game.keeper.busy && game.board.slideList.GetCount() == 0)
            return true;
        UpdatePlay(game, CHECK_FRAME_TIME);
    }
    return false;
}

bool PlayLevel(CGame& game, const LevelSource& source, std::string* problem)
{
    std::vector<SolutionStep> steps;
    if (!SolutionToCommands(source.solution, &steps, problem))
        return false;
    BuildLevel(game);
    const Level* level = CurrentLevel(game);
    const uint32_t cells = level->width * level->height;
    std::vector<uint8_t> before(cells);
    // The game finishes the level on the first frame its goals are filled;
    // whatever follows is never played.
    const auto solved = [&]() { return game.board.goalMarkers.GetCount() == level->goalCount; };
    if (solved())
        return true;
    for (size_t i = 0; i < steps.size(); ++i) {
        memcpy(before.data(), game.board.workingObjects, cells);
        const uint32_t moves = game.board.moveHistory.GetCount();
        RunCommand(game, steps[i].command);
        if (game.board.moveHistory.GetCount() != moves + 1) {
            *problem = "command " + std::to_string(i + 1) + " was refused";
            return false;
        }
        if (!Settle(game)) {
            *problem = "command " + std::to_string(i + 1) + " did not end";
            return false;
        }
        // The object layer also holds the keeper's start mark, which no move
        // touches, so it changes exactly when a box moved.
        const bool pushed = memcmp(before.data(), game.board.workingObjects, cells) != 0;
        if (pushed != steps[i].push) {
            *problem = "command " + std::to_string(i + 1) + (pushed ? " pushed a box in a walk" : " pushed nothing");
            return false;
        }
        if (solved())
            return true;
    }
    const uint32_t onGoals = game.board.goalMarkers.GetCount();
    if (onGoals != level->goalCount) {
        *problem = std::to_string(onGoals) + " of " + std::to_string(level->goalCount) + " boxes on goals at the end";
        return false;
    }
    return true;
}

} // namespace

bool CheckCollection(IFileSystem* fileSystem, const char* path, const std::vector<LevelSource>& levels,
                     std::string* report)
{
    CGame game(fileSystem);
    game.board.collection = LoadCollection(fileSystem, path);
    if (!game.board.collection) {
        *report = std::string(path) + ": the game cannot load it\n";
        return false;
    }
    bool passed = true;
    report->clear();
    const uint32_t count = game.board.collection->levels.GetCount();
    if (count != levels.size()) {
        *report = std::string(path) + ": level count differs from the source\n";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        game.board.levelIndex = i;
        std::string problem;
        if (!PlayLevel(game, levels[i], &problem)) {
            passed = false;
            *report += "line " + std::to_string(levels[i].line) + ": level \"" + levels[i].name + "\": " + problem + '\n';
        }
    }
    return passed;
}

} // namespace kv::levels
