#include <gtest/gtest.h>

#include <cstring>

#include "core/dynamic_array.h"
#include "core/memory.h"

using kv::CDynamicArray;

namespace {

void Fill(CDynamicArray& array, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        array.AddValue<int32_t>(int32_t(i));
}

} // namespace

TEST(DynamicArray, GrowsByTwentyFiveElements)
{
    CDynamicArray array;
    EXPECT_EQ(array.AddValue<int32_t>(7), 0u);
    EXPECT_EQ(array.GetCount(), 1u);
    EXPECT_EQ(array.GetCapacity(), 26u);
    Fill(array, 25);
    EXPECT_EQ(array.GetCapacity(), 26u);
    array.AddValue<int32_t>(1);
    EXPECT_EQ(array.GetCapacity(), 52u);
    EXPECT_EQ(array.At<int32_t>(0), 7);
    EXPECT_EQ(array.At<int32_t>(26), 1);

    CDynamicArray counted;
    EXPECT_EQ(counted.AddCount(10), 0u);
    EXPECT_EQ(counted.GetCount(), 10u);
    EXPECT_EQ(counted.GetCapacity(), 35u);
    EXPECT_EQ(counted.AddCount(3), 10u);
}

TEST(DynamicArray, AdditionsDoubleTheStorageSoThatManyMoveItOnlyAFewTimes)
{
    kv::core::CMemory& memory = kv::core::StaticMemory();
    // Past the first growths of 25, each growth doubles the storage.
    CDynamicArray array;
    Fill(array, 53);
    EXPECT_EQ(array.GetCapacity(), 104u);

    // Each growth is one block of the memory manager: growing by 25 would
    // take count / 25 of them (8,000 for 200,000), doubling about the
    // logarithm of the count.
    const struct {
        uint32_t elementSize;
        uint32_t perAddition;
        uint32_t count;
    } cases[] = {{4, 1, 200000}, {24, 6, 200000}, {1024, 1, 10000}};
    for (const auto& c : cases) {
        CDynamicArray grown(c.elementSize);
        const uint32_t allocations = memory.GetAllocationCount();
        for (uint32_t added = 0; added < c.count; added += c.perAddition)
            ASSERT_NE(grown.AddCount(c.perAddition), CDynamicArray::ADD_FAILED) << c.elementSize;
        EXPECT_LE(memory.GetAllocationCount() - allocations, 16u) << c.elementSize;
        EXPECT_LT(grown.GetCapacity(), 2u * c.count) << c.elementSize;
    }

    // Adding and removing one element at a time at the capacity keeps the
    // storage where it is, rather than doubling and shrinking it each time.
    CDynamicArray full;
    full.Reset(1000);
    full.AddCount(1000);
    const uint32_t allocations = memory.GetAllocationCount();
    for (int i = 0; i < 100; ++i) {
        full.AddValue<int32_t>(i);
        EXPECT_EQ(full.PopValue<int32_t>(), i);
    }
    EXPECT_EQ(memory.GetAllocationCount() - allocations, 1u);
}

TEST(DynamicArray, ShrinkRuleKeepsOrReleasesStorage)
{
    struct Case {
        const char* what;
        uint32_t elementSize;
        uint32_t capacity;
        uint32_t count;
        uint32_t index;
        uint32_t removed;
        uint32_t expectedCapacity;
    };
    const Case cases[] = {
        {"small removal from a full array keeps", 4, 100, 100, 0, 1, 100},
        {"spare over 64 under half in use shrinks", 4, 200, 100, 0, 40, 60},
        {"spare of up to 64 elements keeps under half in use", 4, 100, 60, 0, 10, 100},
        // A growth doubles the storage: giving back less than half would be
        // taken again at the next addition.
        {"half in use keeps however many bytes are spare", 1024, 300, 300, 0, 150, 300},
        {"under half in use shrinks", 1024, 300, 300, 0, 151, 149},
        {"removing the last element releases", 4, 26, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        CDynamicArray array(c.elementSize);
        array.Reset(c.capacity);
        array.AddCount(c.count);
        ASSERT_EQ(array.GetCapacity(), c.capacity) << c.what;
        array.RemoveAt(c.index, c.removed);
        EXPECT_EQ(array.GetCount(), c.count - c.removed) << c.what;
        EXPECT_EQ(array.GetCapacity(), c.expectedCapacity) << c.what;
        EXPECT_EQ(array.GetData() == nullptr, c.expectedCapacity == 0) << c.what;
    }
}

TEST(DynamicArray, RemovalMovesOverlappingTailAndClampsTheRange)
{
    CDynamicArray array;
    Fill(array, 10);
    array.RemoveAt(1, 2);
    const int32_t afterFirst[] = {0, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(array.GetCount(), 8u);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(array.At<int32_t>(i), afterFirst[i]) << i;

    array.RemoveAt(6, 100);
    EXPECT_EQ(array.GetCount(), 6u);
    EXPECT_EQ(array.At<int32_t>(5), 7);
    array.RemoveAt(6, 1);
    array.RemoveAt(0, 0);
    EXPECT_EQ(array.GetCount(), 6u);
}

TEST(DynamicArray, RemoveValueAndPop)
{
    CDynamicArray array;
    for (int32_t value : {5, 5, 7, 5})
        array.AddValue(value);
    EXPECT_EQ(array.RemoveEvery<int32_t>(5), 3u);
    ASSERT_EQ(array.GetCount(), 1u);
    EXPECT_EQ(array.At<int32_t>(0), 7);
    EXPECT_EQ(array.PopValue<int32_t>(), 7);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetData(), nullptr);

    // Pointer arrays use elements of the pointer's size.
    CDynamicArray pointers(sizeof(void*));
    int a = 0, b = 0;
    pointers.AddValue<void*>(&a);
    pointers.AddValue<void*>(&b);
    pointers.AddValue<void*>(&a);
    EXPECT_EQ(pointers.RemoveEvery<void*>(&a), 2u);
    EXPECT_EQ(pointers.At<void*>(0), &b);
}

TEST(DynamicArray, ResetAndClearReleaseStorage)
{
    kv::core::CMemory& memory = kv::core::StaticMemory();
    const int32_t live = memory.GetLiveBlocks();
    {
        CDynamicArray array;
        Fill(array, 3);
        array.Reset(0);
        EXPECT_EQ(array.GetData(), nullptr);
        EXPECT_EQ(memory.GetLiveBlocks(), live);
        array.Clear();
        EXPECT_EQ(memory.GetLiveBlocks(), live);

        array.Reset(8);
        EXPECT_EQ(array.GetCapacity(), 8u);
        EXPECT_EQ(memory.GetLiveBlocks(), live + 1);
        array.Clear();
        EXPECT_EQ(array.GetCapacity(), 0u);
        EXPECT_EQ(memory.GetLiveBlocks(), live);

        Fill(array, 30);
    }
    EXPECT_EQ(memory.GetLiveBlocks(), live);
}

TEST(DynamicArray, GrowthThatCannotHappenFailsAndLeavesTheArrayAsItWas)
{
    struct Case {
        const char* what;
        uint32_t elementSize;
        uint32_t before;
        uint32_t added;
    };
    const Case cases[] = {
        {"count past 32 bits", 4, 3, UINT32_MAX - 1},
        {"count that would be the failure value", 1, 0, UINT32_MAX},
        {"storage past 32 bits of bytes", 4, 3, 0x40000000},
        {"storage of pointers past 32 bits", 8, 0, 0x20000001},
    };
    for (const Case& c : cases) {
        CDynamicArray array(c.elementSize);
        array.AddCount(c.before);
        const uint32_t capacity = array.GetCapacity();
        EXPECT_EQ(array.AddCount(c.added), CDynamicArray::ADD_FAILED) << c.what;
        EXPECT_EQ(array.GetCount(), c.before) << c.what;
        EXPECT_EQ(array.GetCapacity(), capacity) << c.what;
        // The array goes on working after the refusal.
        EXPECT_EQ(array.AddCount(1), c.before) << c.what;
    }
}

TEST(DynamicArray, PopOnAnEmptyArrayLeavesTheTargetUntouched)
{
    CDynamicArray array;
    int32_t out = 42;
    EXPECT_FALSE(array.Pop(&out));
    EXPECT_EQ(out, 42);
    EXPECT_EQ(array.PopValue<int32_t>(), 0);
    array.AddValue<int32_t>(9);
    EXPECT_TRUE(array.Pop(&out));
    EXPECT_EQ(out, 9);
    EXPECT_EQ(array.GetCount(), 0u);
}

TEST(TypedArray, TakesAndGivesElementsOfItsType)
{
    struct SCell {
        int16_t x;
        int16_t y;
        uint8_t kind;
    };
    kv::CArrayOf<SCell> cells;
    EXPECT_EQ(cells.Untyped().GetElementSize(), sizeof(SCell));
    EXPECT_EQ(cells.GetData(), nullptr);
    for (int16_t i = 0; i < 30; ++i)
        EXPECT_EQ(cells.Add(SCell{i, int16_t(-i), uint8_t(i * 3)}), uint32_t(i));
    ASSERT_EQ(cells.GetCount(), 30u);
    EXPECT_EQ(cells.Untyped().GetCapacity(), 52u);
    EXPECT_EQ(cells.At(29).y, -29);
    EXPECT_EQ(cells.GetData()[4].kind, 12);

    cells.RemoveAt(0, 10);
    EXPECT_EQ(cells.At(0).x, 10);
    const SCell last = cells.Pop();
    EXPECT_EQ(last.x, 29);
    EXPECT_EQ(last.kind, 87);
    EXPECT_EQ(cells.GetCount(), 19u);

    kv::CArrayOf<void*> pointers;
    int a = 0, b = 0;
    for (void* p : {&a, &b, &a})
        pointers.Add(p);
    EXPECT_EQ(pointers.RemoveValue(&a), 2u);
    ASSERT_EQ(pointers.GetCount(), 1u);
    EXPECT_EQ(pointers.At(0), &b);
    pointers.Clear();
    EXPECT_EQ(pointers.GetData(), nullptr);
}

TEST(TypedArray, ViewSeesAnArrayOfItsElementSizeOnly)
{
    CDynamicArray fitting(sizeof(int32_t));
    Fill(fitting, 3);
    kv::CArrayView<int32_t> view(fitting);
    EXPECT_TRUE(view.IsValid());
    EXPECT_EQ(view.GetCount(), 3u);
    EXPECT_EQ(view.At(2), 2);
    EXPECT_EQ(view.Add(40), 3u);
    EXPECT_EQ(fitting.At<int32_t>(3), 40);
    EXPECT_EQ(view.Pop(), 40);
    EXPECT_EQ(fitting.GetCount(), 3u);

    for (uint32_t elementSize : {1u, 2u, 8u, 16u}) {
        CDynamicArray other(elementSize);
        other.AddCount(3);
        kv::CArrayView<int32_t> refused(other);
        EXPECT_FALSE(refused.IsValid()) << elementSize;
        EXPECT_EQ(refused.GetCount(), 0u) << elementSize;
        EXPECT_EQ(refused.GetData(), nullptr) << elementSize;
        EXPECT_EQ(refused.Add(7), CDynamicArray::ADD_FAILED) << elementSize;
        EXPECT_EQ(refused.AddCount(2), CDynamicArray::ADD_FAILED) << elementSize;
        EXPECT_EQ(refused.RemoveValue(7), 0u) << elementSize;
        refused.Clear();
        EXPECT_EQ(other.GetCount(), 3u) << elementSize;
    }
}

// A value of another size than the element would be over-read by an
// addition, overrun by a removal into it, or compared past its end.
TEST(DynamicArray, ValueOfAnotherSizeIsRefusedAndLeavesTheArrayAsItWas)
{
    for (uint32_t elementSize : {1u, 2u, 8u, 16u}) {
        CDynamicArray array(elementSize);
        array.AddCount(3);
        memset(array.ElementAt(0), 0xAB, 3 * elementSize);
        const int32_t value = 5;
        EXPECT_EQ(array.AddValue(value), CDynamicArray::ADD_FAILED) << elementSize;
        EXPECT_EQ(array.PopValue<int32_t>(), 0) << elementSize;
        EXPECT_EQ(array.RemoveEvery<int32_t>(int32_t(0xABABABAB)), 0u) << elementSize;
        EXPECT_EQ(array.GetCount(), 3u) << elementSize;
        EXPECT_EQ(static_cast<const uint8_t*>(array.GetData())[3 * elementSize - 1], 0xAB) << elementSize;
    }
}

TEST(TypedArrayDeathTest, IndexPastTheCountIsCaughtWhereChecksAreCompiledIn)
{
#if !KV_CHECKS
    GTEST_SKIP() << "contract checks are compiled out of this build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kv::CArrayOf<int32_t> typed;
    typed.Add(1);
    typed.Add(2);
    CDynamicArray untyped;
    Fill(untyped, 2);
    const kv::CArrayOf<int32_t>& readOnly = typed;
    EXPECT_DEATH(typed.At(2), "KV_CHECK failed: index < GetCount\\(\\)");
    EXPECT_DEATH(readOnly.At(UINT32_MAX), "KV_CHECK failed: index < GetCount\\(\\)");
    EXPECT_DEATH(untyped.At<int32_t>(2), "KV_CHECK failed: index < m_count");
    EXPECT_DEATH(untyped.At<int64_t>(0), "KV_CHECK failed: sizeof\\(T\\) == m_elementSize");
    EXPECT_DEATH(
        {
            kv::CArrayOf<int32_t> empty;
            empty.Pop();
        },
        "KV_CHECK failed: GetCount\\(\\) > 0");
#endif
}
