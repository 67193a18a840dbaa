#pragma once
// The folder of the screen files of one screen width, under the data
// folder: the game loads its screens from it, the screens tool writes them
// into it and the replay tool lays them out from it.

#include <cstdint>
#include <string>

namespace kv::game {

// "Gui/<width>/", with its closing slash.
inline std::string ScreenFolder(int32_t width)
{
    return "Gui/" + std::to_string(width) + "/";
}

} // namespace kv::game
