#pragma once
// Sizes of the pixel formats and the conversions used when the render
// kernel refuses a loaded format.

#include <cstdint>

#include "kv/ImageFormat.h"

namespace kv {

// 24, 32, 16, 8 or 4 (DXT1); 0 for DXT2, DXT4 and unknown ids.
uint32_t BitsPerPixel(uint32_t format);
// Bytes per pixel row of a level of the given width; the compressed formats
// count the four pixel rows of a row of 4 × 4 blocks as four rows.
uint32_t ImageRowBytes(uint32_t width, uint32_t format);
bool IsCompressedFormat(uint32_t format);
// Bytes of one 4 × 4 block of a compressed format; 0 for the others.
uint32_t CompressedBlockBytes(uint32_t format);
// The byte size of a level, in 64 bits. Compressed levels take whole 4 × 4
// blocks, at least one.
uint64_t ImageLevelBytes(uint32_t format, uint32_t width, uint32_t height);

// Turns a pixel block into a new IMemory block; null when none could be made.
using PixelConverter = uint8_t* (*)(const uint8_t* pixels, uint32_t byteSize, uint32_t* newByteSize);

struct SFormatConversion {
    uint32_t source; // ImageFormat
    uint32_t target; // ImageFormat
    PixelConverter converter;
};

// The first conversion from the format, or null.
const SFormatConversion* FindFormatConversion(uint32_t format);

// Each 3-byte pixel followed by a fourth byte 255.
uint8_t* ConvertRgb24ToXrgb32(const uint8_t* pixels, uint32_t byteSize, uint32_t* newByteSize);
// Each 4-byte pixel to 16 bits, every channel keeping its top four bits.
uint8_t* ConvertArgb32ToArgb16(const uint8_t* pixels, uint32_t byteSize, uint32_t* newByteSize);

} // namespace kv
