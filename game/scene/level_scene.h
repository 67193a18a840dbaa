#pragma once
// The 3D part of every frame: the star field first, then the main menu's
// swinging keeper, the level-select screen's turning preview or the level
// being played. Also loads and releases the two figures the scenes draw.

struct SLight;

namespace kv::game {

class CGame;
struct SSceneState;

// By the game's mode and current screen: the scene's animation step, then
// its drawing. Called once per drawn frame after the camera's view and
// projection are set.
void RenderScene(CGame& game);

// The animation steps, by the application's frame time. Each makes the star
// field when there is none and, when it cannot be made, stops there as the
// scene's drawing does. The main menu: the keeper's swing (and the menu's
// light once). The level select: the level's shader and textures, the
// preview keeper's bob and idle timers and the board's turn. Play: the
// level's shader and textures and the move counter, when the count changed.
void StepMainMenuScene(CGame& game);
void StepLevelSelectScene(CGame& game);
void StepPlayScene(CGame& game);

// The current level's shader script ("shader" of the level), asked for once
// per level build: a script that does not load leaves the level without
// one (one log line) and the board is drawn without it.
void LoadLevelShader(CGame& game);
// The texture of every tile mesh and sliding box that has none yet, by its
// texture file; one that the services do not give is asked for again at the
// next step.
void LoadMeshTextures(CGame& game);

// The drawings: they change no value of the game, only the engine objects
// it points to (the star field moves its stars as it draws them). Nothing
// without a star field.
// The current level: board, keeper, goal boxes and sliding boxes. Of the
// board's pieces and the goal boxes only those in the camera's view are
// drawn (all of them without a camera). Nothing without a current
// collection.
void RenderLevel(const CGame& game);
void RenderMainMenuScene(const CGame& game);
void RenderLevelSelectScene(const CGame& game);
void RenderPlayScene(const CGame& game);

// The keeper figure ("Objects/Keeper.obj") and the goal-box model
// ("Objects/GoodBox.obj"), each loaded when its field is null. A figure
// that does not load leaves its field null (one log line) and is not drawn.
void LoadFigures(SSceneState& scene);
void LoadKeeperFigure(SSceneState& scene);
void LoadGoalBoxModel(SSceneState& scene);
// Releases both figures and sets their fields to null.
void ReleaseFigures(SSceneState& scene);
void ReleaseKeeperFigure(SSceneState& scene);
void ReleaseGoalBoxModel(SSceneState& scene);

// The main menu's point light, allocated through IMemory; the game object
// frees it with its menu-light list.
SLight* CreateMainMenuLight();

} // namespace kv::game
