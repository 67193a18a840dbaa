#include "core/random.h"

#include "kv/Types.h"

namespace kv::core {
namespace {

constexpr int32_t N = CRandom::STATE_WORDS;
constexpr int32_t M = 397;
constexpr uint32_t MATRIX_A = 0x9908b0df;
constexpr uint32_t UPPER_MASK = 0x80000000;
constexpr uint32_t LOWER_MASK = 0x7fffffff;
constexpr uint32_t TEMPERING_MASK_B = 0x9d2c5680;
constexpr uint32_t TEMPERING_MASK_C = 0xefc60000;

uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t far)
{
    const uint32_t y = (upper & UPPER_MASK) | (lower & LOWER_MASK);
    return far ^ (y >> 1) ^ ((y & 1) ? MATRIX_A : 0);
}

} // namespace

void* CRandom::QueryInterface(uint32_t code)
{
    return code == FourCC("IRND") ? this : nullptr;
}

void CRandom::Seed(uint32_t seed)
{
    m_seed = seed;
    m_index = N + 1;
}

uint32_t CRandom::GetSeed()
{
    return m_seed;
}

void CRandom::SeedState(uint32_t seed, uint32_t* state)
{
    state[0] = seed;
    for (int32_t i = 1; i < N; ++i)
        state[i] = 69069 * state[i - 1];
}

void CRandom::Regenerate()
{
    int32_t k = 0;
    for (; k < N - M; ++k)
        m_state[k] = Twist(m_state[k], m_state[k + 1], m_state[k + M]);
    for (; k < N - 1; ++k)
        m_state[k] = Twist(m_state[k], m_state[k + 1], m_state[k + (M - N)]);
    m_state[N - 1] = Twist(m_state[N - 1], m_state[0], m_state[M - 1]);
    m_index = 0;
}

uint32_t CRandom::Next()
{
    if (m_index >= N) {
        if (m_index == N + 1)
            SeedState(m_seed, m_state);
        Regenerate();
    }
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & TEMPERING_MASK_B;
    y ^= (y << 15) & TEMPERING_MASK_C;
    y ^= y >> 18;
    return y;
}

uint32_t CRandom::NextBelow(uint32_t n)
{
    // An empty range has nothing to pick from: its start, rather than a
    // division by zero.
    if (n == 0)
        return 0;
    return Next() % n;
}

uint32_t CRandom::NextInRange(uint32_t a, uint32_t b)
{
    const uint32_t span = b - a;
    if (span == 0)
        return a;
    return a + Next() % span;
}

} // namespace kv::core
