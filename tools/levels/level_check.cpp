#include "tools/levels/level_check.h"

#include <cstdio>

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

// Where a failing level is reported: the level's line, or the solution's
// own line with the character as the maker wrote it there (counted from 1
// on that line's solution text, blanks included) when a character fails.
struct SFailure {
    int line = 0;
    std::string problem;
};

SFailure FailureAt(const LevelSource& source, size_t at, const std::string& what)
{
    SFailure failure{source.line, {}};
    size_t start = 0;
    for (const LevelSource::SSolutionLine& part : source.solutionLines)
        if (part.start <= at) {
            failure.line = part.line;
            start = part.start;
        }
    // A byte of a letter beyond ASCII is shown by its value: alone it is no
    // text a terminal shows.
    const auto c = static_cast<unsigned char>(source.solution[at]);
    char shown[8];
    snprintf(shown, sizeof shown, c < 0x80 ? "%c" : "\\x%02X", c);
    failure.problem = std::string("'") + shown + "', character " + std::to_string(at - start + 1) +
                      " of the solution, " + what;
    return failure;
}

bool PlayLevel(SBoardState& board, const LevelSource& source, SFailure* failure)
{
    std::vector<SolutionStep> steps;
    std::string error;
    size_t badAt = 0;
    if (!SolutionToCommands(source.solution, &steps, &error, &badAt)) {
        *failure = FailureAt(source, badAt, "is not one of lurdLURD");
        return false;
    }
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
            *failure = FailureAt(source, steps[i].at, "was refused");
            return false;
        }
        if (pushed != steps[i].push) {
            *failure = FailureAt(source, steps[i].at, pushed ? "pushed a box in a walk" : "pushed nothing");
            return false;
        }
        if (solved())
            return true;
    }
    const uint32_t onGoals = CountBoxesOnGoals(board);
    if (onGoals != level->goalCount) {
        *failure = {source.line, std::to_string(onGoals) + " of " + std::to_string(level->goalCount) +
                                     (level->goalCount == 1 ? " box" : " boxes") + " on goals at the end"};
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
        SFailure failure;
        if (!PlayLevel(board, levels[i], &failure)) {
            passed = false;
            *report += "line " + std::to_string(failure.line) + ": level \"" + levels[i].name + "\": " +
                       failure.problem + '\n';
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
