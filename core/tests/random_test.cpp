#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "core/random.h"
#include "kv/Types.h"

using kv::core::CRandom;

namespace {

// A standard generator whose state is the one the 1998 seeding builds.
std::mt19937 ReferenceGenerator(uint32_t seed)
{
    uint32_t state[CRandom::STATE_WORDS];
    CRandom::SeedState(seed, state);
    std::stringstream text;
    for (uint32_t word : state)
        text << word << ' ';
    text << CRandom::STATE_WORDS;
    std::mt19937 reference;
    text >> reference;
    return reference;
}

struct RandomTest : ::testing::Test {
    IRandom* random = new CRandom();
    ~RandomTest() override { random->Release(); }
};

} // namespace

TEST_F(RandomTest, MatchesTheStandardTwisterOverSeveralBlocks)
{
    for (uint32_t seed : {CRandom::DEFAULT_SEED, 1u, 4357u, 0xFFFFFFFFu}) {
        random->Seed(seed);
        std::mt19937 reference = ReferenceGenerator(seed);
        for (int i = 0; i < 3 * CRandom::STATE_WORDS + 5; ++i)
            ASSERT_EQ(random->Next(), reference()) << "seed " << seed << " draw " << i;
    }
}

TEST_F(RandomTest, NewGeneratorUsesTheDefaultSeed)
{
    IRandom* seeded = new CRandom();
    seeded->Seed(CRandom::DEFAULT_SEED);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(random->Next(), seeded->Next());
    seeded->Release();
    EXPECT_EQ(random->GetSeed(), CRandom::DEFAULT_SEED);
}

TEST_F(RandomTest, SeedIsKeptAndTakesEffectAtTheNextDraw)
{
    random->Next();
    random->Seed(7);
    EXPECT_EQ(random->GetSeed(), 7u);
    const uint32_t first = random->Next();
    EXPECT_EQ(random->GetSeed(), 7u);
    random->Seed(7);
    EXPECT_EQ(random->Next(), first);
}

TEST_F(RandomTest, RangesStayInsideAndEmptyRangesGiveTheirStart)
{
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(random->NextBelow(1), 0u);
        const uint32_t inRange = random->NextInRange(10, 13);
        EXPECT_GE(inRange, 10u);
        EXPECT_LT(inRange, 13u);
    }
    EXPECT_EQ(random->NextBelow(0), 0u);
    EXPECT_EQ(random->NextInRange(5, 5), 5u);
}

TEST_F(RandomTest, OnlyItsOwnCodeIsAnswered)
{
    EXPECT_EQ(random->QueryInterface(0), nullptr);
    EXPECT_EQ(random->QueryInterface(kv::FourCC("IRND")), random);
    EXPECT_EQ(random->AddRef(), 2);
    EXPECT_EQ(random->Release(), 1);
}
