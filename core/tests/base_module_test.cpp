// Drives the staged core library exactly as the game does: by path, through
// CreateSystem and the interfaces it hands out, with nothing of the core
// linked in.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/testing/scratch_folder.h"
#include "core/testing/staged_core.h"
#include "core/tests/modules/test_plugin.h"
#include "core/tests/test_modules.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "platform/files/files.h"

TEST(BaseModule, ModulesOfARootFolderServeTheGameAndLeaveNothingBehind)
{
    const kv::test::CScratchFolder scratch("kv_base");
    const std::filesystem::path folder = scratch.Path();
    kv::test::CopyTestModules(folder, {"alpha.kvx", "broken.kvx"});
    std::ofstream(folder / "level.txt") << "level";

    const std::string saved = kv::files::CurrentFolder();
    ASSERT_TRUE(kv::files::SetCurrentFolder(KV_GAME_DIR));
    kv::test::CStagedCore base;
    ISystem* system = base.Start("Plugins/base.kv");
    ASSERT_NE(system, nullptr);
    auto* memory = static_cast<IMemory*>(system->GetInterface(kv::FourCC("IMEM"), 1));
    auto* fileSystem = static_cast<IFileSystem*>(system->GetInterface(kv::FourCC("FSYS"), 1));
    ASSERT_NE(fileSystem, nullptr);
    EXPECT_EQ(fileSystem->AddRootFolders(folder.c_str()), RESULT_OK);

    const uint32_t usedBefore = memory->GetUsedMemory();
    auto* plugIn = static_cast<ITestPlugIn*>(system->GetInterface(kv::FourCC("TST1"), 20));
    ASSERT_NE(plugIn, nullptr);
    EXPECT_STREQ(plugIn->GetDescriptor()->name, "alpha-twenty");
    EXPECT_GT(memory->GetUsedMemory(), usedBefore) << "the module allocates through the core's manager";

    IStream* level = fileSystem->OpenFile("level.txt", OPEN_READ, 0, CACHE_CLONE);
    ASSERT_NE(level, nullptr);
    IStream* copy = memory->CreateMemoryStream(0, 64, "copy");
    EXPECT_EQ(level->CopyTo(copy, 100), 5);
    EXPECT_EQ(std::string(static_cast<const char*>(copy->GetContent()), 5), "level");
    EXPECT_EQ(copy->Release(), 0);
    EXPECT_EQ(level->Release(), 1) << "the cache keeps its own reference";
    EXPECT_EQ(plugIn->Release(), 0);
    fileSystem->FlushCache();
    EXPECT_EQ(memory->GetUsedMemory(), usedBefore);

    memory->Release();
    fileSystem->Release();
    EXPECT_EQ(system->Release(), 0);
    base.Close();
    EXPECT_FALSE(kv::files::IsLibraryLoaded((folder / "alpha.kvx").c_str()));
    kv::files::SetCurrentFolder(saved.c_str());
}
