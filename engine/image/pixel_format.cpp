/*
 * Works out how many bytes pixel rows and image levels take in each format, and rewrites pixel
 * blocks for a kernel that refuses the loaded format. The size functions build on BitsPerPixel,
 * which answers 0 for formats it cannot size, so the rows and levels of those come out as 0 bytes.
 * For a conversion, FindFormatConversion picks a table row and the caller runs its converter,
 * which returns a new block and leaves the source pixels untouched.
 */
#include "engine/image/pixel_format.h"

#include <algorithm>
#include <cstring>

#include "core/module_memory.h"
#include "kv/IMemory.h"

namespace kv {

uint32_t BitsPerPixel(uint32_t format)
{
    switch (format) {
    case FORMAT_R8G8B8:
        return 24;
    case FORMAT_A8R8G8B8:
    case FORMAT_X8R8G8B8:
        return 32;
    case FORMAT_R5G6B5:
    case FORMAT_X1R5G5B5:
    case FORMAT_A1R5G5B5:
    case FORMAT_A4R4G4B4:
    case FORMAT_A8R3G3B2:
    case FORMAT_X4R4G4B4:
        return 16;
    case FORMAT_R3G3B2:
    case FORMAT_A8:
    case FORMAT_P8:
    case FORMAT_DXT3:
    case FORMAT_DXT5:
        return 8;
    case FORMAT_DXT1:
        return 4;
    default:
        return 0;
    }
}

uint32_t ImageRowBytes(uint32_t width, uint32_t format)
{
    // The product is formed in 64 bits so a large width cannot wrap before the division. DXT1 at
    // width 8 gives 8 * 4 / 8 = 4 bytes, and four such rows make the 16 bytes of two blocks.
    return uint32_t(uint64_t(width) * BitsPerPixel(format) / 8);
}

bool IsCompressedFormat(uint32_t format)
{
    return format >= FORMAT_DXT1 && format <= FORMAT_DXT5;
}

uint32_t CompressedBlockBytes(uint32_t format)
{
    if (!IsCompressedFormat(format))
        return 0;
    return format == FORMAT_DXT1 ? 8 : 16;
}

uint64_t ImageLevelBytes(uint32_t format, uint32_t width, uint32_t height)
{
    if (IsCompressedFormat(format)) {
        // DXT2 and DXT4 have no bits per pixel: their levels hold nothing.
        if (BitsPerPixel(format) == 0)
            return 0;
        // Rounds up to whole blocks: width 5 gives (5 + 3) / 4 = 2, and width 0 is raised to 1.
        const uint64_t blocksWide = std::max<uint64_t>(1, (uint64_t(width) + 3) / 4);
        const uint64_t blocksHigh = std::max<uint64_t>(1, (uint64_t(height) + 3) / 4);
        return blocksWide * blocksHigh * CompressedBlockBytes(format);
    }
    return uint64_t(BitsPerPixel(format)) * width * height / 8;
}

namespace {

const SFormatConversion s_conversions[] = {
    {FORMAT_R8G8B8, FORMAT_X8R8G8B8, ConvertRgb24ToXrgb32},
    {FORMAT_A8R8G8B8, FORMAT_A4R4G4B4, ConvertArgb32ToArgb16},
    {FORMAT_X8R8G8B8, FORMAT_X4R4G4B4, ConvertArgb32ToArgb16},
    {0, 0, nullptr},
};

uint8_t* AllocatePixels(uint64_t byteSize)
{
    // Alloc takes a 32-bit size; a larger one would be cut down and the converter would write past
    // the block.
    if (byteSize > UINT32_MAX)
        return nullptr;
    return static_cast<uint8_t*>(ModuleMemory()->Alloc(uint32_t(byteSize)));
}

} // namespace

const SFormatConversion* FindFormatConversion(uint32_t format)
{
    // The row with the null converter ends the search, so new rows go before it.
    for (const SFormatConversion* row = s_conversions; row->converter; ++row)
        if (row->source == format)
            return row;
    return nullptr;
}

uint8_t* ConvertRgb24ToXrgb32(const uint8_t* pixels, uint32_t byteSize, uint32_t* newByteSize)
{
    // Trailing bytes that do not fill a pixel are dropped: 10 bytes give 3 pixels and 12 bytes
    // out.
    const uint32_t count = byteSize / 3;
    const uint64_t size = uint64_t(count) * 4;
    uint8_t* converted = AllocatePixels(size);
    if (!converted)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        memcpy(converted + uint64_t(i) * 4, pixels + uint64_t(i) * 3, 3);
        converted[uint64_t(i) * 4 + 3] = 255;
    }
    *newByteSize = uint32_t(size);
    return converted;
}

uint8_t* ConvertArgb32ToArgb16(const uint8_t* pixels, uint32_t byteSize, uint32_t* newByteSize)
{
    // Equals two bytes per whole source pixel even for odd lengths: 7 / 2 = 3 becomes 2, matching
    // a count of 1.
    const uint32_t size = (byteSize / 2) & ~uint32_t(1);
    uint8_t* converted = AllocatePixels(size);
    if (!converted)
        return nullptr;
    const uint32_t count = byteSize / 4;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* pixel = pixels + uint64_t(i) * 4;
        const uint32_t b = pixel[0] >> 4, g = pixel[1] >> 4, r = pixel[2] >> 4, a = pixel[3] >> 4;
        // Bytes 12 34 56 FF (hex; blue, green, red, alpha) give F531, stored low byte first as 31
        // F5.
        const uint32_t value = a << 12 | r << 8 | g << 4 | b;
        converted[uint64_t(i) * 2] = uint8_t(value);
        converted[uint64_t(i) * 2 + 1] = uint8_t(value >> 8);
    }
    *newByteSize = size;
    return converted;
}

} // namespace kv
