// The engine's image loading on the staged core library: its plug-in
// manager finds both loader modules in the game folder and its file system
// opens the files.

#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "core/module_memory.h"
#include "core/testing/scratch_folder.h"
#include "core/testing/staged_core.h"
#include "engine/image/image_loading.h"
#include "engine/image/testing/dds_writer.h"
#include "engine/image/testing/png_writer.h"
#include "engine/base/testing/recording_drawcore.h"
#include "kv/IFileSystem.h"
#include "kv/IImage.h"
#include "kv/IMemory.h"
#include "kv/ISystem.h"

using kv::FourCC;

namespace {

// Copies one mip level into a vector so that it compares with ==. The caller supplies the size,
// which must not exceed what the level holds.
std::vector<uint8_t> Mip(IImage* image, uint32_t level, size_t bytes)
{
    const auto* at = static_cast<const uint8_t*>(image->GetMip(level));
    return std::vector<uint8_t>(at, at + bytes);
}

TEST(StagedImageLoading, GameFolderLoadersDecodePngAndDxt1)
{
    const kv::test::CScratchFolder data("kv_images");
    // An RGBA image of 7 by 5 has rows of 28 bytes, so width and height cannot be mixed up
    // unnoticed.
    const kv::testing::SPngLayout layout = {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false, false};
    const std::vector<uint8_t> rgba = kv::testing::MakePngPixels(layout, 7, 5);
    data.Write("Bitmaps/Cursor1.png", kv::testing::WritePng(layout, 7, 5, rgba));
    // Five levels are the full chain of a 16 by 16 image: 16, 8, 4, 2 and 1.
    const kv::testing::SDdsSurface surface = kv::testing::CompressedSurface(FourCC("DXT1"), 16, 16, 5);
    data.Write("Bitmaps/Floor.dds", kv::testing::WriteDds(surface));

    kv::test::CStagedCore core;
    ISystem* system = core.Start();
    ASSERT_NE(system, nullptr);
    auto* memory = static_cast<IMemory*>(system->GetInterface(FourCC("IMEM"), 1));
    auto* fileSystem = static_cast<IFileSystem*>(system->GetInterface(FourCC("FSYS"), 1));
    ASSERT_TRUE(memory && fileSystem);
    // The engine code of this test frees what the modules allocate.
    IMemory* ownMemory = kv::ModuleMemory();
    // The previous memory is saved first, because it has to be put back before the core's memory
    // is released at the end.
    kv::SetModuleMemory(memory);

    EXPECT_EQ(fileSystem->AddRootFolders(KV_GAME_DIR), RESULT_OK);
    EXPECT_EQ(fileSystem->AddRootFolders(KV_GAME_DIR "/Plugins/loader"), RESULT_OK);
    EXPECT_EQ(fileSystem->AddRootFolders(data.Path().c_str()), RESULT_OK);
    // Taken after the root folders are added, so what the file system keeps for them does not
    // count as a leak.
    const uint32_t usedBefore = memory->GetUsedMemory();
    {
        // The inner block destroys the kernel and the loading object before memory is compared
        // with the baseline.
        kv::testing::CRecordingDrawcore kernel;
        kv::CImageLoading loading;
        loading.DiscoverImageLoaders(system);
        EXPECT_EQ(loading.GetLoaderCount(), 2u);

        IImage* png = loading.LoadImage("Bitmaps/Cursor1.png", fileSystem, &kernel);
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(png->GetFormat(), FORMAT_A8R8G8B8);
        EXPECT_EQ(png->GetWidth(), 7u);
        EXPECT_EQ(png->GetHeight(), 5u);
        const std::vector<uint8_t> pixels = Mip(png, 0, rgba.size());
        for (size_t i = 0; i < rgba.size(); i += 4) {
            // The file stores R, G, B, A, while the image keeps B, G, R, A in memory: source bytes
            // 10, 20, 30, 40 must read back as 30, 20, 10, 40.
            const std::vector<uint8_t> expected = {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]};
            ASSERT_EQ(std::vector<uint8_t>(pixels.begin() + long(i), pixels.begin() + long(i) + 4), expected) << i / 4;
        }
        // A result of 0 shows that the caller held the only reference; the loader kept none.
        EXPECT_EQ(png->Release(), 0);

        IImage* dds = loading.LoadImage("Bitmaps/Floor.dds", fileSystem, &kernel);
        ASSERT_NE(dds, nullptr);
        EXPECT_EQ(dds->GetFormat(), FORMAT_DXT1);
        ASSERT_EQ(dds->GetMipCount(), 5u);
        // The compressed blocks must arrive unchanged, so each level is compared byte for byte
        // with the written surface.
        for (uint32_t level = 0; level < 5; ++level)
            EXPECT_EQ(Mip(dds, level, surface.levels[level].size()), surface.levels[level]) << level;
        EXPECT_EQ(dds->Release(), 0);
        EXPECT_EQ(loading.LoadImage("Bitmaps/Missing.png", fileSystem, &kernel), nullptr);
        loading.ClearImageLoaders();
    }
    // File data cached by the file system would otherwise be counted as still in use.
    fileSystem->FlushCache();
    EXPECT_EQ(memory->GetUsedMemory(), usedBefore);

    kv::SetModuleMemory(ownMemory);
    memory->Release();
    fileSystem->Release();
    // The system must reach zero here, with both interfaces already given back, before the core is
    // closed.
    EXPECT_EQ(system->Release(), 0);
    core.Close();
}

} // namespace
