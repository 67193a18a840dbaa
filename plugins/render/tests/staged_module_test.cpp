// The staged render module as the game reaches it: through Plugins/base.kv,
// CreateSystem and the plug-in manager's scan of the root folders.

#include <gtest/gtest.h>

#include <string>

#include "kv/IDrawcore.h"
#include "kv/IFileSystem.h"
#include "kv/ISystem.h"
#include "kv/Types.h"
#include "platform/files/files.h"

namespace {

struct StagedModuleFixture : ::testing::Test {
    std::string savedFolder = kv::files::CurrentFolder();
    kv::files::LibraryHandle base = nullptr;
    ISystem* system = nullptr;
    IFileSystem* fileSystem = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(kv::files::SetCurrentFolder(KV_GAME_DIR));
        base = kv::files::LoadLibrary("Plugins/base.kv");
        ASSERT_NE(base, nullptr);
        auto createSystem = reinterpret_cast<CreateSystemFunction>(kv::files::GetLibraryProc(base, "CreateSystem"));
        ASSERT_NE(createSystem, nullptr);
        system = createSystem(2);
        ASSERT_NE(system, nullptr);
        fileSystem = static_cast<IFileSystem*>(system->GetInterface(kv::FourCC("FSYS"), 1));
        ASSERT_NE(fileSystem, nullptr);
        ASSERT_EQ(fileSystem->AddRootFolders(KV_GAME_DIR), RESULT_OK);
        ASSERT_EQ(fileSystem->AddRootFolders(KV_GAME_DIR "/Plugins"), RESULT_OK);
    }
    void TearDown() override
    {
        if (fileSystem)
            fileSystem->Release();
        if (system) {
            EXPECT_EQ(system->Release(), 0);
        }
        if (base)
            kv::files::FreeLibrary(base);
        kv::files::SetCurrentFolder(savedFolder.c_str());
    }
};

TEST_F(StagedModuleFixture, KernelVersion20IsOneSharedObject)
{
    auto* first = static_cast<IDrawcore*>(system->GetInterface(kv::FourCC("IRKL"), 20));
    ASSERT_NE(first, nullptr);
    auto* second = static_cast<IDrawcore*>(system->GetInterface(kv::FourCC("IRKL"), 20));
    EXPECT_EQ(first, second);
    EXPECT_EQ(system->GetInterface(kv::FourCC("IRKL"), 19), nullptr);
    EXPECT_EQ(first->Release(), 1);
    EXPECT_EQ(second->Release(), 0);
}

} // namespace
