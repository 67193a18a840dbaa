#pragma once
// The level list an image loader decodes a file into. The caller zeroes the
// descriptor; the loader allocates the level array and every pixel block
// through IMemory; the caller frees them, also after a failed load.

#include <cstddef>
#include <cstdint>

#include "kv/ImageFormat.h"

// Packed: the records of a level array follow each other without gaps, as
// loaders and the engine library exchange them. The pixel pointer is native,
// so the record is 45 bytes plus one pointer.
#pragma pack(push, 1)
struct SImageLevel {
    uint32_t width;
    uint32_t height;
    uint8_t bytesPerPixel;
    // Bytes from one pixel row to the next; for the compressed formats bytes
    // from one row of the level's data as the loader lays it out.
    uint32_t pitch;
    uint32_t byteSize;
    uint8_t* pixels;
    uint8_t reserved[28]; // zero
};
#pragma pack(pop)
static_assert(sizeof(SImageLevel) == 45 + sizeof(void*));
static_assert(offsetof(SImageLevel, bytesPerPixel) == 8 && offsetof(SImageLevel, pitch) == 9 &&
              offsetof(SImageLevel, byteSize) == 13 && offsetof(SImageLevel, pixels) == 17);

struct SImageDesc {
    uint32_t spare; // never written
    ImageFormat format;
    uint32_t levelCount;
    SImageLevel* levels;
};
static_assert(offsetof(SImageDesc, format) == 4 && offsetof(SImageDesc, levelCount) == 8);
static_assert(sizeof(SImageDesc) == offsetof(SImageDesc, levels) + sizeof(void*));
