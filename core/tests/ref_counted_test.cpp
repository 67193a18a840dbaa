#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "kv/Check.h"
#include "kv/Ref.h"
#include "kv/RefCounted.h"

namespace kv {
namespace {

struct IProbe {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual ~IProbe() = default;
};

// Counts destructions and the class's own deallocations, so a test sees
// that the last release ran the whole destructor and gave the storage back
// through the class's operator delete.
struct SProbeLog {
    int destroyed = 0;
    int freed = 0;
};

template <class Count>
class CProbe final : public CCounted<IProbe, Count> {
public:
    explicit CProbe(SProbeLog* log) : m_log(log) {}
    ~CProbe() override { ++m_log->destroyed; }

    static void* operator new(std::size_t size) { return std::malloc(size); }
    static void operator delete(void* data, std::size_t)
    {
        ++s_deallocations;
        std::free(data);
    }
    static inline int s_deallocations = 0;

private:
    SProbeLog* m_log;
};

using CPlainProbe = CProbe<CPlainCount>;
using CAtomicProbe = CProbe<CAtomicCount>;

// A root without an interface of its own counts in the type it names.
class CUnsignedProbe final : public CCounted<ICounted<uint32_t>> {};
static_assert(std::is_same_v<decltype(std::declval<CUnsignedProbe&>().Release()), uint32_t>);
static_assert(std::is_same_v<decltype(std::declval<CPlainProbe&>().Release()), int32_t>);

template <class Probe>
class RefCountedTest : public testing::Test {};
using Probes = testing::Types<CPlainProbe, CAtomicProbe>;
TYPED_TEST_SUITE(RefCountedTest, Probes);

TYPED_TEST(RefCountedTest, CountsFromOneAndDestroysOnceAtZero)
{
    SProbeLog log;
    const int freedBefore = TypeParam::s_deallocations;
    auto* probe = new TypeParam(&log);
    EXPECT_EQ(probe->GetRefCount(), 1);
    EXPECT_EQ(probe->AddRef(), 2);
    EXPECT_EQ(probe->AddRef(), 3);
    EXPECT_EQ(probe->Release(), 2);
    EXPECT_EQ(probe->Release(), 1);
    EXPECT_EQ(log.destroyed, 0);
    EXPECT_EQ(probe->Release(), 0);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(TypeParam::s_deallocations - freedBefore, 1);
}

TEST(AtomicCountTest, ReferencesTakenAndDroppedOnManyThreadsBalance)
{
    constexpr int threadCount = 8;
    constexpr int rounds = 20000;
    SProbeLog log;
    auto* probe = new CAtomicProbe(&log);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([probe] {
            for (int i = 0; i < rounds; ++i)
                probe->AddRef();
            for (int i = 0; i < rounds; ++i)
                probe->Release();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(probe->GetRefCount(), 1);
    EXPECT_EQ(log.destroyed, 0);
    probe->Release();
    EXPECT_EQ(log.destroyed, 1);
}

TEST(AtomicCountTest, LastOfConcurrentReleasesDestroysExactlyOnce)
{
    constexpr int threadCount = 8;
    for (int trial = 0; trial < 200; ++trial) {
        SProbeLog log;
        auto* probe = new CAtomicProbe(&log);
        for (int t = 1; t < threadCount; ++t)
            probe->AddRef();
        std::vector<std::thread> threads;
        std::atomic<int> zeros{0};
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back([probe, &zeros] {
                if (probe->Release() == 0)
                    ++zeros;
            });
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(zeros.load(), 1);
        ASSERT_EQ(log.destroyed, 1);
    }
}

// One counted object the holder tests watch: its count and whether it went.
class RefTest : public testing::Test {
protected:
    CPlainProbe* Make() { return new CPlainProbe(&log); }
    SProbeLog log;
};

TEST_F(RefTest, ReleasesItsReferenceOnScopeExit)
{
    CPlainProbe* probe = Make();
    probe->AddRef();
    {
        CRef<CPlainProbe> held(probe);
        EXPECT_EQ(held.Get(), probe);
        EXPECT_EQ(probe->GetRefCount(), 2);
    }
    EXPECT_EQ(probe->GetRefCount(), 1);
    {
        CRef<CPlainProbe> held(probe);
    }
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(RefTest, MoveHandsTheReferenceOverWithoutCounting)
{
    CRef<CPlainProbe> first(Make());
    CPlainProbe* probe = first.Get();
    CRef<CPlainProbe> second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.Get(), probe);
    EXPECT_EQ(probe->GetRefCount(), 1);
    CRef<IProbe> widened(std::move(second));
    EXPECT_EQ(probe->GetRefCount(), 1);

    SProbeLog otherLog;
    CRef<IProbe> other(new CPlainProbe(&otherLog));
    other = std::move(widened);
    EXPECT_EQ(otherLog.destroyed, 1);
    EXPECT_EQ(log.destroyed, 0);
    EXPECT_EQ(probe->GetRefCount(), 1);
    other = nullptr;
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(RefTest, ResetReleasesTheOldAndAttachesTheNewWithoutAddRef)
{
    CRef<CPlainProbe> held(Make());
    CPlainProbe* first = held.Get();
    first->AddRef();
    SProbeLog secondLog;
    auto* second = new CPlainProbe(&secondLog);
    held.Reset(second);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
    // The same object again with a reference of the caller's: the holder
    // keeps one, not two.
    second->AddRef();
    held.Reset(second);
    EXPECT_EQ(second->GetRefCount(), 1);
    held.Reset();
    EXPECT_EQ(secondLog.destroyed, 1);
    EXPECT_FALSE(held);
    first->Release();
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(RefTest, ShareAddsAReferenceAndDetachGivesOneAway)
{
    CPlainProbe* probe = Make();
    {
        CRef<CPlainProbe> shared = CRef<CPlainProbe>::Share(probe);
        EXPECT_EQ(probe->GetRefCount(), 2);
    }
    EXPECT_EQ(probe->GetRefCount(), 1);
    CRef<CPlainProbe> held(probe);
    CPlainProbe* given = held.Detach();
    EXPECT_EQ(given, probe);
    EXPECT_FALSE(held);
    EXPECT_EQ(probe->GetRefCount(), 1);
    EXPECT_FALSE(CRef<CPlainProbe>::Share(nullptr));
    given->Release();
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(RefTest, PutReleasesWhatWasHeldAndReceivesAnOutParameter)
{
    CRef<CPlainProbe> held(Make());
    SProbeLog secondLog;
    CPlainProbe** slot = held.Put();
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(*slot, nullptr);
    *slot = new CPlainProbe(&secondLog);
    EXPECT_EQ(held->GetRefCount(), 1);
    held = nullptr;
    EXPECT_EQ(secondLog.destroyed, 1);
}

TEST_F(RefTest, BorrowerNeverCountsAndOutlivesNoneOfItsCopies)
{
    CRef<CPlainProbe> owner(Make());
    {
        CBorrowed<IProbe> borrowed(owner);
        CBorrowed<IProbe> copy = borrowed;
        CBorrowed<CPlainProbe> plain(owner.Get());
        IProbe* raw = copy;
        EXPECT_EQ(raw, owner.Get());
        EXPECT_EQ(plain->GetRefCount(), 1);
    }
    EXPECT_EQ(owner->GetRefCount(), 1);
    EXPECT_EQ(log.destroyed, 0);
    CBorrowed<CPlainProbe> empty;
    EXPECT_EQ(empty.Get(), nullptr);
    owner.Reset();
    EXPECT_EQ(log.destroyed, 1);
}

TEST(CheckTest, ConditionIsEvaluatedOnlyInTheCheckedBuild)
{
    int evaluations = 0;
    KV_CHECK(++evaluations > 0);
    EXPECT_EQ(evaluations, KV_CHECKS ? 1 : 0);
}

#if KV_CHECKS
TEST(CheckDeathTest, ReleasePastZeroEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct SCase {
        const char* name;
        void (*run)();
    };
    const SCase cases[] = {
        {"plain", [] {
             CPlainCount count;
             count.Drop();
             count.Drop();
         }},
        {"atomic", [] {
             CAtomicCount count;
             count.Drop();
             count.Drop();
         }},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_DEATH(testCase.run(), "KV_CHECK failed: left >= 0");
    }
}
#endif

} // namespace
} // namespace kv
