#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "core/testing/mutation_sweep.h"
#include "engine/image/testing/loader_fixture.h"
#include "engine/image/testing/png_writer.h"
#include "plugins/pngloader/png_loader.h"

using kv::FourCC;
using kv::png::CPngLoader;
using kv::testing::MakePngPixels;
using kv::testing::SLevelsFreer;
using kv::testing::SPngLayout;
using kv::testing::WritePng;

namespace {

using PngLoaderTest = kv::testing::CLoaderObjectFixture<CPngLoader>;

std::vector<uint8_t> ToBgra(const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> bgra(rgba.size());
    for (size_t i = 0; i < rgba.size(); i += 4) {
        bgra[i] = rgba[i + 2];
        bgra[i + 1] = rgba[i + 1];
        bgra[i + 2] = rgba[i];
        bgra[i + 3] = rgba[i + 3];
    }
    return bgra;
}

const SPngLayout kLayouts[] = {
    {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false},
    {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false, false, false},
    {"RGB 8 with a tRNS key", PNG_COLOR_TYPE_RGB, 8, false, true, false},
    {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, false, false},
    {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, false, false},
    {"grey 2 with a tRNS key", PNG_COLOR_TYPE_GRAY, 2, false, true, false},
    {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false, false, false},
    {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, false},
    {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false, false, false},
    {"palette 8 with tRNS alpha", PNG_COLOR_TYPE_PALETTE, 8, false, true, false},
    {"palette 2 with tRNS alpha", PNG_COLOR_TYPE_PALETTE, 2, false, true, false},
    {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false, false, false},
    {"RGBA 16 sRGB", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, true},
    {"RGB 16 sRGB", PNG_COLOR_TYPE_RGB, 16, false, false, true},
    {"grey 16 sRGB", PNG_COLOR_TYPE_GRAY, 16, false, false, true},
    {"RGBA 8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false, false},
    {"palette 4 with tRNS alpha, interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true, false},
    {"grey 16 sRGB interlaced", PNG_COLOR_TYPE_GRAY, 16, true, false, true},
    {"RGBA 16 sRGB interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false, true},
    {"grey and alpha 16 sRGB interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false, true},
    {"RGB 16 sRGB with a tRNS key, interlaced", PNG_COLOR_TYPE_RGB, 16, true, true, true},
};

TEST_F(PngLoaderTest, EveryLayoutDecodesToOneTopDownBgraLevel)
{
    const struct {
        uint32_t width, height;
    } sizes[] = {{1, 1}, {13, 7}, {32, 9}};
    for (const SPngLayout& layout : kLayouts) {
        for (const auto& size : sizes) {
            const std::vector<uint8_t> rgba = MakePngPixels(layout, size.width, size.height);
            SImageDesc descriptor;
            SLevelsFreer freer{&descriptor};
            ASSERT_EQ(Load(loader, WritePng(layout, size.width, size.height, rgba), &descriptor), 0)
                << layout.name << " " << size.width << "x" << size.height;
            EXPECT_EQ(descriptor.format, FORMAT_A8R8G8B8) << layout.name;
            ASSERT_EQ(descriptor.levelCount, 1u) << layout.name;
            const SImageLevel& level = descriptor.levels[0];
            EXPECT_EQ(+level.width, size.width) << layout.name;
            EXPECT_EQ(+level.height, size.height) << layout.name;
            EXPECT_EQ(+level.bytesPerPixel, 4) << layout.name;
            EXPECT_EQ(+level.pitch, size.width * 4) << layout.name;
            ASSERT_EQ(+level.byteSize, rgba.size()) << layout.name;
            const std::vector<uint8_t> decoded(level.pixels, level.pixels + level.byteSize);
            EXPECT_EQ(decoded, ToBgra(rgba)) << layout.name << " " << size.width << "x" << size.height;
        }
    }
}

// Streams that hold their bytes are decoded in place, the others read
// into a block first: every cut fails cleanly on both roads.
TEST_F(PngLoaderTest, EveryTruncationFailsWithEverythingFreed)
{
    const SPngLayout layouts[] = {kLayouts[0], kLayouts[16], kLayouts[18]};
    for (const bool content : {true, false}) {
        for (const SPngLayout& layout : layouts) {
            const std::vector<uint8_t> file = WritePng(layout, 11, 6, MakePngPixels(layout, 11, 6));
            for (size_t cut = 0; cut <= file.size(); ++cut) {
                SImageDesc descriptor;
                const std::vector<uint8_t> part(file.begin(), file.begin() + cut);
                const int32_t result = Load(loader, part, &descriptor, content);
                // The last bytes are the end chunk, which the decoder never
                // needs to read.
                if (result == 0) {
                    EXPECT_GE(cut, file.size() - 12) << layout.name << " " << cut;
                    kv::FreeImageLevels(&descriptor);
                    continue;
                }
                EXPECT_EQ(descriptor.levels, nullptr) << cut;
                ASSERT_EQ(LiveBlocksSinceMark(), 0) << layout.name << " " << cut;
            }
        }
    }
}

// A file without colour-space chunks holds linear light when its samples
// are 16-bit; interlacing changes nothing in how it decodes.
TEST_F(PngLoaderTest, InterlacedWideSamplesDecodeAsTheirPlainLayout)
{
    const int colorTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_GRAY_ALPHA,
                              PNG_COLOR_TYPE_RGB_ALPHA};
    for (const int colorType : colorTypes) {
        for (const bool srgb : {false, true}) {
            std::vector<uint8_t> decoded[2];
            for (const bool interlaced : {false, true}) {
                const SPngLayout layout = {"16-bit", colorType, 16, interlaced, false, srgb};
                SImageDesc descriptor;
                SLevelsFreer freer{&descriptor};
                ASSERT_EQ(Load(loader, WritePng(layout, 19, 11, MakePngPixels(layout, 19, 11)), &descriptor), 0);
                decoded[interlaced].assign(descriptor.levels[0].pixels,
                                           descriptor.levels[0].pixels + descriptor.levels[0].byteSize);
            }
            EXPECT_EQ(decoded[1], decoded[0]) << "colour type " << colorType << (srgb ? " sRGB" : " untagged");
        }
    }
}

TEST_F(PngLoaderTest, DamagedFilesAreRefused)
{
    const SPngLayout layout = kLayouts[0];
    const std::vector<uint8_t> valid = WritePng(layout, 8, 8, MakePngPixels(layout, 8, 8));
    const struct {
        const char* name;
        size_t offset;
        uint8_t value;
    } cases[] = {
        {"signature", 1, 'X'},
        {"header chunk checksum", 29, 0},
        {"width high byte", 16, 0x80},
        {"image data byte", 50, 0x5A},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file = valid;
        file[c.offset] ^= c.value ? c.value : 0xFF;
        SImageDesc descriptor;
        EXPECT_NE(Load(loader, file, &descriptor), 0) << c.name;
        EXPECT_EQ(descriptor.levels, nullptr) << c.name;
        EXPECT_EQ(LiveBlocksSinceMark(), 0) << c.name;
    }
    SImageDesc descriptor{};
    EXPECT_EQ(loader->Load(nullptr, &descriptor), kv::LOAD_NULL_STREAM);
}

TEST_F(PngLoaderTest, SidesAbove16384AreRefused)
{
    const SPngLayout layout = {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, false, false};
    const struct {
        uint32_t width, height;
        bool accepted;
    } cases[] = {{16384, 1, true}, {16385, 1, false}, {1, 16385, false}};
    for (const auto& c : cases) {
        SImageDesc descriptor;
        SLevelsFreer freer{&descriptor};
        const int32_t result =
            Load(loader, WritePng(layout, c.width, c.height, MakePngPixels(layout, c.width, c.height)), &descriptor);
        EXPECT_EQ(result == 0, c.accepted) << c.width << "x" << c.height;
    }
}

// The PNG chunk checksum, so that a changed header still reads as intact.
uint32_t ChunkCrc(const uint8_t* bytes, size_t count)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

TEST_F(PngLoaderTest, TinyFilesClaimingHugeImagesAreRefusedBeforeTheImageIsTaken)
{
    const SPngLayout layout = {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, false, false};
    const std::vector<uint8_t> small = WritePng(layout, 1, 1, MakePngPixels(layout, 1, 1));
    const struct {
        uint32_t width, height;
        bool accepted;
    } cases[] = {{1, 1, true}, {16384, 16384, false}, {16384, 1, false}, {1000, 1000, false}};
    kv::core::CMemory& manager = kv::core::StaticMemory();
    for (const auto& c : cases) {
        std::vector<uint8_t> file = small;
        // The header chunk's width and height (big-endian), then its checksum
        // over the type and the data.
        for (int i = 0; i < 4; ++i) {
            file[16 + i] = uint8_t(c.width >> (24 - 8 * i));
            file[20 + i] = uint8_t(c.height >> (24 - 8 * i));
        }
        const uint32_t crc = ChunkCrc(&file[12], 17);
        for (int i = 0; i < 4; ++i)
            file[29 + i] = uint8_t(crc >> (24 - 8 * i));
        const uint64_t ceiling = std::max(manager.GetPeakBytes(), manager.GetLiveBytes() + (1u << 20));
        SImageDesc descriptor;
        SLevelsFreer freer{&descriptor};
        EXPECT_EQ(Load(loader, file, &descriptor) == 0, c.accepted) << c.width << "x" << c.height;
        EXPECT_LE(manager.GetPeakBytes(), ceiling) << c.width << "x" << c.height;
    }
}

TEST_F(PngLoaderTest, AcceptsOnlyTheExactExtension)
{
    const struct {
        const char* extension;
        bool accepted;
    } cases[] = {{".png", true}, {".PNG", false}, {"png", false}, {".dds", false}, {nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(loader->CanLoad(c.extension) != 0, c.accepted) << (c.extension ? c.extension : "null");
}


TEST_F(PngLoaderTest, DamagedFilesFailWithEverythingFreedOrLoadWhole)
{
    for (const SPngLayout& layout : {kLayouts[0], kLayouts[10], kLayouts[15]}) {
        const std::vector<uint8_t> valid = WritePng(layout, 12, 9, MakePngPixels(layout, 12, 9));
        const kv::test::SSweepReport report =
            kv::test::RunMutationSweep(valid, {}, [&](const std::vector<uint8_t>& bytes) {
                SImageDesc descriptor;
                SLevelsFreer freer{&descriptor};
                const int32_t result = Load(loader, bytes, &descriptor);
                if (result != 0) {
                    EXPECT_EQ(descriptor.levels, nullptr);
                }
                return result == 0;
            });
        EXPECT_TRUE(report.problems.empty()) << layout.name << ": " << report.problems.front();
    }
}

} // namespace
