#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/testing/mutation_sweep.h"
#include "engine/image/testing/dds_writer.h"
#include "engine/image/testing/loader_fixture.h"
#include "plugins/ddsloader/dds_loader.h"

using kv::FourCC;
using kv::dds::CDdsLoader;
using kv::testing::CompressedSurface;
using kv::testing::SDdsSurface;
using kv::testing::SLevelsFreer;
using kv::testing::UncompressedSurface;
using kv::testing::WriteDds;

namespace {

using DdsLoaderTest = kv::testing::CLoaderObjectFixture<CDdsLoader>;

TEST_F(DdsLoaderTest, PixelFormatFollowsCodeOrBitCountAndMasks)
{
    struct Case {
        const char* name;
        uint32_t fourCC;
        uint32_t bitCount, greenMask, alphaMask;
        ImageFormat expected; // FORMAT_UNKNOWN: the file is refused
    };
    const Case cases[] = {
        {"DXT1", FourCC("DXT1"), 0, 0, 0, FORMAT_DXT1},
        {"DXT2", FourCC("DXT2"), 0, 0, 0, FORMAT_DXT2},
        {"DXT3", FourCC("DXT3"), 0, 0, 0, FORMAT_DXT3},
        {"DXT4", FourCC("DXT4"), 0, 0, 0, FORMAT_DXT4},
        {"DXT5", FourCC("DXT5"), 0, 0, 0, FORMAT_DXT5},
        {"24-bit", 0, 24, 0xFF00, 0, FORMAT_R8G8B8},
        {"32-bit with alpha", 0, 32, 0xFF00, 0xFF000000, FORMAT_A8R8G8B8},
        {"32-bit without alpha", 0, 32, 0xFF00, 0, FORMAT_X8R8G8B8},
        {"A1R5G5B5", 0, 16, 0x3E0, 0x8000, FORMAT_A1R5G5B5},
        {"A4R4G4B4", 0, 16, 0xF0, 0xF000, FORMAT_A4R4G4B4},
        {"A8R3G3B2", 0, 16, 0x1C, 0xFF00, FORMAT_A8R3G3B2},
        {"R5G6B5", 0, 16, 0x7E0, 0, FORMAT_R5G6B5},
        {"X1R5G5B5", 0, 16, 0x3E0, 0, FORMAT_X1R5G5B5},
        {"X4R4G4B4", 0, 16, 0xF0, 0, FORMAT_X4R4G4B4},
        {"another code is read by its bit count", FourCC("ABCD"), 32, 0xFF00, 0, FORMAT_X8R8G8B8},
        {"16-bit of another layout", 0, 16, 0xFF, 0, FORMAT_UNKNOWN},
        {"8-bit", 0, 8, 0, 0, FORMAT_UNKNOWN},
        {"another code without a bit count", FourCC("ATI2"), 0, 0, 0, FORMAT_UNKNOWN},
    };
    for (const Case& c : cases) {
        const bool compressed = c.fourCC && c.bitCount == 0 && c.expected != FORMAT_UNKNOWN;
        SDdsSurface surface = compressed ? CompressedSurface(c.fourCC, 8, 8, 1)
                                         : UncompressedSurface(c.bitCount, c.greenMask, c.alphaMask, 8, 8, 1);
        surface.fourCC = c.fourCC;
        SImageDesc descriptor;
        SLevelsFreer freer{&descriptor};
        const int32_t result = Load(loader, WriteDds(surface), &descriptor);
        if (c.expected == FORMAT_UNKNOWN) {
            // A layout without a format id would reach the kernel as an image
            // it cannot make: such files are damaged, with nothing allocated.
            EXPECT_EQ(result, kv::LOAD_BAD_FILE) << c.name;
            EXPECT_EQ(descriptor.levels, nullptr) << c.name;
            EXPECT_EQ(LiveBlocksSinceMark(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(result, 0) << c.name;
        EXPECT_EQ(descriptor.format, c.expected) << c.name;
        ASSERT_EQ(descriptor.levelCount, 1u) << c.name;
        EXPECT_EQ(+descriptor.levels[0].byteSize, surface.levels[0].size()) << c.name;
        EXPECT_EQ(0, memcmp(descriptor.levels[0].pixels, surface.levels[0].data(), surface.levels[0].size()))
            << c.name;
    }
}

TEST_F(DdsLoaderTest, LevelsHalveWithoutLowerLimitAndKeepTheFileBytes)
{
    struct Level {
        uint32_t width, height, pitch, byteSize;
    };
    struct Case {
        const char* name;
        SDdsSurface surface;
        ImageFormat format;
        std::vector<Level> levels;
    };
    const Case cases[] = {
        {"256 x 256 DXT1, levels of 4 x 4 and below take one block",
         CompressedSurface(FourCC("DXT1"), 256, 256, 9),
         FORMAT_DXT1,
         {{256, 256, 128, 32768},
          {128, 128, 64, 8192},
          {64, 64, 32, 2048},
          {32, 32, 16, 512},
          {16, 16, 8, 128},
          {8, 8, 4, 32},
          {4, 4, 2, 8},
          {2, 2, 2, 8},
          {1, 1, 2, 8}}},
        {"256 x 256 DXT5", CompressedSurface(FourCC("DXT5"), 256, 256, 2), FORMAT_DXT5,
         {{256, 256, 256, 65536}, {128, 128, 128, 16384}}},
        {"6 x 10 DXT3 takes whole blocks", CompressedSurface(FourCC("DXT3"), 6, 10, 2), FORMAT_DXT3,
         {{6, 10, 8, 96}, {3, 5, 4, 32}}},
        {"64 x 64 32-bit with alpha, no mip flag", UncompressedSurface(32, 0xFF00, 0xFF000000, 64, 64, 1),
         FORMAT_A8R8G8B8,
         {{64, 64, 256, 16384}}},
        {"256 x 64 24-bit chain of 9",
         UncompressedSurface(24, 0xFF00, 0, 256, 64, 9),
         FORMAT_R8G8B8,
         {{256, 64, 768, 49152},
          {128, 32, 384, 12288},
          {64, 16, 192, 3072},
          {32, 8, 96, 768},
          {16, 4, 48, 192},
          {8, 2, 24, 48},
          {4, 1, 12, 12},
          {2, 0, 6, 0},
          {1, 0, 3, 0}}},
    };
    for (const Case& c : cases) {
        SImageDesc descriptor;
        SLevelsFreer freer{&descriptor};
        ASSERT_EQ(Load(loader, WriteDds(c.surface), &descriptor), 0) << c.name;
        EXPECT_EQ(descriptor.format, c.format) << c.name;
        ASSERT_EQ(descriptor.levelCount, c.levels.size()) << c.name;
        for (size_t i = 0; i < c.levels.size(); ++i) {
            const SImageLevel& level = descriptor.levels[i];
            EXPECT_EQ(+level.width, c.levels[i].width) << c.name << " level " << i;
            EXPECT_EQ(+level.height, c.levels[i].height) << c.name << " level " << i;
            EXPECT_EQ(+level.pitch, c.levels[i].pitch) << c.name << " level " << i;
            ASSERT_EQ(+level.byteSize, c.levels[i].byteSize) << c.name << " level " << i;
            ASSERT_EQ(c.surface.levels[i].size(), +level.byteSize) << c.name << " level " << i;
            EXPECT_EQ(std::vector<uint8_t>(level.pixels, level.pixels + level.byteSize), c.surface.levels[i])
                << c.name << " level " << i;
        }
    }
}

TEST_F(DdsLoaderTest, ImpossibleHeadersAreRefusedWithNothingAllocated)
{
    struct Case {
        const char* name;
        uint32_t width, height;
        bool hasMipCount;
        uint32_t mipCount;
    };
    const Case cases[] = {
        {"width 0", 0, 16, true, 1},
        {"height 0", 16, 0, true, 1},
        {"width above 16384", 16385, 4, false, 1},
        {"height above 16384", 4, 16385, false, 1},
        {"mip count 0", 16, 16, true, 0},
        {"mip count beyond the chain", 16, 4, true, 6},
        {"mip count far beyond the chain", 256, 256, true, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SDdsSurface surface = CompressedSurface(FourCC("DXT1"), 16, 16, 1);
        surface.width = c.width;
        surface.height = c.height;
        surface.hasMipCount = c.hasMipCount;
        surface.mipCount = c.mipCount;
        surface.levels.push_back(std::vector<uint8_t>(4096, 0));
        SImageDesc descriptor;
        EXPECT_EQ(Load(loader, WriteDds(surface), &descriptor), kv::LOAD_BAD_FILE) << c.name;
        EXPECT_EQ(descriptor.levels, nullptr) << c.name;
        EXPECT_EQ(descriptor.levelCount, 0u) << c.name;
        EXPECT_EQ(LiveBlocksSinceMark(), 0) << c.name;
    }
    // The largest side still allowed loads.
    SImageDesc descriptor;
    SLevelsFreer freer{&descriptor};
    EXPECT_EQ(Load(loader, WriteDds(CompressedSurface(FourCC("DXT1"), 16384, 4, 15)), &descriptor), 0);
}

TEST_F(DdsLoaderTest, NullStreamAndWrongTagGiveTheirResults)
{
    SImageDesc descriptor{};
    EXPECT_EQ(loader->Load(nullptr, &descriptor), kv::LOAD_NULL_STREAM);
    std::vector<uint8_t> bytes = WriteDds(CompressedSurface(FourCC("DXT1"), 4, 4, 1));
    bytes[3] = 'X';
    EXPECT_EQ(Load(loader, bytes, &descriptor), kv::LOAD_BAD_FILE);
    EXPECT_EQ(descriptor.levels, nullptr);
}

// Every cut of a valid file fails cleanly: no level array left, no block
// kept, no byte read beyond the file (the sanitizer build checks that).
TEST_F(DdsLoaderTest, EveryTruncationFailsWithEverythingFreed)
{
    const SDdsSurface surfaces[] = {
        CompressedSurface(FourCC("DXT1"), 16, 8, 5),
        UncompressedSurface(24, 0xFF00, 0, 8, 4, 4),
    };
    for (const SDdsSurface& surface : surfaces) {
        const std::vector<uint8_t> file = WriteDds(surface);
        for (size_t cut = 0; cut < file.size(); ++cut) {
            SImageDesc descriptor;
            const std::vector<uint8_t> part(file.begin(), file.begin() + cut);
            EXPECT_NE(Load(loader, part, &descriptor), 0) << cut;
            EXPECT_EQ(descriptor.levels, nullptr) << cut;
            ASSERT_EQ(LiveBlocksSinceMark(), 0) << cut;
        }
        SImageDesc descriptor;
        SLevelsFreer freer{&descriptor};
        EXPECT_EQ(Load(loader, file, &descriptor), 0);
    }
}

TEST_F(DdsLoaderTest, AcceptsOnlyTheExactExtension)
{
    const struct {
        const char* extension;
        bool accepted;
    } cases[] = {{".dds", true}, {".DDS", false}, {".Dds", false}, {"dds", false}, {".dds ", false}, {".png", false},
                 {"", false},    {nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(loader->CanLoad(c.extension) != 0, c.accepted) << (c.extension ? c.extension : "null");
}

TEST_F(DdsLoaderTest, EachObjectCountsItsOwnReferences)
{
    const int32_t before = CDdsLoader::LiveObjects();
    auto* second = static_cast<IImageLoader*>(CDdsLoader::CreatePlugIn(system, &kv::dds::g_descriptor));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, loader);
    EXPECT_EQ(CDdsLoader::LiveObjects(), before + 1);

    EXPECT_EQ(second->QueryInterface(FourCC("ILPI")), second);
    EXPECT_EQ(second->QueryInterface(0), second);
    EXPECT_EQ(second->QueryInterface(FourCC("IIMG")), nullptr);
    EXPECT_EQ(second->Release(), 2);
    EXPECT_EQ(second->Release(), 1);
    // The last reference of the second object destroys it, while the first
    // object lives on.
    EXPECT_EQ(second->Release(), 0);
    EXPECT_EQ(CDdsLoader::LiveObjects(), before);
    EXPECT_EQ(loader->AddRef(), 2);
    EXPECT_EQ(loader->Release(), 1);
    EXPECT_EQ(loader->Reserved(1, 2), 0);
}

TEST_F(DdsLoaderTest, ForeignDescriptorGetsNoObject)
{
    SPlugInDescriptor foreign = kv::dds::g_descriptor;
    foreign.id = FourCC("LPNG");
    const int32_t before = CDdsLoader::LiveObjects();
    EXPECT_EQ(CDdsLoader::CreatePlugIn(system, &foreign), nullptr);
    EXPECT_EQ(CDdsLoader::CreatePlugIn(system, nullptr), nullptr);
    EXPECT_EQ(CDdsLoader::CreatePlugIn(nullptr, &kv::dds::g_descriptor), nullptr);
    EXPECT_EQ(CDdsLoader::LiveObjects(), before);
}

TEST_F(DdsLoaderTest, FlipAndMirrorRewriteTheFirstLevel)
{
    // 3 x 2 pixels of 2 bytes: rows "ab cd ef" / "gh ij kl".
    SDdsSurface surface = UncompressedSurface(16, 0x7E0, 0, 3, 2, 1);
    surface.levels[0] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'};
    const struct {
        const char* name;
        bool (*rewrite)(SImageDesc*);
        const char* expected;
    } cases[] = {
        {"flip", CDdsLoader::FlipLevelVertical, "ghijklabcdef"},
        {"mirror", CDdsLoader::MirrorLevelHorizontal, "efcdabklijgh"},
    };
    for (const auto& c : cases) {
        SImageDesc descriptor;
        SLevelsFreer freer{&descriptor};
        ASSERT_EQ(Load(loader, WriteDds(surface), &descriptor), 0);
        ASSERT_TRUE(c.rewrite(&descriptor)) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(descriptor.levels[0].pixels), 12), c.expected) << c.name;
    }
}


TEST_F(DdsLoaderTest, DamagedFilesFailWithEverythingFreedOrLoadWhole)
{
    const SDdsSurface surfaces[] = {
        CompressedSurface(FourCC("DXT5"), 16, 8, 3),
        UncompressedSurface(16, 0x7E0, 0, 8, 4, 2),
    };
    for (const SDdsSurface& surface : surfaces) {
        const kv::test::SSweepReport report =
            kv::test::RunMutationSweep(WriteDds(surface), {}, [&](const std::vector<uint8_t>& bytes) {
                SImageDesc descriptor;
                SLevelsFreer freer{&descriptor};
                const int32_t result = Load(loader, bytes, &descriptor);
                if (result != 0) {
                    EXPECT_EQ(descriptor.levels, nullptr);
                }
                return result == 0;
            });
        EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    }
}

} // namespace
