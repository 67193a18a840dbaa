#include "platform/font/font.h"

namespace kv::font {

int32_t PixelsPerEm(int32_t size)
{
    // MulDiv(size, 96, 72): the product in 64 bits, rounded half away from 0.
    const int64_t product = int64_t(size) * 96;
    return int32_t(product >= 0 ? (product + 36) / 72 : (product - 36) / 72);
}

uint32_t CodePage1252ToUnicode(uint8_t character)
{
    static constexpr uint16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (character >= 0x80 && character <= 0x9F)
        return kHigh[character - 0x80];
    return character;
}

} // namespace kv::font
