/*
 * Generates RGBA test patterns that a PNG layout can store exactly, and encodes them with libpng
 * into a byte vector. MakePngPixels and WritePng depend on each other: the first limits colours to
 * the depth's steps or a small palette, and the second relies on that when it shifts samples down
 * or looks up palette entries. A test can therefore compare decoded pixels with the pattern it
 * wrote.
 */
#include "engine/image/testing/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace kv::testing {
namespace {

bool HasAlphaChannel(int colorType)
{
    return colorType & PNG_COLOR_MASK_ALPHA;
}

bool IsGrey(int colorType)
{
    return !(colorType & PNG_COLOR_MASK_COLOR);
}

// Writing a fixture never fails for a reason the test could handle.
[[noreturn]] void Abort(png_structp, png_const_charp message)
{
    // libpng requires its error handler not to return; ending the process here lets WritePng go
    // without setjmp or error checks.
    fprintf(stderr, "png writer: %s\n", message);
    abort();
}

void Append(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

} // namespace

std::vector<uint8_t> MakePngPixels(const SPngLayout& layout, uint32_t width, uint32_t height)
{
    const bool palette = layout.colorType == PNG_COLOR_TYPE_PALETTE;
    // The number of distinct sample values: depth 2 gives 4, which step spreads to 0, 85, 170 and
    // 255. Palette colours are stored as 8-bit values whatever the index depth.
    const uint32_t levels = palette || layout.bitDepth >= 8 ? 256 : 1u << layout.bitDepth;
    const uint32_t paletteSize = palette ? std::min(1u << layout.bitDepth, 16u) : 0;
    std::vector<uint8_t> rgba(uint64_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(uint64_t(y) * width + x) * 4];
            uint32_t seed = x * 37 + y * 101 + (x ^ y) * 13;
            // Every channel, alpha included, follows from seed, so limiting seed to paletteSize
            // values limits the distinct colours too. At depth 1 the seeds are 0 and 47.
            if (palette)
                seed = (x + 3 * y) % paletteSize * 47;
            // Steps of the depth, spread over 0..255.
            auto step = [&](uint32_t value) { return uint8_t(value % levels * 255 / (levels - 1)); };
            p[0] = step(seed);
            p[1] = IsGrey(layout.colorType) ? p[0] : step(seed * 7 + 11);
            p[2] = IsGrey(layout.colorType) ? p[0] : step(seed * 3 + 89);
            p[3] = HasAlphaChannel(layout.colorType) || (palette && layout.transparency) ? uint8_t(seed * 5 + 17) : 255;
        }
    }
    // A tRNS key makes every pixel of its colour transparent, not just the first. Only alpha
    // changes in the loop, so the colour compared against stays the same.
    if (layout.transparency && !palette) {
        for (uint64_t i = 0; i < rgba.size(); i += 4)
            if (rgba[i] == rgba[0] && rgba[i + 1] == rgba[1] && rgba[i + 2] == rgba[2])
                rgba[i + 3] = 0;
    }
    return rgba;
}

std::vector<uint8_t> WritePng(const SPngLayout& layout, uint32_t width, uint32_t height,
                              const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Abort, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, width, height, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (layout.srgb)
        png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);

    const bool palette = layout.colorType == PNG_COLOR_TYPE_PALETTE;
    std::map<uint32_t, uint8_t> indices; // RGBA -> palette entry
    std::vector<png_color> colors;
    std::vector<png_byte> alphas;
    if (palette) {
        for (uint64_t i = 0; i < rgba.size(); i += 4) {
            const uint32_t key = rgba[i] | rgba[i + 1] << 8 | rgba[i + 2] << 16 | uint32_t(rgba[i + 3]) << 24;
            // emplace inserts only unseen colours, and the size before the push is the new entry's
            // index. Repeated colours keep their first index, and alphas stays parallel to colors.
            if (indices.emplace(key, uint8_t(colors.size())).second) {
                colors.push_back({rgba[i], rgba[i + 1], rgba[i + 2]});
                alphas.push_back(rgba[i + 3]);
            }
        }
        png_set_PLTE(png, info, colors.data(), int(colors.size()));
        if (layout.transparency)
            png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    } else if (layout.transparency) {
        // Multiplying by 257 repeats the byte, as the 16-bit rows below do: 0xAB becomes 0xABAB.
        // The key has to equal the stored samples or no pixel would match it.
        const int scale = layout.bitDepth == 16 ? 257 : 1;
        const int shift = layout.bitDepth < 8 ? 8 - layout.bitDepth : 0;
        png_color_16 key{};
        // Grey below 8 bits is keyed by its packed value: 170 at depth 2 is 170 >> 6 = 2.
        key.gray = png_uint_16((rgba[0] >> shift) * scale);
        key.red = png_uint_16(rgba[0] * scale);
        key.green = png_uint_16(rgba[1] * scale);
        key.blue = png_uint_16(rgba[2] * scale);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    // Writes the header chunks, so the palette, transparency and sRGB settings must be made before
    // this call.
    png_write_info(png, info);
    if (layout.bitDepth < 8)
        png_set_packing(png);

    // One byte per sample below 8 bits (packed by libpng), two big-endian
    // bytes at 16 bits.
    std::vector<int> channels;
    // -1 stands for the palette index; other numbers are byte offsets in an RGBA pixel.
    if (palette)
        channels = {-1};
    else if (IsGrey(layout.colorType))
        channels = HasAlphaChannel(layout.colorType) ? std::vector<int>{0, 3} : std::vector<int>{0};
    else
        channels = HasAlphaChannel(layout.colorType) ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{0, 1, 2};
    const int shift = layout.bitDepth < 8 ? 8 - layout.bitDepth : 0;
    std::vector<std::vector<png_byte>> rows(height);
    std::vector<png_bytep> rowPointers(height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(uint64_t(y) * width + x) * 4];
            for (int channel : channels) {
                if (channel < 0) {
                    // Must be composed exactly as when the palette was built; at throws for a
                    // colour that is not in it.
                    const uint32_t key = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
                    rows[y].push_back(indices.at(key));
                } else if (layout.bitDepth == 16) {
                    rows[y].push_back(p[channel]);
                    rows[y].push_back(p[channel]);
                } else {
                    rows[y].push_back(png_byte(p[channel] >> shift));
                }
            }
        }
        // Taken only once the row is complete, since push_back may move its storage.
        rowPointers[y] = rows[y].data();
    }
    // Takes the whole image at once because libpng then runs the interlace passes itself.
    png_write_image(png, rowPointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace kv::testing
