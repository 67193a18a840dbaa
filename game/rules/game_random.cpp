#include "game/rules/game_random.h"

#include "platform/os/os.h"

namespace kv::game {

namespace {

// The linear congruential step of the C standard's example rand, whose
// upper bits give the 15-bit value.
uint32_t g_state = 1;

} // namespace

void SeedGameRandom(uint32_t seed)
{
    g_state = seed;
}

int32_t GameRandom()
{
    g_state = g_state * 1103515245u + 12345u;
    return int32_t((g_state / 65536u) % 32768u);
}

uint32_t RandomStart(uint32_t varying)
{
    return os::ManualClockSet() ? TEST_CLOCK_SEED : varying;
}

} // namespace kv::game
