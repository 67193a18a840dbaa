#pragma once
// The play camera's modes, which the view state holds. Keys F1 on select
// them in this order. A new mode is an enumerator before CAMERA_MODE_COUNT
// and its case in the play camera's placing (game/play/play.cpp).

#include <cstdint>
#include <string>

namespace kv::game {

enum CameraMode : int32_t {
    CAMERA_FREE,           // stays where the preset, wheel or zoom put it
    CAMERA_LOOK_AT_KEEPER, // stays and turns to the keeper
    CAMERA_RIDE,           // behind and above the keeper
    CAMERA_HEAD,           // at the keeper's head, looking its way
    CAMERA_FOLLOW,         // over the keeper's cell, the board unturned
    CAMERA_MODE_COUNT,
    // The value when play starts: it behaves like the free camera and lets
    // the next preset, the free one too, take effect.
    CAMERA_START = CAMERA_MODE_COUNT,
};

// The keys that select the modes, as the play text and the Home page name
// them: "F1 to F5".
inline std::string CameraKeysText()
{
    if (CAMERA_MODE_COUNT == 1)
        return "F1";
    return "F1 to F" + std::to_string(int32_t(CAMERA_MODE_COUNT));
}

} // namespace kv::game
