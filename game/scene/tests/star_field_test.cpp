// The star field over frame times against stars computed here from the
// same 15-bit draws: spawning up to the limit, flight and acceleration,
// brightness by distance, recycling past the viewer, and what is drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/testing/recording_drawcore.h"
#include "engine/tests/fake_shader.h"
#include "game/state/application.h"
#include "game/rules/game_random.h"
#include "game/scene/star_field.h"
#include "game/play/testing/game_fixture.h"

using namespace kv::game;

namespace {

// The C runtime's 15-bit generator, written out here.
struct SReferenceRandom {
    // Unsigned, so the multiplication in Next wraps modulo 2^32 by definition instead of
    // overflowing.
    uint32_t state;
    int32_t Next()
    {
        // From state 1 this gives 1103527590; its upper half is 16838, which is the first value
        // the generator test expects.
        state = state * 1103515245u + 12345u;
        return int32_t((state >> 16) & 0x7FFF);
    }
};

// Stars are compared with the real field by index, so this model must keep the same draw order,
// the same order of arithmetic and the same way of filling gaps.
struct SReferenceField {
    SReferenceRandom random;
    uint32_t limit;
    std::vector<SStar> stars;

    void Frame(float dt)
    {
        // Refilling comes before the movement, so a star created in this frame already flies for
        // the full dt.
        while (stars.size() < limit) {
            SStar star;
            // The draws go y, x, speed; swapping two of them would give every star other values. A
            // draw modulo 1000 is 0 to 999, so a coordinate lies between -499 and 500.
            star.y = float(500 - random.Next() % 1000);
            star.x = float(500 - random.Next() % 1000);
            star.speed = float(random.Next() % 1000);
            star.z = 500.0f;
            stars.push_back(star);
        }
        // The index stays put after a removal, because the star moved into the gap has not been
        // advanced in this frame yet.
        for (size_t i = 0; i < stars.size();) {
            // The position uses the speed from before this frame's acceleration: at speed 400 a
            // two-second step goes from 500 to -300, and the speed becomes 402 afterwards.
            stars[i].z -= stars[i].speed * dt;
            stars[i].speed += dt;
            // Strictly less, so a star at exactly -300 is kept.
            if (stars[i].z < -300.0f) {
                stars[i] = stars.back();
                stars.pop_back();
            } else {
                ++i;
            }
        }
    }
    // Grey level by distance: z = 500 gives 0, z = 100 gives c = 0.5 and level 128, z = -300 gives
    // 255. Adding 0.5 rounds to the nearest level, and alpha stays at 0xFF.
    static uint32_t Colour(float z)
    {
        const float c = 1.0f - (z + 300.0f) * 0.00125f;
        const uint32_t level = uint32_t(c * 255.0f + 0.5f);
        return 0xFF000000u | level << 16 | level << 8 | level;
    }
};

// Gives the application's view a recognisable translation, so that a test can tell whether the
// field put it back after drawing.
class StarFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application().view.SetIdentity();
        Application().view.SetTranslation({1, 2, 3});
    }
    // The view belongs to the application and outlives the fixture, so it is reset for the tests
    // that follow.
    void TearDown() override { Application().view.SetIdentity(); }

    kv::testing::CRecordingDrawcore kernel;
    kv::testing::CFakeShader shader{2};
};

TEST(GameRandom, FifteenBitValuesOfTheCRuntimeSequence)
{
    SeedGameRandom(1);
    const int32_t first[] = {16838, 5758, 10113, 17515, 31051};
    for (int32_t value : first)
        EXPECT_EQ(GameRandom(), value);
    // Keeps the largest draw, so that a generator with a narrower range fails although all its
    // values pass the bounds.
    int32_t highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const int32_t value = GameRandom();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, GAME_RAND_MAX);
        highest = std::max(highest, value);
    }
    EXPECT_GT(highest, 32700);
    // The same seed starts the same sequence again.
    SeedGameRandom(1);
    EXPECT_EQ(GameRandom(), 16838);
}

TEST_F(StarFieldTest, StarsOverFrameTimesMatchTheirComputedFlight)
{
    struct SCase {
        const char* name;
        uint32_t seed;
        std::vector<float> frameTimes;
    };
    const SCase cases[] = {
        {"a first frame at rest", 7, {0.0f}},
        {"one half second", 11, {0.5f}},
        {"uneven frames", 13, {0.4f, 0.7f, 0.0f, 1.0f, 0.1f}},
        {"long frames recycle the fast stars", 17, {1.0f, 1.0f, 1.0f, 1.5f}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* field = new CStarField(&kernel, &shader, CStarField::GAME_STAR_LIMIT);
        SeedGameRandom(c.seed);
        // Seeded like the game's generator, so both sides draw the same numbers independently.
        SReferenceField reference{{c.seed}, CStarField::GAME_STAR_LIMIT, {}};
        size_t recycled = 0;
        for (float dt : c.frameTimes) {
            kernel.ClearLog();
            field->Render(dt);
            // Frame refills to the limit before removing, so removals are counted from the full
            // field and not from the count the last frame left.
            const size_t before = reference.stars.size() < reference.limit ? reference.limit : reference.stars.size();
            reference.Frame(dt);
            recycled += before - reference.stars.size();

            ASSERT_EQ(field->GetStarCount(), reference.stars.size());
            std::vector<SStarVertex> expected;
            for (uint32_t i = 0; i < field->GetStarCount(); ++i) {
                const SStar& star = field->GetStar(i);
                const SStar& want = reference.stars[i];
                // Compared without a tolerance: both sides must do the same float operations in
                // the same order.
                ASSERT_EQ(star.x, want.x) << i;
                ASSERT_EQ(star.y, want.y) << i;
                ASSERT_EQ(star.z, want.z) << i;
                ASSERT_EQ(star.speed, want.speed) << i;
                EXPECT_GE(star.x, -499.0f);
                EXPECT_LE(star.x, 500.0f);
                EXPECT_GE(star.y, -499.0f);
                EXPECT_LE(star.y, 500.0f);
                expected.push_back({want.x, want.y, want.z, SReferenceField::Colour(want.z)});
                EXPECT_EQ(field->GetStarVertex(i).color, expected.back().color) << i;
            }

            // Its own view first, one point list per pass, the camera's view back.
            const auto views = kernel.Find("SetTransform");
            ASSERT_EQ(views.size(), 2u);
            EXPECT_EQ(views[0]->matrix.GetTranslation().y, -10.0f);
            EXPECT_EQ(views[0]->matrix.GetTranslation().z, 500.0f);
            EXPECT_EQ(views[1]->matrix.GetTranslation().z, 3.0f);
            const auto draws = kernel.Find("Draw");
            ASSERT_EQ(draws.size(), 2u);
            // The last value expected of each draw is n - 1, the highest vertex index, so the
            // field must not be empty here.
            const uint32_t n = field->GetStarCount();
            // Both passes start at the place the kernel's dynamic buffer gave.
            for (const auto* draw : draws)
                EXPECT_EQ(draw->values, (std::vector<uint64_t>{PRIMITIVE_POINT_LIST, 0, draws[0]->values[2], n, 0, n - 1}));
            const auto bound = kernel.Find("SetDynamicVertices");
            ASSERT_EQ(bound.size(), 1u);
            const std::vector<SStarVertex> sent = bound[0]->DataAs<SStarVertex>(0);
            ASSERT_EQ(sent.size(), expected.size());
            for (size_t i = 0; i < sent.size(); ++i) {
                ASSERT_EQ(sent[i].z, expected[i].z);
                ASSERT_EQ(sent[i].color, expected[i].color);
            }
        }
        // The case's name switches this check on, so renaming the case drops it. A star of speed
        // 900 is gone after the first one-second frame, at 500 - 900 = -400.
        if (std::string(c.name).find("recycle") != std::string::npos) {
            EXPECT_GT(recycled, 0u);
        }
        // At rest nothing has moved: black stars at the far end.
        if (c.frameTimes == std::vector<float>{0.0f}) {
            EXPECT_EQ(field->GetStar(0).z, 500.0f);
            EXPECT_EQ(field->GetStarVertex(0).color, 0xFF000000u);
        }
        field->Release();
    }
}

TEST_F(StarFieldTest, StarExactlyAtTheNearLimitStaysFullWhite)
{
    // A seed whose first stars hold one of speed 400: two seconds bring it
    // to z = -300 exactly.
    uint32_t seed = 1;
    size_t index = 0;
    for (bool found = false; !found; ++seed) {
        SReferenceRandom random{seed};
        // The index starts again for each seed and ends up as the star's place in spawning order.
        for (index = 0; index < CStarField::GAME_STAR_LIMIT && !found; ++index) {
            // Skips the y and x draws; the third draw of each star is its speed.
            random.Next();
            random.Next();
            found = random.Next() % 1000 == 400;
        }
    }
    // Both loops step once more after the match, so seed and index are each one too far.
    --seed;
    --index;
    auto* field = new CStarField(&kernel, &shader, CStarField::GAME_STAR_LIMIT);
    SeedGameRandom(seed);
    // A zero frame fills the field without moving or accelerating anything, so the speed is still
    // exactly 400 and the index still fits.
    field->Render(0.0f);
    // Find the star again after the frame at rest (nothing was removed).
    ASSERT_EQ(field->GetStar(uint32_t(index)).speed, 400.0f);
    const float x = field->GetStar(uint32_t(index)).x, y = field->GetStar(uint32_t(index)).y;
    // Faster stars are removed in this frame and others take their places, so the star is searched
    // for by its x and y instead of its index.
    field->Render(2.0f);
    bool seen = false;
    for (uint32_t i = 0; i < field->GetStarCount(); ++i) {
        const SStar& star = field->GetStar(i);
        if (star.x == x && star.y == y && star.z == -300.0f) {
            seen = true;
            EXPECT_EQ(field->GetStarVertex(i).color, 0xFFFFFFFFu);
        }
    }
    EXPECT_TRUE(seen);
    field->Release();
}

TEST_F(StarFieldTest, FieldHoldsItsKernelAndShaderUntilReleased)
{
    // Taken before the field exists, so the last check finds anything the field leaves allocated.
    const int liveBlocks = kv::game::test::LiveBlocks();
    const int32_t kernelReferences = kernel.GetReferenceCount();
    auto* field = new CStarField(&kernel, &shader, 3);
    EXPECT_EQ(kernel.GetReferenceCount(), kernelReferences + 1);
    EXPECT_EQ(shader.references, 2);
    // Three floats and a 32-bit colour, four bytes each.
    EXPECT_EQ(field->GetStride(), 16u);
    // Short enough to lose no star: the highest speed, 999, covers 99.9 of the 800 units to the
    // near limit.
    field->Render(0.1f);
    EXPECT_EQ(field->GetStarCount(), 3u);
    EXPECT_EQ(field->Release(), 0);
    EXPECT_EQ(kernel.GetReferenceCount(), kernelReferences);
    EXPECT_EQ(shader.references, 1);
    EXPECT_EQ(kv::game::test::LiveBlocks(), liveBlocks);
}

} // namespace
