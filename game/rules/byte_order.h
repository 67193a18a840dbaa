/*
 * Builds and splits 32-bit words by shifts, so the stored byte order does not depend on the
 * host's.
 */
#pragma once
// Little-endian fields of the game's binary files.

#include <cstdint>
#include <cstring>

namespace kv::game {

inline uint32_t LoadLE32(const uint8_t* bytes)
{
    // Widened before the shift, as a byte of 0x80 or more would overflow int at 24.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

inline void StoreLE32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
    bytes[2] = uint8_t(value >> 16);
    bytes[3] = uint8_t(value >> 24);
}

inline float FloatFromBits(uint32_t bits)
{
    float value;
    // Reading through a cast pointer would break the aliasing rules; 0x3F800000 gives 1.0f.
    memcpy(&value, &bits, 4);
    return value;
}

inline uint32_t BitsFromFloat(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

} // namespace kv::game
