#pragma once
// The level tool's readable source of a collection, its conversion into the
// game's records and the keeper-relative commands of a solution.
//
// Source lines (a '#' that starts a line outside a map is a comment):
//   title <text>                 collection title
//   text <text>                  second text
//   difficulty <0|1|2>
//   box <c> <texture> side <4 floats> top <4 floats>
//   wall <c> <texture> side <4 floats> top <4 floats>
//   floor <c> <texture> uv <4 floats> [goal]
//   outside <c>                  tile character of cells outside the walls
//   open                         levels may reach the board's edge
//   level <name>                 starts a level; then per level:
//   goals <n>
//   shader <file>
//   light <type> pos x y z dir x y z diffuse r g b specular r g b
//         ambient r g b range r att a0 a1 a2   (any subset, in any order)
//   map                          followed by rows in the standard notation,
//   end                          closed by "end"; the level shows on screen
//                                as the rows draw it, top row at the top
//   solution <lurdLURD...>       may repeat; the moves are joined; u is up
//                                the text
// A character <c> is one character or the word "space".

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::game {
struct Collection;
}

namespace kv::game::levels {

// Tile and object characters that the standard notation maps to.
inline constexpr uint8_t WALL_TILE = '#';
inline constexpr uint8_t FLOOR_TILE = ' ';
inline constexpr uint8_t GOAL_TILE = '.';
inline constexpr uint8_t BOX_OBJECT = '$';
inline constexpr uint8_t KEEPER_OBJECT = '@';

// The largest map a source may hold, in cells across and down.
inline constexpr size_t MAX_MAP_SIDE = 1024;

struct LevelSource {
    std::string name;
    int line = 0;               // line of its "level" keyword
    int goalsLine = 0;          // line of its "goals" keyword; 0 without one
    std::string solution;       // lurd / LURD, the texts of its "solution" lines joined
    // Each "solution" line: its line and where its text starts in solution.
    struct SSolutionLine {
        int line;
        size_t start;
    };
    std::vector<SSolutionLine> solutionLines;
    std::vector<std::string> rows;
};

struct CollectionSource {
    Collection* collection = nullptr; // owned by the caller (FreeCollection)
    int titleLine = 0;                // line of the "title" keyword; 0 without one
    std::vector<LevelSource> levels;
};

// Parses a source; on failure returns false with a message naming the line
// (and the level, when inside one) and leaves nothing allocated. A UTF-8
// byte-order mark at its start, which editors write, is no part of its
// first line.
bool ParseSource(const std::string& text, CollectionSource* out, std::string* error);

// The collection as source text, readable by ParseSource; a collection
// holds no solutions, which its first line, a comment, says.
std::string PrintCollection(const Collection& collection);

enum Command { STEP_FORWARD, STEP_BACK, TURN_LEFT, TURN_RIGHT };

struct SolutionStep {
    Command command;
    bool push; // the step must push a box
    size_t at; // the solution's character it plays, from 0
};

// Keeper-relative commands of a solution, starting at facing 0 (down the
// text, as the keeper starts on the board the text builds). Returns false
// for a character outside "lurdLURD", with its place in *errorAt when given.
bool SolutionToCommands(const std::string& solution, std::vector<SolutionStep>* steps, std::string* error,
                        size_t* errorAt = nullptr);

} // namespace kv::game::levels
