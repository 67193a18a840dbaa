// The staged render module as the game reaches it: through Plugins/base.kv,
// CreateSystem and the plug-in manager's scan of the root folders, in a copy
// of the staged game folder's modules with the render settings the build
// ships.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/testing/scratch_folder.h"
#include "core/testing/staged_core.h"
#include "kv/IDrawcore.h"
#include "kv/IFileSystem.h"
#include "kv/ISystem.h"
#include "kv/Types.h"
#include "platform/files/files.h"

namespace {

struct StagedModuleFixture : ::testing::Test {
    std::string savedFolder = kv::files::CurrentFolder();
    kv::test::CScratchFolder home{"kv_staged_render"};
    kv::test::CStagedCore base;
    ISystem* system = nullptr;
    IFileSystem* fileSystem = nullptr;

    void SetUp() override
    {
        kv::test::CopyStagedGame(home.Path(), {"Plugins", "Drawcore.cfg"});
        ASSERT_TRUE(kv::files::SetCurrentFolder(home.Path().c_str()));
        system = base.Start("Plugins/base.kv");
        ASSERT_NE(system, nullptr);
        fileSystem = static_cast<IFileSystem*>(system->GetInterface(kv::FourCC("FSYS"), 1));
        ASSERT_NE(fileSystem, nullptr);
        ASSERT_EQ(fileSystem->AddRootFolders(home.Path().c_str()), RESULT_OK);
        ASSERT_EQ(fileSystem->AddRootFolders(home.At("Plugins").c_str()), RESULT_OK);
    }
    void TearDown() override
    {
        if (fileSystem)
            fileSystem->Release();
        if (system) {
            EXPECT_EQ(system->Release(), 0);
        }
        base.Close();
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

TEST_F(StagedModuleFixture, KernelOpensAModeOffscreenClearsAndPresents)
{
    auto* drawcore = static_cast<IDrawcore*>(system->GetInterface(kv::FourCC("IRKL"), 20));
    ASSERT_NE(drawcore, nullptr);
    ASSERT_EQ(drawcore->Init(), 1);
    ASSERT_EQ(drawcore->SetDisplayMode(64, 32, 32, 0, 0, 0), 1);

    const kv::test::CScratchFolder folder("drawcore-frames");
    setenv("KV_CAPTURE", folder.Path().c_str(), 1);
    const uint32_t colours[] = {0xFF336699, 0xFF996633};
    for (uint32_t colour : colours) {
        ASSERT_EQ(drawcore->BeginFrame(), 1);
        EXPECT_EQ(drawcore->Clear(CLEAR_TARGET | CLEAR_DEPTH, colour, 1.0f, 0), 1);
        EXPECT_EQ(drawcore->EndFrame(), 1);
        EXPECT_EQ(drawcore->Present(), 1);
    }
    unsetenv("KV_CAPTURE");
    EXPECT_EQ(drawcore->Shutdown(), 1);
    EXPECT_EQ(drawcore->Release(), 0);

    for (uint32_t frame = 0; frame < 2; ++frame) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        const std::string name = folder.At("frame0000" + std::to_string(frame) + ".png");
        ASSERT_TRUE(png_image_begin_read_from_file(&image, name.c_str())) << name;
        image.format = PNG_FORMAT_BGRA;
        std::vector<uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
        EXPECT_EQ(image.width, 64u);
        EXPECT_EQ(image.height, 32u);
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], colours[frame]) << "frame " << frame << " pixel " << i;
    }
}

} // namespace
