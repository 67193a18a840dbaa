#pragma once
// The engine as the game starts it, on a copy of the staged game folder with
// the files the build ships of it (kv::test::CopyStagedGame): the staged
// core library, its file system with the game's root folders, the render
// module at 800 x 600 on the headless OpenGL device, the engine services and
// the camera. Frames are drawn through RenderScene and read back from the
// device's capture of every presented frame.

#include <cstdint>
#include <string>
#include <vector>

#include "core/testing/scratch_folder.h"
#include "game/state/game.h"

namespace kv::game::test {

constexpr uint32_t FRAME_WIDTH = 800;
constexpr uint32_t FRAME_HEIGHT = 600;

class CSceneEngine {
public:
    CSceneEngine();
    ~CSceneEngine();
    CSceneEngine(const CSceneEngine&) = delete;
    CSceneEngine& operator=(const CSceneEngine&) = delete;

    bool IsRunning() const { return m_running; }
    // A game object over the engine with its figures loaded, in the menus
    // on the given screen, with its star field made and the game's random
    // numbers seeded, so that every frame is the same on every run.
    CGame* NewGame(ScreenId screen);
    // Loads the collection of the given file ("1-easy.col") into the game,
    // builds the level and resets the camera as play does.
    bool PlayLevel(CGame& game, const char* collectionFile, uint32_t levelIndex);
    // Releases what the scene made and deletes the game.
    void DeleteGame(CGame* game);

    // One frame: clear to black, the camera's view and projection, the
    // scene, present; the presented pixels (0xAARRGGBB, top row first).
    std::vector<uint32_t> Frame(CGame& game, float frameTime);
    // The same with a caller's drawing between the camera and the present.
    template <class Draw>
    std::vector<uint32_t> FrameOf(Draw draw)
    {
        if (!BeginFrame())
            return {};
        draw();
        return EndFrame();
    }

private:
    bool BeginFrame();
    std::vector<uint32_t> EndFrame();

    bool m_running = false;
    std::string m_previousFolder;
    kv::test::CScratchFolder m_home{"kv_scene_game"};
    kv::test::CScratchFolder m_captures{"kv_scene_frames"};
    uint32_t m_presented = 0;
};

// Pixels brighter than black in any channel by more than the threshold.
size_t LitPixels(const std::vector<uint32_t>& pixels, int threshold = 8);

} // namespace kv::game::test
