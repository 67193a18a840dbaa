#pragma once
// The game's pseudo-random numbers: one process-wide generator with the
// range of the C runtime's rand on Windows (0 to 32767). glibc's rand gives
// 31 bits, which would change every "draw mod 1000" of the star field and
// the idle trick's choice; this one keeps the 15-bit values they rely on.

#include <cstdint>

namespace kv::game {

constexpr int32_t GAME_RAND_MAX = 32767;

// Restarts the sequence, as srand does.
void SeedGameRandom(uint32_t seed);
// The next value, 0 to GAME_RAND_MAX.
int32_t GameRandom();

// The seed every random start of the game takes: on the fixed-step test
// clock (os::SetManualClock) TEST_CLOCK_SEED, so that one input record
// draws the same frames on every run; else the varying value given.
constexpr uint32_t TEST_CLOCK_SEED = 20261219;
uint32_t RandomStart(uint32_t varying);

} // namespace kv::game
