#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/testing/scratch_folder.h"
#include "core/tests/modules/test_plugin.h"
#include "core/tests/test_modules.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/IPlugInManager.h"
#include "kv/ISystem.h"
#include "platform/files/files.h"

extern "C" ISystem* CreateSystem(int32_t version);

namespace fs = std::filesystem;

namespace {

using kv::test::g_log;

// A system whose only root folder holds every test module and a file that
// only carries the module suffix.
class PlugInManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        liveBlocks = kv::core::StaticMemory().GetLiveBlocks();
        folder = scratch.Path();
        kv::test::CopyTestModules(folder, {"alpha.kvx", "beta.kvx", "broken.kvx", "empty.kvx", "gamma.kvx",
                                           "nolist.kvx"});
        system = CreateSystem(2);
        system->AddLogCallback(kv::test::CaptureLog, 0);
        fileSystem = static_cast<IFileSystem*>(system->GetInterface(kv::FourCC("FSYS"), 1));
        manager = static_cast<IPlugInManager*>(system->GetInterface(kv::FourCC("IPIM"), 1));
        fileSystem->AddRootFolders(folder.c_str());
    }
    void TearDown() override
    {
        if (system)
            ShutDown();
        EXPECT_EQ(kv::core::StaticMemory().GetLiveBlocks(), liveBlocks);
    }
    void ShutDown()
    {
        manager->Release();
        fileSystem->Release();
        EXPECT_EQ(system->Release(), 0);
        system = nullptr;
    }
    bool Loaded(const char* module) const { return kv::files::IsLibraryLoaded((folder / module).c_str()); }
    ITestPlugIn* Request(uint32_t code, int32_t version)
    {
        return static_cast<ITestPlugIn*>(system->GetInterface(code, version));
    }
    std::vector<std::string> Registered()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < manager->GetPlugInCount(); ++i)
            names.emplace_back(manager->GetPlugInDescriptor(i)->name);
        return names;
    }

    int32_t liveBlocks = 0;
    kv::test::CScratchFolder scratch{"kv_plugins"};
    fs::path folder;
    ISystem* system = nullptr;
    IFileSystem* fileSystem = nullptr;
    IPlugInManager* manager = nullptr;
};

} // namespace

TEST_F(PlugInManagerTest, ModulesRegisterInListingOrderAndTheFirstPairWins)
{
    EXPECT_EQ(Registered(), (std::vector<std::string>{"alpha-one", "alpha-twenty", "beta-loader"}));
    const std::vector<std::string> expected = {
        "[FSYS] Added rootfolder: \"" + folder.string() + "\" => \"" + folder.string() + "\"",
        "Successfully loaded: alpha-one, Version: 1",
        "Successfully loaded: beta-loader, Version: 1",
    };
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(manager->GetPlugInDescriptor(manager->GetPlugInCount()), nullptr);
    EXPECT_EQ(manager->GetPlugInDescriptor(-1), nullptr);

    // Modules that bring nothing new, or are no modules, are not kept.
    struct Case {
        const char* module;
        bool loaded;
    };
    const Case cases[] = {{"alpha.kvx", true}, {"beta.kvx", true},    {"gamma.kvx", false},
                          {"empty.kvx", false}, {"nolist.kvx", false}, {"broken.kvx", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Loaded(c.module), c.loaded) << c.module;
}

TEST_F(PlugInManagerTest, TheSameFolderWrittenAnotherWayChangesNothing)
{
    g_log.clear();
    manager->AddPlugInFolder((folder.string() + "/../" + folder.filename().string()).c_str());
    manager->AddPlugInFolder("");
    manager->AddPlugInFolder(nullptr);
    manager->RemovePlugInFolder(folder.c_str());
    EXPECT_EQ(manager->GetPlugInCount(), 3);
    EXPECT_TRUE(g_log.empty());

    // The extra loads were given back: the manager's unload really unloads.
    ShutDown();
    EXPECT_FALSE(Loaded("alpha.kvx"));
    EXPECT_FALSE(Loaded("beta.kvx"));
}

TEST_F(PlugInManagerTest, InterfacesAreHandedOutByExactVersion)
{
    ITestPlugIn* twenty = Request(kv::FourCC("TST1"), 20);
    ASSERT_NE(twenty, nullptr);
    EXPECT_STREQ(twenty->GetDescriptor()->name, "alpha-twenty");
    ITestPlugIn* one = Request(kv::FourCC("TST1"), 1);
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(one->GetDescriptor()->name, "alpha-one") << "registered first, so alpha serves it";
    EXPECT_EQ(one->GetSerial(), 2);
    EXPECT_EQ(one->Release(), 0) << "handed out with exactly one reference";
    EXPECT_EQ(twenty->Release(), 0);
    ITestPlugIn* again = Request(kv::FourCC("TST1"), 1);
    EXPECT_EQ(again->GetSerial(), 1) << "module globals start over when no object lives";
    again->Release();

    g_log.clear();
    struct Case {
        uint32_t code;
        int32_t version;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {kv::FourCC("TST1"), 5, {"!!! FATAL: Requested plugin \"alpha-twenty\" version 20 found but version 5 was requested"}},
        {kv::FourCC("TST2"), 1, {}}, // a loader is no interface
        {kv::FourCC("TST3"), 1, {}}, // its module has no list
        {kv::FourCC("NONE"), 1, {}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        EXPECT_EQ(Request(c.code, c.version), nullptr) << c.code;
        EXPECT_EQ(g_log, c.log) << c.code;
    }
}

TEST_F(PlugInManagerTest, CopiedDescriptorsKeepTheirTextsAndStillCreate)
{
    const SPlugInDescriptor* original = manager->GetPlugInDescriptor(1);
    SPlugInDescriptor* copy = manager->CopyDescriptor(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->id, original->id);
    EXPECT_EQ(copy->category, original->category);
    EXPECT_EQ(copy->kind, original->kind);
    EXPECT_EQ(copy->apiVersion, original->apiVersion);
    EXPECT_EQ(copy->author, original->author);
    EXPECT_EQ(copy->name, original->name);
    EXPECT_EQ(copy->description, original->description);
    EXPECT_EQ(copy->comment, original->comment);
    EXPECT_EQ(copy->version, original->version);

    auto* object = static_cast<ITestPlugIn*>(manager->CreatePlugIn(copy));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetDescriptor(), copy) << "the module is handed the descriptor given";
    object->Release();

    copy->version = 99;
    EXPECT_EQ(manager->CreatePlugIn(copy), nullptr) << "not registered";
    EXPECT_EQ(manager->CreatePlugIn(nullptr), nullptr);
    EXPECT_EQ(manager->CopyDescriptor(nullptr), nullptr);
    kv::core::StaticMemory().Free(copy);
}

TEST_F(PlugInManagerTest, ManagerAnswersOnlyItsOwnCode)
{
    EXPECT_EQ(manager->QueryInterface(0), nullptr);
    EXPECT_EQ(manager->QueryInterface(kv::FourCC("FSYS")), nullptr);
    EXPECT_EQ(manager->QueryInterface(kv::FourCC("IPIM")), manager);
    manager->Release();
}
