/*
 * Builds DDS files in memory from a surface description. CompressedSurface and UncompressedSurface
 * fill in the description and generate level data with PatternBytes; WriteDds then turns it into
 * the magic word, a fixed header and the levels. WriteDds does not compare the header fields with
 * the level data, so a test can alter the description in between to get an inconsistent file.
 */
#include "engine/image/testing/dds_writer.h"

#include <algorithm>

#include "kv/Types.h"

namespace kv::testing {
namespace {

constexpr uint32_t HEADER_BYTES = 124;
constexpr uint32_t PIXEL_FORMAT_BYTES = 32;
constexpr uint32_t FLAG_CAPS = 0x1, FLAG_HEIGHT = 0x2, FLAG_WIDTH = 0x4, FLAG_PIXEL_FORMAT = 0x1000;
constexpr uint32_t FLAG_MIP_COUNT = 0x20000;
constexpr uint32_t PIXEL_FOUR_CC = 0x4, PIXEL_RGB = 0x40, PIXEL_ALPHA = 0x1;
constexpr uint32_t CAPS_TEXTURE = 0x1000;

// Appends the value low byte first on any host: 0x7C becomes 7C 00 00 00.
void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

// Halves the size once per level without a floor of 1, so size 4 at level 3 gives 0. The guard is
// needed because shifting a 32-bit value by 32 or more is undefined.
uint32_t ChainWidth(uint32_t size, uint32_t level)
{
    return level < 32 ? size >> level : 0;
}

} // namespace

std::vector<uint8_t> WriteDds(const SDdsSurface& s)
{
    std::vector<uint8_t> out;
    PutWord(out, FourCC("DDS "));
    PutWord(out, HEADER_BYTES);
    PutWord(out, FLAG_CAPS | FLAG_HEIGHT | FLAG_WIDTH | FLAG_PIXEL_FORMAT | (s.hasMipCount ? FLAG_MIP_COUNT : 0));
    PutWord(out, s.height);
    PutWord(out, s.width);
    PutWord(out, 0); // pitch, not read
    PutWord(out, 0); // depth
    PutWord(out, s.mipCount);
    // These reserved words hold the later fields at their offsets; from the size word to the last
    // zero the header has 31 words, which is 124 bytes.
    for (int i = 0; i < 11; ++i)
        PutWord(out, 0);
    PutWord(out, PIXEL_FORMAT_BYTES);
    uint32_t pixelFlags = s.fourCC ? PIXEL_FOUR_CC : PIXEL_RGB;
    if (s.alphaMask)
        pixelFlags |= PIXEL_ALPHA;
    PutWord(out, pixelFlags);
    PutWord(out, s.fourCC);
    PutWord(out, s.bitCount);
    PutWord(out, s.redMask);
    PutWord(out, s.greenMask);
    PutWord(out, s.blueMask);
    PutWord(out, s.alphaMask);
    PutWord(out, CAPS_TEXTURE);
    for (int i = 0; i < 4; ++i)
        PutWord(out, 0);
    for (const std::vector<uint8_t>& level : s.levels)
        out.insert(out.end(), level.begin(), level.end());
    return out;
}

std::vector<uint8_t> PatternBytes(uint64_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after very few steps.
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

SDdsSurface CompressedSurface(uint32_t fourCC, uint32_t width, uint32_t height, uint32_t mipCount)
{
    SDdsSurface s;
    s.width = width;
    s.height = height;
    s.hasMipCount = true;
    s.mipCount = mipCount;
    s.fourCC = fourCC;
    const uint32_t blockBytes = fourCC == FourCC("DXT1") ? 8 : 16;
    for (uint32_t level = 0; level < mipCount; ++level) {
        // A side that has shrunk to 0 still takes one block: 8 x 2 in DXT1 at level 2 is 2 x 0
        // pixels and holds 8 bytes.
        const uint64_t blocksWide = std::max<uint64_t>(1, (uint64_t(ChainWidth(width, level)) + 3) / 4);
        const uint64_t blocksHigh = std::max<uint64_t>(1, (uint64_t(ChainWidth(height, level)) + 3) / 4);
        s.levels.push_back(PatternBytes(blocksWide * blocksHigh * blockBytes, level + 1));
    }
    return s;
}

SDdsSurface UncompressedSurface(uint32_t bitCount, uint32_t greenMask, uint32_t alphaMask, uint32_t width,
                                uint32_t height, uint32_t mipCount)
{
    SDdsSurface s;
    s.width = width;
    s.height = height;
    // A single level is written without the mip-count flag, while a count of 0 sets the flag and
    // adds no levels.
    s.hasMipCount = mipCount != 1;
    s.mipCount = mipCount;
    s.bitCount = bitCount;
    s.greenMask = greenMask;
    s.alphaMask = alphaMask;
    for (uint32_t level = 0; level < mipCount; ++level) {
        // Unlike compressed levels, a level with a side of 0 is empty here.
        const uint64_t bytes = uint64_t(ChainWidth(width, level)) * ChainWidth(height, level) * (bitCount / 8);
        s.levels.push_back(PatternBytes(bytes, level + 1));
    }
    return s;
}

} // namespace kv::testing
