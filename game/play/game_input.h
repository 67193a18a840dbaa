#pragma once
// The game's input: shortcuts and the click sound in the menus; moves,
// camera presets, board turning and camera zoom in play. The game object
// is the input system's first handler and consumes only the events of its
// mouse drags and the wheel.

#include <cstdint>

struct SInputEvent;

namespace kv {
class CWidget;
}

namespace kv::game {

class CGame;

// The play handling of CGame::OnInputEvent; true consumes the event.
bool OnPlayInput(CGame& game, const SInputEvent& event);

// A control of the current screen that the game relies on. A screen that
// lacks it gives null, which every caller treats as a hidden control, and
// one log line naming it (once per game object).
CWidget* FindGameControl(CGame& game, const char* name);
// Set and not missing.
bool IsControlVisible(const CWidget* control);

} // namespace kv::game
