// The core library loaded by path, as the game program loads it.

#include <gtest/gtest.h>

#include <string>

#include "core/core_loader.h"

namespace {

const std::string kStagedCore = KV_GAME_DIR "/Plugins/base.kv";
const std::string kModuleDir = KV_TEST_MODULE_DIR;

TEST(CoreLibrary, StagedCoreGivesTheSystemObjectForVersionTwoOnly)
{
    kv::CCoreLibrary core;
    ASSERT_TRUE(core.Open(kStagedCore.c_str()));
    EXPECT_TRUE(core.IsOpen());
    EXPECT_TRUE(core.HasEntryPoint());
    EXPECT_EQ(core.CreateSystem(1), nullptr);
    EXPECT_EQ(core.CreateSystem(3), nullptr);
    ISystem* system = core.CreateSystem(2);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->Release(), 0);
    core.Close();
    EXPECT_FALSE(core.IsOpen());
    EXPECT_FALSE(kv::files::IsLibraryLoaded(kStagedCore.c_str()));
}

TEST(CoreLibrary, LibrariesThatAreNoCoreGiveNoSystemObject)
{
    struct Case {
        std::string path;
        bool opens;
    };
    const Case cases[] = {
        {kModuleDir + "/missing.kv", false},
        {kModuleDir + "/broken.kvx", false}, // not a shared object
        {kModuleDir + "/alpha.kvx", true},   // a plug-in module: no CreateSystem
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        kv::CCoreLibrary core;
        EXPECT_EQ(core.Open(c.path.c_str()), c.opens);
        EXPECT_EQ(core.IsOpen(), c.opens);
        EXPECT_FALSE(core.HasEntryPoint());
        EXPECT_EQ(core.CreateSystem(2), nullptr);
    }
}

TEST(CoreLibrary, OpeningAgainReplacesTheLibraryAndClosingUnloadsIt)
{
    const std::string module = kModuleDir + "/alpha.kvx";
    kv::CCoreLibrary core;
    ASSERT_TRUE(core.Open(module.c_str()));
    EXPECT_TRUE(kv::files::IsLibraryLoaded(module.c_str()));
    ASSERT_TRUE(core.Open(kStagedCore.c_str()));
    EXPECT_FALSE(kv::files::IsLibraryLoaded(module.c_str()));
    EXPECT_TRUE(core.HasEntryPoint());
    EXPECT_FALSE(core.Open((kModuleDir + "/missing.kv").c_str()));
    EXPECT_FALSE(core.IsOpen()) << "a failed open leaves nothing open";
    EXPECT_FALSE(core.HasEntryPoint());
    EXPECT_FALSE(kv::files::IsLibraryLoaded(kStagedCore.c_str()));
}

} // namespace
