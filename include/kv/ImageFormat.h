#pragma once
// Pixel-format ids shared by images, image loaders and the render kernel.
// Channel order in memory is that of the Direct3D 9 format of the same name
// (R8G8B8 is blue, green, red; the 32-bit formats blue, green, red, alpha).

#include <cstdint>

enum ImageFormat : uint32_t {
    FORMAT_UNKNOWN = 0,
    FORMAT_R8G8B8 = 1,
    FORMAT_A8R8G8B8 = 2,
    FORMAT_X8R8G8B8 = 3,
    FORMAT_R5G6B5 = 4,
    FORMAT_X1R5G5B5 = 5,
    FORMAT_A1R5G5B5 = 6,
    FORMAT_A4R4G4B4 = 7,
    FORMAT_R3G3B2 = 8,
    FORMAT_A8 = 9,
    FORMAT_P8 = 10,
    FORMAT_A8R3G3B2 = 11,
    FORMAT_X4R4G4B4 = 12,
    FORMAT_DXT1 = 13,
    FORMAT_DXT2 = 14,
    FORMAT_DXT3 = 15,
    FORMAT_DXT4 = 16,
    FORMAT_DXT5 = 17,
};
