#pragma once
// Writes DDS files for the tests, so that every DDS fixture is made by the
// test that reads it.

#include <cstdint>
#include <vector>

namespace kv::testing {

struct SDdsSurface {
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasMipCount = false; // header flag 0x20000
    uint32_t mipCount = 0;
    uint32_t fourCC = 0; // 0: no code, pixel-format flag 0x4 clear
    uint32_t bitCount = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    // Written one after the other behind the header, largest first.
    std::vector<std::vector<uint8_t>> levels;
};

std::vector<uint8_t> WriteDds(const SDdsSurface& surface);

// Bytes that differ from level to level and from one position to the next.
std::vector<uint8_t> PatternBytes(uint64_t count, uint32_t seed);

// A compressed surface ("DXT1" ... "DXT5") whose levels hold whole 4 x 4
// blocks, at least one, filled with PatternBytes.
SDdsSurface CompressedSurface(uint32_t fourCC, uint32_t width, uint32_t height, uint32_t mipCount);
// An uncompressed surface of the bit count and masks; levels of
// height x width x (bit count / 8) bytes.
SDdsSurface UncompressedSurface(uint32_t bitCount, uint32_t greenMask, uint32_t alphaMask, uint32_t width,
                                uint32_t height, uint32_t mipCount);

} // namespace kv::testing
