#pragma once
// The large boards of the board-drawing tests and benchmarks.

#include <cstddef>
#include <string>
#include <vector>

namespace kv::game::test {

// A walled hall of width x height cells, its rows top row first: a pillar
// every sixth cell each way and a box on its goal between them. The
// callers place the keeper.
inline std::vector<std::string> PillarHallRows(size_t width, size_t height)
{
    std::vector<std::string> rows(height, std::string(width, ' '));
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            char& cell = rows[y][x];
            if (x == 0 || y == 0 || x + 1 == width || y + 1 == height || (x % 6 == 3 && y % 6 == 3))
                cell = '#';
            else if (x % 6 == 0 && y % 6 == 0)
                cell = '*';
        }
    }
    return rows;
}

} // namespace kv::game::test
