// Library members the GUI module carries for the interface: the stream
// declaration's file form, the image level copy, pixel sizes and the array
// made at a count.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/dynamic_array.h"
#include "core/memory.h"
#include "core/module_memory.h"
#include "core/testing/module_memory_scope.h"
#include "engine/geometry/stream_declaration.h"
#include "engine/geometry/vertex_stream.h"
#include "engine/image/image.h"
#include "engine/image/pixel_format.h"
#include "kv/IStream.h"

namespace kv {
namespace {

// SetUp makes the fixture's own manager the module's memory. TearDown restores the saved one while
// the memory member still exists, so the module is not left pointing at a destroyed manager.
struct LibraryExtrasTest : ::testing::Test {
    test::CModuleMemoryScope savedMemory;
    core::CMemory memory;
    void SetUp() override { SetModuleMemory(&memory); }
    void TearDown() override { savedMemory.Restore(); }
};

TEST_F(LibraryExtrasTest, StreamDeclarationIsSavedAsCountsAndComponentWords)
{
    auto* declaration = new CStreamDeclaration;
    const SStreamComponent first[] = {{COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_COLOR, USAGE_DIFFUSE}};
    const SStreamComponent second[] = {{COMPONENT_FLOAT2, USAGE_TEX1}};
    // The calls name 0 and 2 and skip 1, and the gap is saved too. The expected words are 3 for
    // the slots 0 to 2, then 2 with its two pairs, 0 for slot 1, and 1 with its pair.
    declaration->AddComponents(0, 2, first);
    declaration->AddComponents(2, 1, second);
    IStream* stream = memory.CreateMemoryStream(0, 64, "declaration");
    EXPECT_EQ(SaveStreamDeclaration(stream, declaration), 1);
    // The division rounds down, so the check below stops the test if the size is not a whole
    // number of words.
    std::vector<int32_t> words(size_t(stream->GetSize()) / 4);
    ASSERT_EQ(words.size() * 4, size_t(stream->GetSize()));
    std::memcpy(words.data(), stream->GetContent(), words.size() * 4);
    const std::vector<int32_t> expected = {3, 2, COMPONENT_FLOAT3, USAGE_POSITION, COMPONENT_COLOR, USAGE_DIFFUSE,
                                           0, 1, COMPONENT_FLOAT2, USAGE_TEX1};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(SaveStreamDeclaration(nullptr, declaration), 0);
    stream->Release();
    declaration->Release();
}

TEST_F(LibraryExtrasTest, ComponentAndPixelSizesByTable)
{
    const uint32_t componentBytes[] = {16, 12, 8, 4, 4, 2, 4, 0};
    for (uint32_t type = 0; type < 8; ++type)
        EXPECT_EQ(StreamComponentSize(type), componentBytes[type]) << type;
    // The index is the format number, so the order of the rows matters. Sizes are in bits because
    // format 13 takes only 4, less than a byte.
    const uint32_t bits[] = {0, 24, 32, 32, 16, 16, 16, 16, 8, 8, 8, 16, 16, 4, 0, 8, 0, 8, 0};
    for (uint32_t format = 0; format < 19; ++format)
        EXPECT_EQ(BitsPerPixel(format), bits[format]) << format;
}

TEST_F(LibraryExtrasTest, ImageLevelCopyFillsTheLevelAndCountsIt)
{
    // Level 1 of a 4 x 2 image is 2 x 1: two pixels of 4 bytes, hence the row of 8 bytes in
    // CopyMipOut.
    CImage* image = CImage::Create(FORMAT_A8R8G8B8, 4, 2, 2);
    ASSERT_NE(image, nullptr);
    const std::vector<uint32_t> level1 = {0xFF112233u, 0xFF445566u};
    const uint32_t version = image->GetVersion();
    EXPECT_EQ(CopyImageLevel(*image, 1, level1.data()), version + 1);
    std::vector<uint32_t> out(2);
    image->CopyMipOut(1, out.data(), 8, FORMAT_A8R8G8B8);
    EXPECT_EQ(out, level1);
    image->Release();
}

TEST_F(LibraryExtrasTest, ArrayMadeAtACountHoldsThatManyElements)
{
    CDynamicArray array(5, 24);
    EXPECT_EQ(array.GetCount(), 5u);
    EXPECT_EQ(array.GetCapacity(), 5u);
    // Three elements of 24 bytes lie between them: 3 x 24 = 72.
    EXPECT_EQ(static_cast<uint8_t*>(array.ElementAt(3)) - static_cast<uint8_t*>(array.ElementAt(0)), 72);
    // Count and capacity are both 5 here, so one more element forces the array to grow.
    EXPECT_NE(array.AddCount(1), CDynamicArray::ADD_FAILED);
    EXPECT_EQ(array.GetCount(), 6u);
}

} // namespace
} // namespace kv
