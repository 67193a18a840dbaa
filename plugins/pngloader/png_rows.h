#pragma once
// Decoding through libpng's row interface, for the one layout its
// simplified interface decodes wrongly: Adam7-interlaced files of 16-bit
// samples, whose 8-bit output loses the pixels of earlier passes in
// libpng 1.6.39 as Debian ships it. Written in C, so that libpng's error
// jump lands in a C frame and never crosses a C++ one.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Decodes the file into width x height pixels of bytes blue, green, red,
// alpha, not premultiplied, rows top-down, pitch width x 4: the bytes the
// simplified interface gives for the same image stored without interlace.
// Returns 1 on success, 0 when the file does not decode to that size.
int kv_png_decode_rows(const uint8_t* file, size_t size, uint8_t* pixels, uint32_t width, uint32_t height);

#ifdef __cplusplus
}
#endif
