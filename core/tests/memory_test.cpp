#include <gtest/gtest.h>

#include <cstring>

#include "core/memory.h"
#include "kv/Types.h"

using kv::core::CMemory;
using kv::core::SMemoryBlockHeader;

namespace {

uint32_t ReadWord(const void* at)
{
    uint32_t value;
    memcpy(&value, at, sizeof(value));
    return value;
}

class MemoryTest : public ::testing::Test {
protected:
    CMemory& memory = kv::core::StaticMemory();
};

} // namespace

TEST_F(MemoryTest, BlockSizesRoundHeaderDataAndGuardToEightBytes)
{
    struct Case {
        uint32_t asked;
        uint32_t requested;
        uint32_t total;
    };
    // 32-byte header + requested + 4-byte guard, rounded up to 8.
    const Case cases[] = {{0, 1, 40}, {1, 1, 40}, {4, 4, 40}, {5, 5, 48}, {12, 12, 48}, {13, 13, 56}, {100, 100, 136}};
    for (const Case& c : cases) {
        void* data = memory.Alloc(c.asked);
        ASSERT_NE(data, nullptr);
        const SMemoryBlockHeader* header = CMemory::HeaderOf(data);
        EXPECT_EQ(header->requestedSize, c.requested) << c.asked;
        EXPECT_EQ(header->totalSize, c.total) << c.asked;
        EXPECT_EQ(header->marker, kv::core::BLOCK_MAGIC);
        EXPECT_EQ(ReadWord(static_cast<uint8_t*>(data) + c.requested), kv::core::GUARD_WORD) << c.asked;
        memory.Free(data);
    }
}

TEST_F(MemoryTest, DataIsSixteenByteAlignedAndFilled)
{
    void* data = memory.Alloc(64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(bytes[i], kv::core::FILL_BYTE) << i;
    memory.Free(data);
}

TEST_F(MemoryTest, CountsFollowAllocationsAndPeakStays)
{
    const uint32_t allocations = memory.GetAllocationCount();
    const int32_t live = memory.GetLiveBlocks();
    const uint64_t bytes = memory.GetLiveBytes();

    void* a = memory.Alloc(16);
    void* b = memory.Alloc(16);
    void* c = memory.Alloc(16);
    const uint64_t peak = memory.GetPeakBytes();
    EXPECT_EQ(memory.GetLiveBytes(), bytes + 3 * 56);
    EXPECT_EQ(memory.GetUsedMemory(), uint32_t(bytes + 3 * 56));

    memory.Free(b);
    EXPECT_EQ(memory.GetLiveBlocks(), live + 2);
    EXPECT_EQ(memory.GetAllocationCount(), allocations + 3);
    EXPECT_EQ(memory.GetPeakBytes(), peak);
    // A and C stay linked: C is newest and points at A.
    EXPECT_EQ(memory.GetNewestBlock(), CMemory::HeaderOf(c));
    EXPECT_EQ(CMemory::HeaderOf(c)->next, CMemory::HeaderOf(a));
    EXPECT_EQ(CMemory::HeaderOf(a)->link, &CMemory::HeaderOf(c)->next);

    memory.Free(a);
    memory.Free(c);
    EXPECT_EQ(memory.GetLiveBlocks(), live);
    EXPECT_EQ(memory.GetLiveBytes(), bytes);
}

TEST_F(MemoryTest, FreeRefClearsTheReferenceAndIgnoresNull)
{
    const int32_t live = memory.GetLiveBlocks();
    void* data = memory.Alloc(8);
    memory.FreeRef(&data);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(memory.GetLiveBlocks(), live);
    memory.FreeRef(&data);
    memory.FreeRef(nullptr);
    memory.Free(nullptr);
    EXPECT_EQ(memory.GetLiveBlocks(), live);
}

TEST_F(MemoryTest, ReallocMovesAndKeepsContent)
{
    const int32_t live = memory.GetLiveBlocks();
    auto* data = static_cast<char*>(memory.Realloc(nullptr, 16));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(CMemory::HeaderOf(data)->requestedSize, 16u);
    strcpy(data, "0123456789abcde");

    auto* grown = static_cast<char*>(memory.Realloc(data, 64));
    EXPECT_STREQ(grown, "0123456789abcde");
    EXPECT_EQ(static_cast<uint8_t>(grown[16]), kv::core::FILL_BYTE);

    auto* shrunk = static_cast<char*>(memory.Realloc(grown, 4));
    EXPECT_NE(shrunk, grown);
    EXPECT_EQ(memcmp(shrunk, "0123", 4), 0);

    EXPECT_EQ(memory.Realloc(shrunk, 0), nullptr);
    EXPECT_EQ(memory.GetLiveBlocks(), live);
}

TEST_F(MemoryTest, DebugBlocksCarryTheTrailer)
{
    auto* data = static_cast<uint8_t*>(memory.AllocDebug(10, "file.cpp", 42));
    const SMemoryBlockHeader* header = CMemory::HeaderOf(data);
    // 32 + 10 + 20 + 9 = 71, rounded to 72.
    EXPECT_EQ(header->totalSize, 72u);
    const uint8_t* trailer = data + 10;
    EXPECT_EQ(ReadWord(trailer), kv::core::GUARD_WORD);
    EXPECT_EQ(ReadWord(trailer + 4), kv::core::DEBUG_TRAILER_MAGIC);
    EXPECT_EQ(ReadWord(trailer + 8), 10u);
    EXPECT_EQ(ReadWord(trailer + 12), 42u);
    EXPECT_EQ(ReadWord(trailer + 16), 9u);
    EXPECT_STREQ(reinterpret_cast<const char*>(trailer + 20), "file.cpp");

    auto* moved = static_cast<uint8_t*>(memory.ReallocDebug(data, 20, nullptr, 7));
    EXPECT_EQ(ReadWord(moved + 20 + 16), 0u);
    memory.Free(moved);
}

TEST_F(MemoryTest, SizesNearFourGigabytesAreOutOfMemoryNotWrapped)
{
    // No reporter is set here, so the failure is a null block.
    const uint32_t live = memory.GetLiveBlocks();
    EXPECT_EQ(memory.Alloc(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(memory.Alloc(0xFFFFFFF0u), nullptr);
    EXPECT_EQ(memory.AllocDebug(0xFFFFFFE0u, "x", 1), nullptr);
    EXPECT_EQ(uint32_t(memory.GetLiveBlocks()), live);
}

TEST_F(MemoryTest, ReferenceCountIsInformativeAndQueryAddsNone)
{
    const int32_t count = memory.AddRef();
    EXPECT_EQ(memory.Release(), count - 1);
    EXPECT_EQ(memory.Release(), count - 2);
    EXPECT_EQ(memory.Release(), count - 3);
    void* data = memory.Alloc(4);
    EXPECT_NE(data, nullptr);
    memory.Free(data);
    memory.AddRef();
    memory.AddRef();
    memory.AddRef();

    EXPECT_EQ(memory.QueryInterface(kv::FourCC("IMEM")), &memory);
    EXPECT_EQ(memory.QueryInterface(0), &memory);
    EXPECT_EQ(memory.QueryInterface(kv::FourCC("ISYS")), nullptr);
    EXPECT_EQ(memory.AddRef(), count + 1);
    memory.Release();
}
