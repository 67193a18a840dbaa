// A level build of n goals and one push on a level of n walls, for n =
// 1,000, 10,000 and 100,000: each must cost in proportion to n (the goal
// markers found in one step each, with the marker entries searches compare
// per goal, and the walls left as they were built).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/play/play.h"
#include "game/rules/board.h"
#include "game/rules/level.h"
#include "game/state/game.h"
#include "game/play/testing/game_fixture.h"

namespace {

constexpr int WIDTH = 100;

// n boxes on goals, WIDTH to a row, under a row holding the keeper.
std::vector<std::string> GoalRows(int n)
{
    std::vector<std::string> rows(size_t(n / WIDTH), std::string(WIDTH, '*'));
    rows.insert(rows.begin(), "@" + std::string(WIDTH - 1, ' '));
    return rows;
}

// The level build of every level start: board, geometry and goal markers.
void BM_BuildLevelOfNGoals(benchmark::State& state)
{
    const int n = int(state.range(0));
    kv::game::test::CBoardGame game(GoalRows(n), -1, true);
    const uint64_t compared = kv::game::MarkerEntriesCompared();
    for (auto _ : state)
        kv::game::BuildLevel(game.Get());
    if (game->board.goalMarkers.GetCount() != uint32_t(n))
        state.SkipWithError("the goal markers are not one per goal");
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    // Searching the marker list for each goal would compare about n / 2
    // entries per goal.
    state.counters["markers_compared_per_goal"] =
        double(kv::game::MarkerEntriesCompared() - compared) / double(int64_t(state.iterations()) * n);
    state.SetLabel("goals per second");
}
BENCHMARK(BM_BuildLevelOfNGoals)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

constexpr int CORRIDOR = 100;

// A corridor CORRIDOR cells long in the first column, the keeper at its foot
// on the level's one goal, a box in front of it; n walls in the columns
// beside it, CORRIDOR to a column.
std::vector<std::string> WallRows(int n)
{
    std::vector<std::string> rows(CORRIDOR, " " + std::string(size_t(n / CORRIDOR), '#'));
    rows[CORRIDOR - 1][0] = '+';
    rows[CORRIDOR - 2][0] = '$';
    return rows;
}

// One push forward and the frames until the box's slide has ended; the box
// goes up the corridor, and the level is built again, untimed, before it
// reaches the corridor's end.
void BM_PushOnALevelOfNWalls(benchmark::State& state)
{
    const int n = int(state.range(0));
    kv::game::test::CBoardGame game(WallRows(n), -1, true);
    int pushes = 0;
    for (auto _ : state) {
        if (pushes == CORRIDOR - 4) {
            state.PauseTiming();
            kv::game::BuildLevel(game.Get());
            pushes = 0;
            state.ResumeTiming();
        }
        kv::game::StepForward(game.Get());
        game.Settle(0.02f);
        ++pushes;
    }
    if (game.ObjectAt(0, CORRIDOR - 2 - pushes) == 0)
        state.SkipWithError("the box did not move up the corridor");
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel("pushes per second");
}
BENCHMARK(BM_PushOnALevelOfNWalls)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
