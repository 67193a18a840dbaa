#pragma once
// The 3D part of every frame: the star field first, then the main menu's
// swinging keeper, the level-select screen's turning preview or the level
// being played. Also loads and releases the two figures the scenes draw.

struct SLight;

namespace kv::game {

class CGame;

// By the game's mode and current screen; called once per drawn frame after
// the camera's view and projection are set.
void RenderScene(CGame& game);
// The current level: board, keeper, goal boxes and sliding boxes. Nothing
// without a current collection.
void RenderLevel(CGame& game);
void RenderMainMenuScene(CGame& game);
void RenderLevelSelectScene(CGame& game);
void RenderPlayScene(CGame& game);

// The keeper figure ("Objects/Keeper.obj") and the goal-box model
// ("Objects/GoodBox.obj"), each loaded when its field is null. A figure
// that does not load leaves its field null (one log line) and is not drawn.
void LoadFigures(CGame& game);
void LoadKeeperFigure(CGame& game);
void LoadGoalBoxModel(CGame& game);
// Releases both figures and sets their fields to null.
void ReleaseFigures(CGame& game);
void ReleaseKeeperFigure(CGame& game);
void ReleaseGoalBoxModel(CGame& game);

// The main menu's swing time: one value for the whole process, 0 at start.
float GetMenuSwingTime();
void SetMenuSwingTime(float seconds);

// The main menu's point light, allocated through IMemory; the game object
// frees it with its menu-light list.
SLight* CreateMainMenuLight();

} // namespace kv::game
