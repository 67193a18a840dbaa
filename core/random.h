#pragma once
#include <cstdint>

#include "core/module_memory.h"
#include "kv/IRandom.h"
#include "kv/RefCounted.h"

namespace kv::core {

// MT19937 with the seeding of its 1998 publication: for a given seed it
// repeats the outputs of that year's reference generator.
class CRandom final : public CCounted<IRandom>, public CAllocated {
public:
    static constexpr uint32_t DEFAULT_SEED = 240973;
    static constexpr int32_t STATE_WORDS = 624;

    void* QueryInterface(uint32_t code) override;
    void Seed(uint32_t seed) override;
    uint32_t GetSeed() override;
    uint32_t Next() override;
    uint32_t NextBelow(uint32_t n) override;
    uint32_t NextInRange(uint32_t a, uint32_t b) override;

    // The state words as rebuilt from a seed, for checking against other generators.
    static void SeedState(uint32_t seed, uint32_t* state);

private:
    ~CRandom() override = default;
    void Regenerate();

    uint32_t m_seed = DEFAULT_SEED;
    uint32_t m_state[STATE_WORDS] = {};
    int32_t m_index = STATE_WORDS + 1; // rebuild from the seed at the first draw
};

} // namespace kv::core
