#pragma once
// TEMPORARY STAND-IN, until the game object (game/play/game.h) and the
// level scene (game/scene/level_scene.h) land: the program's calls into
// them go through here. It is removed when they land.

struct IInputHandler;

namespace kv::game {

class CGame;
struct CApplication;

CGame* CreateGame(CApplication& app);
void DestroyGame(CGame* game);
IInputHandler* GameInputHandler(CGame* game);
bool GameTick(CGame& game);
void RenderScene(CGame& game);

} // namespace kv::game
