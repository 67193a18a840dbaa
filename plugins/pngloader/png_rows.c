#include "plugins/pngloader/png_rows.h"

#include <png.h>
#include <string.h>

// The encoding gamma of sRGB data, 1 / 2.2 in libpng's fixed point.
enum { FILE_GAMMA_SRGB = 45455 };

typedef struct {
    const uint8_t* data;
    size_t size;
    size_t position;
} SFileReader;

static void ReadFile(png_structp png, png_bytep out, size_t count)
{
    SFileReader* reader = (SFileReader*)png_get_io_ptr(png);
    if (count > reader->size - reader->position)
        png_error(png, "truncated file");
    memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

// Loaders of the engine report nothing: errors only end the decoding.
static void EndOnError(png_structp png, png_const_charp message)
{
    (void)message;
    png_longjmp(png, 1);
}

static void IgnoreWarning(png_structp png, png_const_charp message)
{
    (void)png;
    (void)message;
}

int kv_png_decode_rows(const uint8_t* file, size_t size, uint8_t* pixels, uint32_t width, uint32_t height)
{
    SFileReader reader = {file, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, EndOnError, IgnoreWarning);
    if (!png)
        return 0;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, NULL);
        return 0;
    }
    png_set_read_fn(png, &reader, ReadFile);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height)
        png_error(png, "size differs");

    // Gamma as the simplified interface takes it, so that a file decodes to
    // the same bytes interlaced or not: the file's gAMA, else sRGB for an
    // sRGB chunk, else linear light, its assumption for 16-bit samples.
    png_fixed_point fileGamma = PNG_GAMMA_LINEAR;
    if (!png_get_gAMA_fixed(png, info, &fileGamma))
        fileGamma = png_get_valid(png, info, PNG_INFO_sRGB) ? FILE_GAMMA_SRGB : PNG_GAMMA_LINEAR;
    png_set_gamma_fixed(png, PNG_DEFAULT_sRGB, fileGamma);

    const int colorType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (size_t)width * 4)
        png_error(png, "unexpected row layout");

    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t row = 0; row < height; ++row)
            png_read_row(png, pixels + (size_t)row * width * 4, NULL);
    png_read_end(png, NULL);
    png_destroy_read_struct(&png, &info, NULL);
    return 1;
}
