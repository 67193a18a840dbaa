// The board geometry of a level built anew, as every level build, push and
// slide end does: the cost per cell stays the same from 10 x 10 to 200 x 200.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/state/game.h"
#include "game/play/testing/game_fixture.h"

namespace {

// An n x n room: walls round it and on every fourth cell, boxes on every
// seventh, goals on every eleventh, the keeper in a corner.
std::vector<std::string> Room(int n)
{
    std::vector<std::string> rows(size_t(n), std::string(size_t(n), ' '));
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            char& cell = rows[size_t(y)][size_t(x)];
            const int i = y * n + x;
            if (x == 0 || y == 0 || x == n - 1 || y == n - 1 || (x % 4 == 2 && y % 4 == 2))
                cell = '#';
            else if (i % 7 == 0)
                cell = '$';
            else if (i % 11 == 0)
                cell = '.';
        }
    }
    rows[1][1] = '@';
    return rows;
}

void BM_RebuildBoardGeometry(benchmark::State& state)
{
    const int n = int(state.range(0));
    kv::game::test::CBoardGame game(Room(n), 1, true);
    for (auto _ : state)
        game->geometry->Rebuild(game.Get(), kv::game::CHANGE_ALL);
    state.SetItemsProcessed(int64_t(state.iterations()) * n * n);
    state.SetLabel("cells per second");
}
BENCHMARK(BM_RebuildBoardGeometry)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
