#pragma once
// The start of the level tool tests' sources: a title, a second text, a
// difficulty, the four standard types and the outside character, 8 lines,
// so that the first level starts on line 9.

namespace kv::levels::test {

inline constexpr const char* SOURCE_HEADER =
    "title T\ntext S\ndifficulty 0\n"
    "box $ box.png side 0 1 0 1 top 0 1 0 1\n"
    "wall # wall.png side 0 1 0 1 top 0 1 0 1\n"
    "floor space floor.png uv 0 1 0 1\n"
    "floor . goal.png uv 0 1 0 1 goal\n"
    "outside _\n";

} // namespace kv::levels::test
