// The entry state every module keeps: which requests it accepts, which
// memory manager its allocations go to, and when it counts as unloadable.

#include <gtest/gtest.h>

#include "core/module_memory.h"
#include "core/plugin_module.h"
#include "core/testing/fake_system.h"
#include "kv/Types.h"

namespace kv::test {
namespace {

SPlugInDescriptor g_own = {FourCC("TST9"), FourCC("tst "), PLUGIN_KIND_INTERFACE, PLUGIN_API_VERSION,
                           "tests", "own", "", "", 3};
SPlugInDescriptor* g_list[] = {&g_own, nullptr};
int g_resets = 0;

void CountReset()
{
    ++g_resets;
}

struct PlugInModuleTest : ::testing::Test {
    void SetUp() override { g_resets = 0; }
    // The core's code in this process allocates through the module memory.
    void TearDown() override { SetModuleMemory(m_saved); }

    IMemory* m_saved = ModuleMemory();
    CPlugInModule module{g_list, CountReset};
    CFakeSystem system;
};

TEST_F(PlugInModuleTest, AcceptsItsOwnDescriptorsAndCopiesOfThemOnly)
{
    SPlugInDescriptor copy = g_own;
    SPlugInDescriptor otherVersion = g_own;
    otherVersion.version = 4;
    SPlugInDescriptor otherId = g_own;
    otherId.id = FourCC("TST8");
    const struct {
        const char* name;
        ISystem* system;
        const SPlugInDescriptor* descriptor;
        bool accepted;
    } cases[] = {
        {"own", &system, &g_own, true},
        {"copy", &system, &copy, true},
        {"other version", &system, &otherVersion, false},
        {"other id", &system, &otherId, false},
        {"no descriptor", &system, nullptr, false},
        {"no system object", nullptr, &g_own, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(module.Enter(c.system, c.descriptor) != nullptr, c.accepted);
    }
}

TEST_F(PlugInModuleTest, WithoutAMemoryManagerNothingIsCreated)
{
    system.withheld = {FourCC("IMEM")};
    IMemory* before = ModuleMemory();
    EXPECT_EQ(module.GetPlugInList(&system), g_list);
    EXPECT_EQ(module.Enter(&system, &g_own), nullptr);
    EXPECT_EQ(ModuleMemory(), before);
}

TEST_F(PlugInModuleTest, MemoryStaysBoundWhileObjectsLiveAndIsBoundAnewAfterwards)
{
    CFakeSystem later;
    EXPECT_EQ(module.GetPlugInList(&system), g_list);
    EXPECT_EQ(ModuleMemory(), &system.memory);
    EXPECT_EQ(system.memory.Release(), 0) << "the reference GetInterface added is given back";

    ASSERT_EQ(module.Enter(&system, &g_own), &system.memory);
    module.Acquire();
    EXPECT_EQ(module.Enter(&later, &g_own), &system.memory) << "a live object keeps its manager";
    EXPECT_EQ(ModuleMemory(), &system.memory);
    EXPECT_EQ(module.CanBeUnloaded(), 0);

    EXPECT_EQ(module.Drop(), 0);
    EXPECT_EQ(module.CanBeUnloaded(), 1);
    EXPECT_EQ(module.Enter(&later, &g_own), &later.memory) << "a reloaded module binds anew";
    EXPECT_EQ(ModuleMemory(), &later.memory);
}

TEST_F(PlugInModuleTest, ModuleGlobalsAreResetOnlyWhileNothingIsAlive)
{
    module.GetPlugInList(&system);
    EXPECT_EQ(g_resets, 0) << "listing creates nothing";
    module.Enter(&system, &g_own);
    EXPECT_EQ(g_resets, 1);
    module.Acquire();
    module.Enter(&system, &g_own);
    EXPECT_EQ(g_resets, 1);
    module.Drop();
    module.Enter(&system, &g_own);
    EXPECT_EQ(g_resets, 2);
    SPlugInDescriptor foreign = g_own;
    foreign.id = FourCC("TST7");
    module.Enter(&system, &foreign);
    EXPECT_EQ(g_resets, 2) << "a refused request resets nothing";
}

TEST_F(PlugInModuleTest, CreatesOnlyForRequestsItAccepts)
{
    int created = 0;
    int object = 0;
    auto create = [&](ISystem* given, const SPlugInDescriptor* descriptor) -> void* {
        ++created;
        EXPECT_EQ(given, &system);
        EXPECT_EQ(descriptor, &g_own);
        return &object;
    };
    SPlugInDescriptor foreign = g_own;
    foreign.id = FourCC("TST7");
    EXPECT_EQ(module.CreatePlugIn(&system, &foreign, create), nullptr);
    EXPECT_EQ(module.CreatePlugIn(nullptr, &g_own, create), nullptr);
    EXPECT_EQ(created, 0) << "a refused request creates nothing";
    EXPECT_EQ(module.CreatePlugIn(&system, &g_own, create), &object);
    EXPECT_EQ(created, 1);
}

TEST(PlugInModuleUnloadAnswer, FollowsTheLiveCountUnlessTheModuleAnswersAlways)
{
    const struct {
        const char* name;
        EUnloadAnswer answer;
        int32_t whileAlive;
    } cases[] = {
        {"when nothing is alive", EUnloadAnswer::WhenNothingAlive, 0},
        {"always", EUnloadAnswer::Always, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPlugInModule module(g_list, nullptr, c.answer);
        EXPECT_EQ(module.CanBeUnloaded(), 1);
        module.Acquire();
        EXPECT_EQ(module.CanBeUnloaded(), c.whileAlive);
        module.Drop();
        EXPECT_EQ(module.CanBeUnloaded(), 1);
    }
}

} // namespace
} // namespace kv::test
