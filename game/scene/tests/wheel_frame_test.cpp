// Frames of play drawn headless through the staged render module, in the
// main loop's order (draw, input, play update), once with the mouse wheel
// turned and once without: in the cameras that are placed every frame (F3,
// F4) every frame is as without the wheel; in the others (F1, F2, F5) the
// wheel zooms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/app/testing/scene_engine.h"
#include "game/play/play.h"
#include "game/state/application.h"
#include "game/state/camera_mode.h"
#include "kv/InputEvent.h"

using namespace kv::game;
using kv::game::test::CSceneEngine;

namespace {

constexpr float FRAME_TIME = 1.0f / 60.0f;
constexpr int FRAMES = 6;
// Frames after whose input the wheel turns, and by how much.
constexpr int WHEEL_FROM = 1, WHEEL_TO = 4;
constexpr int32_t WHEEL_AMOUNT = 3 * 120;

// The largest difference of one channel between two frames.
int LargestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            largest = std::max(largest, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
    return largest;
}

class WheelFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_engine = new CSceneEngine; }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_engine->IsRunning()); }

    // The first easy level in the camera mode given, played for a number
    // of frames with the wheel turned in some of them or in none.
    std::vector<std::vector<uint32_t>> Play(int32_t cameraMode, bool wheel)
    {
        CGame* game = s_engine->NewGame(ScreenId::InGame);
        std::vector<std::vector<uint32_t>> frames;
        EXPECT_TRUE(s_engine->PlayLevel(*game, "1-easy.col", 0));
        game->mode = GameMode::Play;
        SetCameraPreset(game->view, cameraMode);
        UpdatePlay(*game, FRAME_TIME);
        for (int frame = 0; frame < FRAMES; ++frame) {
            frames.push_back(s_engine->Frame(*game, FRAME_TIME));
            if (wheel && frame >= WHEEL_FROM && frame < WHEEL_TO) {
                SInputEvent turn{};
                turn.type = EVENT_AXIS_Z_INC;
                turn.value = WHEEL_AMOUNT;
                EXPECT_EQ(game->OnInputEvent(&turn), 1) << "the wheel is the game's in every camera";
            }
            UpdatePlay(*game, FRAME_TIME);
        }
        s_engine->DeleteGame(game);
        return frames;
    }

    static CSceneEngine* s_engine;
};

CSceneEngine* WheelFrameTest::s_engine = nullptr;

TEST_F(WheelFrameTest, TheWheelZoomsOnlyTheCamerasThatAreNotPlacedEveryFrame)
{
    const struct {
        const char* key;
        int32_t cameraMode;
        bool zooms;
    } cases[] = {
        {"F1", CAMERA_FREE, true},
        {"F2", CAMERA_LOOK_AT_KEEPER, true},
        {"F3", CAMERA_RIDE, false},
        {"F4", CAMERA_HEAD, false},
        {"F5", CAMERA_FOLLOW, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::vector<std::vector<uint32_t>> still = Play(c.cameraMode, false);
        const std::vector<std::vector<uint32_t>> wheeled = Play(c.cameraMode, true);
        ASSERT_EQ(still.size(), size_t(FRAMES));
        ASSERT_EQ(wheeled.size(), size_t(FRAMES));
        int largest = 0;
        for (int frame = 0; frame < FRAMES; ++frame) {
            ASSERT_EQ(still[frame].size(), size_t(test::FRAME_WIDTH) * test::FRAME_HEIGHT);
            const int difference = LargestDifference(still[frame], wheeled[frame]);
            if (frame <= WHEEL_FROM) {
                EXPECT_LE(difference, 2) << "frame " << frame << ", before the wheel turned";
            }
            largest = std::max(largest, difference);
        }
        if (c.zooms)
            EXPECT_GT(largest, 64) << "the wheel did not zoom";
        else
            EXPECT_LE(largest, 2) << "the wheel changed what the camera shows";
    }
}

} // namespace
