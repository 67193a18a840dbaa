// TEMPORARY STAND-IN, until the game object and the level scene land: a
// game object that takes no input, never ends and draws nothing.
#include "game/app/game_calls.h"

#include "core/module_memory.h"
#include "game/app/application.h"
#include "kv/IInputHandler.h"

namespace kv::game {

class CGame : public IInputHandler, public CAllocated {
public:
    int32_t OnInputEvent(const SInputEvent*) override { return 0; }
};

CGame* CreateGame(CApplication&)
{
    return new CGame();
}

void DestroyGame(CGame* game)
{
    delete game;
}

IInputHandler* GameInputHandler(CGame* game)
{
    return game;
}

bool GameTick(CGame&)
{
    return true;
}

void RenderScene(CGame&) {}

} // namespace kv::game
