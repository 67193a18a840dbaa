#include "tools/levels/level_check.h"

#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/state/game.h"

using namespace kv::game;

namespace kv::levels {
namespace {

// The keeper's cell and facing as the game's moves leave them once their
// animation has ended; a level starts facing 0.
struct SKeeperCell {
    float x = 0, y = 0;
    int32_t facing = 0;
};

// Plays one command on the board as the game's move of the same key ends.
// False when the game refuses it; pushed tells whether a box moved.
bool RunCommand(SBoardState& board, SKeeperCell& keeper, Command command, bool* pushed)
{
    *pushed = false;
    if (command == TURN_LEFT || command == TURN_RIGHT) {
        keeper.facing = FacingAfterTurn(keeper.facing, command == TURN_LEFT ? MOVE_TURN_LEFT : MOVE_TURN_RIGHT);
        return true;
    }
    float dx = 0, dy = 0;
    ForwardOf(keeper.facing, &dx, &dy);
    if (command == STEP_BACK) {
        dx = -dx;
        dy = -dy;
    }
    const StepResult result = StepResultOf(board, keeper.x, keeper.y, dx, dy, command == STEP_FORWARD);
    if (result == StepResult::Refused)
        return false;
    if (result == StepResult::Push) {
        // The game lifts the box off its cell as the push starts and sets it
        // down on the cell beyond when its slide ends.
        const int32_t from = CellIndex(board, int32_t(keeper.x + dx), int32_t(keeper.y + dy));
        const int32_t to = CellIndex(board, int32_t(keeper.x + 2 * dx), int32_t(keeper.y + 2 * dy));
        board.workingObjects[to] = board.workingObjects[from];
        board.workingObjects[from] = 0;
        *pushed = true;
    }
    keeper.x += dx;
    keeper.y += dy;
    return true;
}

bool PlayLevel(SBoardState& board, const LevelSource& source, std::string* problem)
{
    std::vector<SolutionStep> steps;
    if (!SolutionToCommands(source.solution, &steps, problem))
        return false;
    BuildBoard(board);
    const Level* level = CurrentLevel(board);
    SKeeperCell keeper;
    FindKeeperStart(board, &keeper.x, &keeper.y);
    // The game finishes the level on the first frame its goals are filled;
    // whatever follows is never played.
    const auto solved = [&]() { return CountBoxesOnGoals(board) == level->goalCount; };
    if (solved())
        return true;
    for (size_t i = 0; i < steps.size(); ++i) {
        bool pushed = false;
        if (!RunCommand(board, keeper, steps[i].command, &pushed)) {
            *problem = "command " + std::to_string(i + 1) + " was refused";
            return false;
        }
        if (pushed != steps[i].push) {
            *problem = "command " + std::to_string(i + 1) + (pushed ? " pushed a box in a walk" : " pushed nothing");
            return false;
        }
        if (solved())
            return true;
    }
    const uint32_t onGoals = CountBoxesOnGoals(board);
    if (onGoals != level->goalCount) {
        *problem = std::to_string(onGoals) + " of " + std::to_string(level->goalCount) + " boxes on goals at the end";
        return false;
    }
    return true;
}

bool PlayCollection(SBoardState& board, const char* name, const std::vector<LevelSource>& levels,
                    std::string* report)
{
    const uint32_t count = board.collection->levels.GetCount();
    if (count != levels.size()) {
        *report = std::string(name) + ": level count differs from the source\n";
        return false;
    }
    bool passed = true;
    for (uint32_t i = 0; i < count; ++i) {
        board.levelIndex = i;
        std::string problem;
        if (!PlayLevel(board, levels[i], &problem)) {
            passed = false;
            *report += "line " + std::to_string(levels[i].line) + ": level \"" + levels[i].name + "\": " + problem + '\n';
        }
    }
    return passed;
}

} // namespace

bool CheckCollection(IFileSystem* fileSystem, const char* path, const std::vector<LevelSource>& levels,
                     std::string* report, const char* reportedName)
{
    report->clear();
    const char* name = reportedName ? reportedName : path;
    SBoardState board;
    board.collection = LoadCollection(fileSystem, path);
    if (!board.collection) {
        *report = std::string(name) + ": the game cannot load it\n";
        return false;
    }
    const bool passed = PlayCollection(board, name, levels, report);
    FreeBoard(board);
    FreeCollection(board.collection);
    return passed;
}

} // namespace kv::levels
