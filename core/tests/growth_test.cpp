// The growth rule of the growable stores, near the ends of its range.

#include <gtest/gtest.h>

#include <cstdint>

#include "core/growth.h"

namespace kv {
namespace {

TEST(GrowthTest, CapacitiesDoubleTakeTheLeastGrowthAndStayAtTheTopOfTheRange)
{
    constexpr uint64_t TOP = UINT64_MAX;
    const struct {
        const char* why;
        uint64_t capacity, needed, leastGrowth, grown;
    } cases[] = {
        {"empty store, least growth", 0, 1, 25, 26},
        {"doubled", 100, 101, 25, 200},
        {"the need past twice the capacity", 100, 300, 25, 325},
        {"half the range doubles to its top", TOP / 2, TOP / 2 + 1, 0, TOP - 1},
        {"past half the range the doubling stays at the top", TOP / 2 + 1, TOP / 2 + 2, 0, TOP},
        {"the top itself", TOP, TOP, 0, TOP},
        {"a need at the top plus the least growth", 8, TOP, 25, TOP},
        {"a need just under the top with a growth that would wrap it", 8, TOP - 10, 25, TOP},
        {"a need that reaches the top exactly", 8, TOP - 25, 25, TOP},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GrownCapacity(c.capacity, c.needed, c.leastGrowth), c.grown) << c.why;
    EXPECT_EQ(GrownFromFull(30, 30), 60u);
    EXPECT_EQ(GrownFromFull(10, 30), 40u);
    EXPECT_EQ(GrownFromFull(TOP - 1, 30), TOP);
}

} // namespace
} // namespace kv
