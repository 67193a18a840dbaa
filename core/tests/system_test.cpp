#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/INameTable.h"
#include "kv/IPlugInManager.h"
#include "kv/IRandom.h"
#include "kv/ISystem.h"
#include "platform/os/os.h"

extern "C" ISystem* CreateSystem(int32_t version);

namespace {

std::vector<std::string> g_lines;

void Record(const char* text, int32_t user)
{
    g_lines.push_back(std::to_string(user) + ":" + text);
}

struct Listener : ILogListener {
    explicit Listener(std::string tag) : tag(std::move(tag)) {}
    void OnLog(const char* text) override { g_lines.push_back(tag + ":" + text); }
    std::string tag;
};

class SystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_lines.clear();
        liveBlocks = kv::core::StaticMemory().GetLiveBlocks();
        system = CreateSystem(2);
        ASSERT_NE(system, nullptr);
    }
    void TearDown() override
    {
        if (system) {
            EXPECT_EQ(system->Release(), 0);
        }
        EXPECT_EQ(kv::core::StaticMemory().GetLiveBlocks(), liveBlocks);
    }

    ISystem* system = nullptr;
    int32_t liveBlocks = 0;
};

} // namespace

TEST_F(SystemTest, OnlyVersionTwoGivesTheSharedObject)
{
    EXPECT_EQ(CreateSystem(1), nullptr);
    EXPECT_EQ(CreateSystem(3), nullptr);
    ISystem* again = CreateSystem(2);
    EXPECT_EQ(again, system);
    EXPECT_EQ(again->Release(), 1);
    EXPECT_EQ(system->QueryInterface(kv::FourCC("ISYS")), system);
    EXPECT_EQ(system->QueryInterface(0), system);
    EXPECT_EQ(system->QueryInterface(kv::FourCC("IMEM")), nullptr);
    EXPECT_EQ(system->Release(), 2);
    EXPECT_EQ(system->Release(), 1);
}

TEST_F(SystemTest, ReleasingTheLastReferenceLetsANewObjectBeMade)
{
    EXPECT_EQ(system->Release(), 0);
    system = CreateSystem(2);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->AddRef(), 2);
    EXPECT_EQ(system->Release(), 1);
}

TEST_F(SystemTest, MemoryIsHandedOutForAnyVersion)
{
    auto* memory = static_cast<IMemory*>(system->GetInterface(kv::FourCC("IMEM"), 7));
    EXPECT_EQ(memory, &kv::core::StaticMemory());
    memory->Release();
}

namespace {

// A service the system hands out, with its counting through its own
// interface.
struct SService {
    const char* name;
    uint32_t code;
    int32_t (*addRef)(void* object);
    int32_t (*release)(void* object);
};

template <class Interface>
SService ServiceOf(const char (&name)[5])
{
    return {name, kv::FourCC(name), [](void* object) { return static_cast<Interface*>(object)->AddRef(); },
            [](void* object) { return static_cast<Interface*>(object)->Release(); }};
}

} // namespace

// Each lookup of the system's own services hands the caller a reference of
// its own: the caller releases it, and the system's stays.
TEST_F(SystemTest, EachLookupAddsTheCallersReferenceAndReleasingItLeavesTheSystems)
{
    const SService services[] = {ServiceOf<IMemory>("IMEM"), ServiceOf<IPlugInManager>("IPIM"),
                                 ServiceOf<IFileSystem>("FSYS")};
    for (const SService& service : services) {
        SCOPED_TRACE(service.name);
        const auto countOf = [&service](void* object) {
            const int32_t count = service.addRef(object) - 1;
            service.release(object);
            return count;
        };
        void* first = system->GetInterface(service.code, 1);
        ASSERT_NE(first, nullptr);
        const int32_t held = countOf(first);
        void* second = system->GetInterface(service.code, 1);
        ASSERT_EQ(second, first);
        // Without the caller's reference, releasing it would end the object
        // under the system.
        ASSERT_EQ(countOf(second), held + 1);
        EXPECT_EQ(service.release(second), held);
        EXPECT_EQ(service.release(first), held - 1);
        EXPECT_GE(held - 1, 1) << "the system's own reference";
    }
}

namespace {

ISystem* g_goingSystem = nullptr;
void* g_fileSystemWhileGoing = reinterpret_cast<void*>(1);
void* g_managerWhileGoing = nullptr;

// A sink that looks the services up as the file system's last lines come,
// as one that wrote the log through the file system would.
void LookUpWhileGoing(const char* text, int32_t)
{
    if (!g_goingSystem || std::string(text).rfind("FSYS", 0) != 0)
        return;
    ISystem* system = g_goingSystem;
    g_goingSystem = nullptr;
    g_fileSystemWhileGoing = system->GetInterface(kv::FourCC("FSYS"), 1);
    g_managerWhileGoing = system->GetInterface(kv::FourCC("IPIM"), 1);
    if (g_fileSystemWhileGoing)
        static_cast<IFileSystem*>(g_fileSystemWhileGoing)->Release();
    if (g_managerWhileGoing)
        static_cast<IPlugInManager*>(g_managerWhileGoing)->Release();
}

} // namespace

// While the system object goes, the file system first, a lookup of it finds
// nothing: a file system made then would be one the system no longer ends,
// or, released by its caller, one the system's member still points at.
TEST_F(SystemTest, LookupsWhileTheSystemGoesFindOnlyWhatIsStillThere)
{
    system->AddLogCallback(LookUpWhileGoing, 0);
    g_goingSystem = system;
    EXPECT_EQ(system->Release(), 0);
    system = nullptr;
    EXPECT_EQ(g_goingSystem, nullptr) << "the file system logged nothing as it went";
    EXPECT_EQ(g_fileSystemWhileGoing, nullptr);
    EXPECT_NE(g_managerWhileGoing, nullptr);
}

TEST_F(SystemTest, UnknownCodeLogsNothingAndGivesNull)
{
    system->AddLogCallback(Record, 1);
    EXPECT_EQ(system->GetInterface(kv::FourCC("NONE"), 1), nullptr);
    EXPECT_TRUE(g_lines.empty());
    system->RemoveLogCallback(Record, 1);
}

TEST_F(SystemTest, NewestSinkIsServedFirstAndDuplicatesAreIgnored)
{
    Listener a("A"), b("B");
    system->AddLogListener(&a);
    system->AddLogListener(&b);
    system->AddLogListener(&a);
    system->AddLogCallback(Record, 5);
    system->AddLogCallback(Record, 5);
    system->AddLogCallback(Record, 6);
    system->AddLogCallback(nullptr, 0);

    system->Log("x=%d %s", 3, "y");
    const std::vector<std::string> expected = {"6:x=3 y", "5:x=3 y", "B:x=3 y", "A:x=3 y"};
    EXPECT_EQ(g_lines, expected);

    g_lines.clear();
    system->RemoveLogCallback(Record, 5);
    system->RemoveLogCallback(Record, 99);
    system->RemoveLogListener(&b);
    system->Log("z");
    EXPECT_EQ(g_lines, (std::vector<std::string>{"6:z", "A:z"}));
    system->RemoveLogCallback(Record, 6);
    system->RemoveLogListener(&a);
}

TEST_F(SystemTest, SinkMayRemoveItselfOrAnotherWhileServed)
{
    struct Remover : ILogListener {
        ISystem* system = nullptr;
        ILogListener* victim = nullptr;
        std::string tag;
        void OnLog(const char* text) override
        {
            g_lines.push_back(tag + ":" + text);
            system->RemoveLogListener(victim);
        }
    };
    Listener last("C");
    Remover second, first;
    second.system = first.system = system;
    second.tag = "B";
    second.victim = &second;
    first.tag = "A";
    first.victim = &last; // removes a sink that has not been served yet

    system->AddLogListener(&second);
    system->AddLogListener(&last);
    system->AddLogListener(&first);
    system->Log("one");
    system->Log("two");
    EXPECT_EQ(g_lines, (std::vector<std::string>{"A:one", "B:one", "A:two"}));
    system->RemoveLogListener(&first);
}

TEST_F(SystemTest, FormatRotatesThroughEightBuffers)
{
    const char* first = system->Format("%d", 1);
    std::vector<const char*> texts;
    for (int i = 2; i <= 8; ++i)
        texts.push_back(system->Format("%d", i));
    for (const char* text : texts)
        EXPECT_NE(text, first);
    EXPECT_STREQ(first, "1");
    const char* ninth = system->Format("nine %s", "9");
    EXPECT_EQ(ninth, first);
    EXPECT_STREQ(ninth, "nine 9");
}

TEST_F(SystemTest, TimerIsOneFunctionOverTheManualClock)
{
    TimerFunction timer = system->GetTimer();
    EXPECT_EQ(timer, system->GetTimer());
    kv::os::SetManualClock(1000);
    EXPECT_EQ(timer(), 1000);
    EXPECT_EQ(timer(), 1000);
    kv::os::AdvanceManualClock(16);
    EXPECT_EQ(timer(), 1016);
    kv::os::ClearManualClock();
    const int64_t before = timer();
    EXPECT_GE(timer(), before);
}

TEST_F(SystemTest, FactoriesMakeIndependentObjects)
{
    IRandom* a = system->CreateRandom();
    IRandom* b = system->CreateRandom();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Next(), b->Next());
    a->Release();
    b->Release();

    INameTable* names = system->CreateNameTable();
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names->Intern("base.kv", 0), "base.kv");
    names->Destroy();
}

TEST(SystemDeathTest, FatalErrorPrintsAndExitsWith255)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("KV_HEADLESS", "1", 1);
    EXPECT_EXIT(
        {
            ISystem* system = CreateSystem(2);
            system->FatalError("broken %s %d", "thing", 42);
        },
        ::testing::ExitedWithCode(255), "Error: broken thing 42");
}

TEST(SystemDeathTest, OutOfMemoryIsFatalWhileTheSystemExists)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("KV_HEADLESS", "1", 1);
    EXPECT_EXIT(
        {
            ISystem* system = CreateSystem(2);
            auto* memory = static_cast<IMemory*>(system->GetInterface(kv::FourCC("IMEM"), 1));
            memory->Alloc(0xFFFFFFF0u);
        },
        ::testing::ExitedWithCode(255), "Out of memory!\n4294967280 bytes requested \\(4096.000 MB\\)");
}
