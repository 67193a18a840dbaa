#include "plugins/ddsloader/dds_loader.h"

#include <cstring>

#include "engine/image/image_desc.h"
#include "engine/image/pixel_format.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"

namespace kv::dds {

SPlugInDescriptor g_descriptor = {
    FourCC("LDDS"),
    FourCC("d2d "),
    PLUGIN_KIND_LOADER,
    PLUGIN_API_VERSION,
    "Tovrick 3D engine team",
    "2D Modul DDS file loader",
    "2D Module of the KV engine",
    "Implementation of a loader able to load DDS (DXTn) files",
    1,
};

SPlugInDescriptor* g_plugInList[] = {&g_descriptor, nullptr};

namespace {

constexpr uint32_t HEADER_BYTES = 124;
constexpr uint32_t FLAG_MIP_COUNT = 0x20000;
constexpr uint32_t PIXEL_FOUR_CC = 0x4;
// Levels of at most this many bytes in all; the image object takes no more.
constexpr uint64_t MAX_TOTAL_BYTES = uint64_t(1) << 31;

uint32_t WordAt(const uint8_t* bytes, uint32_t offset)
{
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

struct SDdsHeader {
    uint32_t flags;
    uint32_t height;
    uint32_t width;
    uint32_t mipCount;
    uint32_t pixelFlags;
    uint32_t fourCC;
    uint32_t bitCount;
    uint32_t greenMask;
    uint32_t alphaMask;
};

SDdsHeader ParseHeader(const uint8_t* header)
{
    return {WordAt(header, 4),  WordAt(header, 8),  WordAt(header, 12), WordAt(header, 24), WordAt(header, 76),
            WordAt(header, 80), WordAt(header, 84), WordAt(header, 92), WordAt(header, 100)};
}

ImageFormat CompressedFormat(uint32_t fourCC)
{
    const struct {
        uint32_t code;
        ImageFormat format;
    } codes[] = {
        {FourCC("DXT1"), FORMAT_DXT1}, {FourCC("DXT2"), FORMAT_DXT2}, {FourCC("DXT3"), FORMAT_DXT3},
        {FourCC("DXT4"), FORMAT_DXT4}, {FourCC("DXT5"), FORMAT_DXT5},
    };
    for (const auto& code : codes)
        if (code.code == fourCC)
            return code.format;
    return FORMAT_UNKNOWN;
}

ImageFormat UncompressedFormat(const SDdsHeader& h)
{
    switch (h.bitCount) {
    case 24:
        return FORMAT_R8G8B8;
    case 32:
        return h.alphaMask ? FORMAT_A8R8G8B8 : FORMAT_X8R8G8B8;
    case 16:
        if (h.alphaMask) {
            switch (h.greenMask) {
            case 0x3E0:
                return FORMAT_A1R5G5B5;
            case 0xF0:
                return FORMAT_A4R4G4B4;
            case 0x1C:
                return FORMAT_A8R3G3B2;
            }
        } else {
            switch (h.greenMask) {
            case 0x7E0:
                return FORMAT_R5G6B5;
            case 0x3E0:
                return FORMAT_X1R5G5B5;
            case 0xF0:
                return FORMAT_X4R4G4B4;
            }
        }
        return FORMAT_UNKNOWN;
    default:
        return FORMAT_UNKNOWN;
    }
}

// Levels of a w x h image halve down to 1 x 1 along the longer side.
uint32_t ChainLength(uint32_t width, uint32_t height)
{
    uint32_t side = width > height ? width : height;
    uint32_t length = 0;
    for (; side; side >>= 1)
        ++length;
    return length;
}

// Compressed levels hold whole 4 x 4 blocks, at least one across.
uint64_t BlocksAcross(uint64_t side)
{
    return side > 4 ? (side + 3) / 4 : 1;
}

int32_t Fail(SImageDesc* descriptor, int32_t result)
{
    FreeImageLevels(descriptor);
    return result;
}

} // namespace

int32_t CDdsLoader::Load(IStream* stream, SImageDesc* descriptor)
{
    if (!stream || !descriptor)
        return LOAD_NULL_STREAM;
    uint8_t magic[4];
    if (stream->Read(magic, 4) != 4 || WordAt(magic, 0) != FourCC("DDS "))
        return LOAD_BAD_FILE;
    uint8_t header[HEADER_BYTES];
    if (stream->Read(header, HEADER_BYTES) != int32_t(HEADER_BYTES))
        return LOAD_BAD_FILE;
    const SDdsHeader h = ParseHeader(header);

    const uint32_t levelCount = (h.flags & FLAG_MIP_COUNT) ? h.mipCount : 1;
    if (h.width == 0 || h.height == 0 || h.width > MAX_LOADED_SIDE || h.height > MAX_LOADED_SIDE || levelCount == 0 ||
        levelCount > ChainLength(h.width, h.height))
        return LOAD_BAD_FILE;

    ImageFormat format = (h.pixelFlags & PIXEL_FOUR_CC) ? CompressedFormat(h.fourCC) : FORMAT_UNKNOWN;
    const bool compressed = format != FORMAT_UNKNOWN;
    if (!compressed)
        format = UncompressedFormat(h);
    // A layout without a format id would reach the render kernel as an
    // image it cannot make.
    if (format == FORMAT_UNKNOWN)
        return LOAD_BAD_FILE;
    const uint32_t bytesPerPixel = h.bitCount / 8;
    const uint32_t blockBytes = format == FORMAT_DXT1 ? 8 : 16;

    // Every level is sized before anything is allocated, so that a header
    // promising more than the file holds costs nothing.
    uint64_t levelBytes[32];
    uint64_t totalBytes = 0;
    for (uint32_t i = 0; i < levelCount; ++i) {
        const uint64_t w = h.width >> i, hgt = h.height >> i;
        levelBytes[i] = compressed ? BlocksAcross(w) * BlocksAcross(hgt) * blockBytes : hgt * w * bytesPerPixel;
        totalBytes += levelBytes[i];
    }
    const int64_t remaining = RemainingStreamBytes(stream);
    if (totalBytes > MAX_TOTAL_BYTES || (remaining >= 0 && totalBytes > uint64_t(remaining)))
        return LOAD_BAD_FILE;

    if (!AllocateImageLevels(descriptor, levelCount))
        return LOAD_OUT_OF_MEMORY;
    descriptor->format = format;
    for (uint32_t i = 0; i < levelCount; ++i) {
        SImageLevel& level = descriptor->levels[i];
        level.width = h.width >> i;
        level.height = h.height >> i;
        level.bytesPerPixel = uint8_t(bytesPerPixel);
        // A compressed level's pitch is a quarter of a row of blocks, so
        // that four pixel rows make one block row and the level arrives in
        // the image object in one piece.
        level.pitch = compressed ? uint32_t(BlocksAcross(level.width) * blockBytes / 4) : level.width * bytesPerPixel;
        if (!AllocateLevelPixels(&level, levelBytes[i], 1))
            return Fail(descriptor, LOAD_OUT_OF_MEMORY);
        if (level.byteSize > 0 && stream->Read(level.pixels, int32_t(level.byteSize)) != int32_t(level.byteSize))
            return Fail(descriptor, LOAD_BAD_FILE);
    }
    return 0;
}

bool CDdsLoader::FlipLevelVertical(SImageDesc* descriptor)
{
    if (!descriptor || descriptor->levelCount == 0)
        return false;
    SImageLevel& level = descriptor->levels[0];
    const uint64_t rowBytes = level.pitch;
    if (uint64_t(level.height) * rowBytes > level.byteSize)
        return false;
    auto* flipped = static_cast<uint8_t*>(ModuleMemory()->Alloc(level.byteSize + 1));
    if (!flipped)
        return false;
    memcpy(flipped, level.pixels, level.byteSize);
    for (uint32_t row = 0; row < level.height; ++row)
        memcpy(flipped + row * rowBytes, level.pixels + (level.height - 1 - row) * rowBytes, rowBytes);
    ModuleMemory()->Free(level.pixels);
    level.pixels = flipped;
    return true;
}

bool CDdsLoader::MirrorLevelHorizontal(SImageDesc* descriptor)
{
    if (!descriptor || descriptor->levelCount == 0)
        return false;
    SImageLevel& level = descriptor->levels[0];
    const uint32_t pixelBytes = level.bytesPerPixel;
    if (pixelBytes < 1 || pixelBytes > 4 || uint64_t(level.width) * pixelBytes > level.pitch ||
        uint64_t(level.height) * level.pitch > level.byteSize)
        return false;
    auto* mirrored = static_cast<uint8_t*>(ModuleMemory()->Alloc(level.byteSize + 1));
    if (!mirrored)
        return false;
    memcpy(mirrored, level.pixels, level.byteSize);
    for (uint32_t row = 0; row < level.height; ++row) {
        const uint8_t* from = level.pixels + uint64_t(row) * level.pitch;
        uint8_t* to = mirrored + uint64_t(row) * level.pitch;
        for (uint32_t x = 0; x < level.width; ++x)
            memcpy(to + uint64_t(level.width - 1 - x) * pixelBytes, from + uint64_t(x) * pixelBytes, pixelBytes);
    }
    ModuleMemory()->Free(level.pixels);
    level.pixels = mirrored;
    return true;
}

} // namespace kv::dds
