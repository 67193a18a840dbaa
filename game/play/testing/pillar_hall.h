#pragma once
// The large boards of the board-drawing tests and benchmarks.

#include <cstddef>
#include <cstdint>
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

// The source of a collection of one level, title, on those rows (top row
// first) with the goal count given, in the shipped board textures and
// shader, lit by a point light over lightAt ("x y" in cells).
inline std::string PillarHallSource(const std::vector<std::string>& rows, uint32_t goals, const std::string& title,
                                    const char* lightAt)
{
    std::string text = "title " + title + "\ntext " + title + "\ndifficulty 0\n" +
                       "box $ Bitmaps/Board/Box.png side 0 0 1 1 top 0 0 1 1\n"
                       "wall # Bitmaps/Board/WallSand.png side 0 0 1 1 top 0 0 1 1\n"
                       "floor space Bitmaps/Board/Floor.png uv 0 1 0 1\n"
                       "floor . Bitmaps/Board/Goal.png uv 0 1 0 1 goal\n"
                       "outside _\nlevel " +
                       title + "\ngoals " + std::to_string(goals) + "\nshader Shader/Board.sha\nlight point pos " + lightAt +
                       " -120 diffuse 1 0.95 0.9 ambient 0.45 0.42 0.35 range 1000 att 1 0 0\nmap\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text + "end\n";
}

} // namespace kv::game::test
