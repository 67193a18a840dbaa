/*
 * Checks the arithmetic of pixel formats and image levels, and the image object built on it. Bit
 * counts and row bytes lead to level sizes, the sizes decide what is allocated or refused, and the
 * copies in and out move rows within those sizes. The converters and the table that selects them
 * are tested on small byte strings. Tests that create images or converted blocks share a fixture
 * which compares the number of live blocks before and after, so each of them has to release what
 * it made.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "engine/image/image.h"
#include "engine/image/pixel_format.h"

using kv::CImage;

namespace {

// The count is taken when the fixture is constructed, before the test body runs, and must be the
// same at TearDown. An image that is not released makes its test fail.
class ImageTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(kv::core::StaticMemory().GetLiveBlocks(), m_liveBlocks); }

private:
    int32_t m_liveBlocks = kv::core::StaticMemory().GetLiveBlocks();
};

// Bytes count up from 1, so a copied byte shows the offset it came from. At a size of 256 the last
// one wraps to 0 and the values are still all different.
std::vector<uint8_t> Sequence(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i + 1);
    return bytes;
}

// Copies exactly the bytes the image reports for the level, so a comparison also catches a wrong
// length.
std::vector<uint8_t> Level(CImage& image, uint32_t level)
{
    const auto* bytes = static_cast<const uint8_t*>(image.GetMip(level));
    return {bytes, bytes + image.GetLevelBytes(level)};
}

} // namespace

// Row bytes are width times bits divided by 8: ten pixels of 24 bits take 30 bytes, and of 4 bits
// 5. Formats are given as plain numbers so that values without bits, up to 0xFFFFFFFF, can be
// checked to give 0.
TEST(PixelFormat, BitsAndRowBytesFollowTheFormatTable)
{
    struct Case {
        uint32_t format;
        uint32_t bits;
        uint32_t rowBytesOf10; // a row 10 pixels wide
    };
    const Case cases[] = {
        {0, 0, 0},    {1, 24, 30},  {2, 32, 40}, {3, 32, 40},  {4, 16, 20}, {5, 16, 20},
        {6, 16, 20},  {7, 16, 20},  {8, 8, 10},  {9, 8, 10},   {10, 8, 10}, {11, 16, 20},
        {12, 16, 20}, {13, 4, 5},   {14, 0, 0},  {15, 8, 10},  {16, 0, 0},  {17, 8, 10},
        {18, 0, 0},   {0xFFFFFFFF, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kv::BitsPerPixel(c.format), c.bits) << c.format;
        EXPECT_EQ(kv::ImageRowBytes(10, c.format), c.rowBytesOf10) << c.format;
    }
    EXPECT_EQ(kv::ImageRowBytes(3, FORMAT_DXT1), 1u) << "half a byte per pixel, rounded down";
}

// Each dimension is halved per level and may reach 0, so 256 x 128 at 32 bits ends with 2 x 1 in 8
// bytes and 1 x 0 in none. Compressed formats round up to whole blocks: DXT3 at 6 x 6 is 2 x 2
// blocks of 16 bytes, 64 in all, and its 3 x 3 level still takes one block.
TEST_F(ImageTest, LevelsAreAllocatedAtTheirByteSize)
{
    struct Case {
        const char* what;
        ImageFormat format;
        uint32_t width, height;
        // The number of entries is also the number of levels to create.
        std::vector<uint32_t> sizes;
    };
    const Case cases[] = {
        {"one DXT1 block", FORMAT_DXT1, 4, 4, {8}},
        {"DXT5 level 0", FORMAT_DXT5, 256, 256, {65536}},
        {"non-square chain reaches 1 x 0", FORMAT_A8R8G8B8, 256, 128,
         {131072, 32768, 8192, 2048, 512, 128, 32, 8, 0}},
        {"DXT1 levels below 4 x 4 keep one block", FORMAT_DXT1, 256, 256,
         {32768, 8192, 2048, 512, 128, 32, 8, 8, 8}},
        {"DXT3 counts partial blocks whole", FORMAT_DXT3, 6, 6, {64, 16, 16}},
        {"R8G8B8", FORMAT_R8G8B8, 5, 3, {45, 6}},
        {"DXT2 has no bits", FORMAT_DXT2, 16, 16, {0}},
    };
    for (const Case& c : cases) {
        CImage* image = CImage::Create(c.format, c.width, c.height, uint32_t(c.sizes.size()));
        ASSERT_NE(image, nullptr) << c.what;
        ASSERT_EQ(image->GetMipCount(), c.sizes.size()) << c.what;
        for (uint32_t level = 0; level < c.sizes.size(); ++level) {
            EXPECT_EQ(image->GetLevelBytes(level), c.sizes[level]) << c.what << " level " << level;
            // The block header shows what was really requested from the allocator, independent of
            // the size the image reports.
            const uint32_t allocated = kv::core::CMemory::HeaderOf(image->GetMip(level))->requestedSize;
            // A level of 0 bytes still gets a block of 1 byte, so its address is not null.
            EXPECT_EQ(allocated, c.sizes[level] ? c.sizes[level] : 1u) << c.what << " level " << level;
        }
        image->Release();
    }
}

TEST_F(ImageTest, SizesBeyondThirtyTwoBitsAreComputedAndRefused)
{
    // In 32 bits this product would come out as 2105032704, which looks like a usable size. The
    // wide result is what lets creation notice that the level is too large.
    EXPECT_EQ(kv::ImageLevelBytes(FORMAT_A8R8G8B8, 40000, 40000), 6400000000ull);
    EXPECT_EQ(kv::ImageLevelBytes(FORMAT_X8R8G8B8, 65536, 65536), 17179869184ull);
    EXPECT_EQ(kv::ImageLevelBytes(FORMAT_DXT5, 0xFFFFFFFF, 0xFFFFFFFF), 0x40000000ull * 0x40000000ull * 16);

    struct Case {
        ImageFormat format;
        uint32_t width, height, levels;
    };
    // The first three are refused for their size; DXT1 at that width needs 2^30 blocks of 8 bytes.
    // A8 at 4 x 4 is just 16 bytes, so there it is the count of 33 levels that is refused.
    const Case refused[] = {
        {FORMAT_X8R8G8B8, 65536, 65536, 1}, // 32 bits × 2^32 pixels wraps to 0 in 32-bit arithmetic
        {FORMAT_A8R8G8B8, 40000, 40000, 1},
        {FORMAT_DXT1, 0xFFFFFFFF, 4, 1},
        {FORMAT_A8, 4, 4, 33},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(CImage::Create(c.format, c.width, c.height, c.levels), nullptr) << c.width;
        // A constructor cannot return null, so it leaves an image with no levels and no size where
        // Create returns nothing. The caller still has to release it.
        CImage* empty = new CImage(c.format, c.width, c.height, c.levels);
        EXPECT_EQ(empty->GetMipCount(), 0u);
        EXPECT_EQ(empty->GetMip(0), nullptr);
        EXPECT_EQ(empty->GetWidth(), 0u);
        empty->Release();
    }
}

// The pitch is the distance between source rows, while the level itself stores them without gaps.
// For R8G8B8 at width 2 a row is 6 bytes, and pitch 10 puts the rows at 0, 10 and 20. For DXT1 at
// 8 x 8 a row of blocks is 16 bytes and covers four pixel rows, so with pitch 8 the second starts
// at 32.
TEST_F(ImageTest, CopyMipInCopiesRowsByPitchAndCountsEveryCall)
{
    struct Case {
        const char* what;
        ImageFormat format;
        uint32_t width, height, level;
        uint32_t pitch;
        ImageFormat sourceFormat;
        std::vector<uint32_t> sourceRowStarts; // where each copied row starts in the source
        uint32_t rowBytes;
    };
    const Case cases[] = {
        {"pitch equal to the row", FORMAT_A8R8G8B8, 2, 2, 0, 8, FORMAT_A8R8G8B8, {0, 8}, 8},
        {"wider pitch skips the rest of each row", FORMAT_R8G8B8, 2, 3, 0, 10, FORMAT_R8G8B8, {0, 10, 20}, 6},
        {"level 1 uses the halved size", FORMAT_A8, 8, 4, 1, 4, FORMAT_A8, {0, 4}, 4},
        {"DXT1 block rows: four pixel rows a pitch", FORMAT_DXT1, 8, 8, 0, 8, FORMAT_DXT1, {0, 32}, 16},
        {"DXT1 below one block arrives whole", FORMAT_DXT1, 2, 2, 0, 1, FORMAT_DXT1, {0}, 8},
        {"DXT5 with pitch 0 is read back to back", FORMAT_DXT5, 8, 4, 0, 0, FORMAT_DXT5, {0}, 32},
    };
    for (const Case& c : cases) {
        // The chain ends at the level under test, so level 1 of an 8 x 4 image is 4 x 2.
        CImage* image = CImage::Create(c.format, c.width, c.height, c.level + 1);
        ASSERT_NE(image, nullptr) << c.what;
        // The source bytes used in these cases go no higher than 48, so any byte the copy misses
        // stays visible as 0xEE.
        memset(image->GetMip(c.level), 0xEE, image->GetLevelBytes(c.level));
        const std::vector<uint8_t> source = Sequence(256);
        // The return value is the image's version, which is 1 after the first copy.
        EXPECT_EQ(image->CopyMipIn(c.level, source.data(), c.pitch, c.sourceFormat), 1u) << c.what;

        std::vector<uint8_t> expected;
        for (uint32_t start : c.sourceRowStarts)
            expected.insert(expected.end(), source.begin() + start, source.begin() + start + c.rowBytes);
        EXPECT_EQ(Level(*image, c.level), expected) << c.what;

        // Copying out with the same pitch puts each row back at the offset it came from, so the
        // rows can be compared with the source in place.
        std::vector<uint8_t> out(256, 0);
        image->CopyMipOut(c.level, out.data(), c.pitch, c.format);
        for (size_t row = 0; row < c.sourceRowStarts.size(); ++row) {
            const uint32_t start = c.sourceRowStarts[row];
            EXPECT_TRUE(std::equal(out.begin() + start, out.begin() + start + c.rowBytes, source.begin() + start))
                << c.what << " copied out, row " << row;
        }
        image->Release();
    }
}

// The version counts calls to CopyMipIn, whether or not any bytes were moved.
TEST_F(ImageTest, CopyInOfAnotherFormatCopiesNothingButRaisesTheVersion)
{
    CImage* image = CImage::Create(FORMAT_A8R8G8B8, 2, 2, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetVersion(), 0u);
    memset(image->GetMip(0), 0, 16);
    const std::vector<uint8_t> source = Sequence(16);
    // Both formats have 32 bits per pixel, yet nothing is copied: the formats have to be equal,
    // not just the same size.
    EXPECT_EQ(image->CopyMipIn(0, source.data(), 8, FORMAT_X8R8G8B8), 1u);
    EXPECT_EQ(Level(*image, 0), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(image->CopyMipIn(1, source.data(), 4, FORMAT_A8R8G8B8), 2u);
    EXPECT_EQ(image->CopyMipIn(5, source.data(), 4, FORMAT_A8R8G8B8), 3u) << "a level past the chain";
    EXPECT_EQ(Level(*image, 1), std::vector<uint8_t>(source.begin(), source.begin() + 4));

    // The filler shows that a copy out in another format leaves the target untouched. It does not
    // raise the version either, which stays at 3.
    std::vector<uint8_t> out(16, 0x55);
    image->CopyMipOut(0, out.data(), 8, FORMAT_X8R8G8B8);
    EXPECT_EQ(out, std::vector<uint8_t>(16, 0x55));
    EXPECT_EQ(image->GetVersion(), 3u);
    image->Release();
}

TEST_F(ImageTest, ConvertersRepackPixelsIntoNewBlocks)
{
    struct Case {
        const char* what;
        kv::PixelConverter converter;
        std::vector<uint8_t> input;
        std::vector<uint8_t> output;
    };
    // Going to 16 bits, the high nibble of each byte is kept and the first byte of a pair lands in
    // the low half: 0xFF and 0x80 give 0x8F, 0x10 and 0x0F give 0x01. Going to 32 bits, four input
    // bytes hold one whole pixel and the leftover byte is dropped.
    const Case cases[] = {
        {"24 to 32 bits adds an opaque byte", kv::ConvertRgb24ToXrgb32, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"24 to 32 bits drops a partial pixel", kv::ConvertRgb24ToXrgb32, {1, 2, 3, 4}, {1, 2, 3, 255}},
        {"32 to 16 bits keeps the top nibbles", kv::ConvertArgb32ToArgb16, {0xFF, 0x80, 0x10, 0x0F}, {0x8F, 0x01}},
        {"32 to 16 bits, two pixels", kv::ConvertArgb32ToArgb16, {0x12, 0x34, 0x56, 0x78, 0xF0, 0xE0, 0xD0, 0xC0},
         {0x31, 0x75, 0xEF, 0xCD}},
    };
    for (const Case& c : cases) {
        uint32_t size = 0;
        uint8_t* converted = c.converter(c.input.data(), uint32_t(c.input.size()), &size);
        ASSERT_NE(converted, nullptr) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(converted, converted + size), c.output) << c.what;
        // The converted block belongs to the caller, and the fixture would count it if it were not
        // freed.
        kv::core::StaticMemory().Free(converted);
    }
}

// A lookup is a single step from source to target. Format 3 is the target of 1 and also has a row
// of its own, while 7 is the target of 2 and has none.
TEST(PixelFormat, ConversionTableServesTheThreeLoadedFormats)
{
    struct Case {
        uint32_t source;
        uint32_t target; // 0 for no row
    };
    const Case cases[] = {{1, 3}, {2, 7}, {3, 12}, {13, 0}, {0, 0}, {7, 0}};
    for (const Case& c : cases) {
        const kv::SFormatConversion* row = kv::FindFormatConversion(c.source);
        if (!c.target) {
            EXPECT_EQ(row, nullptr) << c.source;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.source;
        EXPECT_EQ(row->target, c.target);
        EXPECT_NE(row->converter, nullptr);
    }
}
