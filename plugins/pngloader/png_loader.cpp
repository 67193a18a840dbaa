#include "plugins/pngloader/png_loader.h"

#include <png.h>

#include <cstring>

#include "core/module_memory.h"
#include "engine/image/image_desc.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "plugins/pngloader/png_rows.h"

namespace kv::png {

SPlugInDescriptor g_descriptor = {
    FourCC("LPNG"),
    FourCC("d2d "),
    PLUGIN_KIND_LOADER,
    PLUGIN_API_VERSION,
    "Tovrick 3D engine team",
    "2D Module PNG file loader",
    "2D Module of the KV engine",
    "Implementation of a loader able to load PNG files",
    1,
};

SPlugInDescriptor* g_plugInList[] = {&g_descriptor, nullptr};

namespace {

// Frees a block of the module's IMemory when it goes out of scope.
struct SBlock {
    uint8_t* data = nullptr;
    ~SBlock()
    {
        if (data)
            ModuleMemory()->Free(data);
    }
};

// The rest of the stream: in place where the stream holds or maps its
// bytes, otherwise read into a block whole.
int32_t ReadRest(IStream* stream, SBlock* block, const uint8_t** data, uint32_t* size)
{
    const int64_t remaining = RemainingStreamBytes(stream);
    if (remaining < 0)
        return LOAD_BAD_FILE;
    *size = uint32_t(remaining);
    if (const auto* content = static_cast<const uint8_t*>(stream->GetContent())) {
        *data = content + stream->Seek(0, STREAM_SEEK_CURRENT);
        return 0;
    }
    block->data = static_cast<uint8_t*>(ModuleMemory()->Alloc(*size ? *size : 1));
    if (!block->data)
        return LOAD_OUT_OF_MEMORY;
    *data = block->data;
    return *size == 0 || stream->Read(block->data, int32_t(*size)) == int32_t(*size) ? 0 : LOAD_BAD_FILE;
}

// The bit depth and interlace method stand at fixed places of the header
// chunk, which the simplified interface has checked by the time this is
// asked.
bool IsInterlacedWideSamples(const uint8_t* file, uint32_t size)
{
    constexpr uint32_t BIT_DEPTH_AT = 24, INTERLACE_AT = 28;
    return size > INTERLACE_AT && file[BIT_DEPTH_AT] == 16 && file[INTERLACE_AT] != 0;
}

// Whether the file can hold the image its header claims: deflate packs at
// most about 1032 bytes into one, and every row of the image's own samples
// (plus its filter byte) must come out of the compressed data. A tiny file
// claiming a huge image is refused before the image's storage is taken.
bool CanHoldItsImage(const uint8_t* file, uint32_t size, uint32_t width, uint32_t height)
{
    constexpr uint32_t BIT_DEPTH_AT = 24, COLOR_TYPE_AT = 25;
    constexpr uint64_t DEFLATE_MAX_RATIO = 1032;
    if (size <= COLOR_TYPE_AT)
        return false;
    uint64_t channels = 1;
    switch (file[COLOR_TYPE_AT]) {
    case PNG_COLOR_TYPE_RGB:
        channels = 3;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        channels = 2;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        channels = 4;
        break;
    default:
        break;
    }
    const uint64_t rowBytes = (uint64_t(width) * channels * file[BIT_DEPTH_AT] + 7) / 8 + 1;
    return rowBytes * height <= uint64_t(size) * DEFLATE_MAX_RATIO;
}

} // namespace

int32_t CPngLoader::Load(IStream* stream, SImageDesc* descriptor)
{
    if (!stream || !descriptor)
        return LOAD_NULL_STREAM;
    SBlock block;
    const uint8_t* file = nullptr;
    uint32_t size = 0;
    if (const int32_t result = ReadRest(stream, &block, &file, &size))
        return result;
    return Decode(file, size, descriptor);
}

// The simplified interface keeps libpng's error jumps inside libpng: no
// jump crosses a C++ frame.
int32_t CPngLoader::Decode(const uint8_t* file, uint32_t size, SImageDesc* descriptor)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file, size))
        return LOAD_BAD_FILE;
    if (image.width == 0 || image.height == 0 || image.width > MAX_LOADED_SIDE || image.height > MAX_LOADED_SIDE ||
        !CanHoldItsImage(file, size, image.width, image.height)) {
        png_image_free(&image);
        return LOAD_BAD_FILE;
    }
    image.format = PNG_FORMAT_BGRA;
    const uint32_t pitch = image.width * 4;
    if (!AllocateImageLevels(descriptor, 1)) {
        png_image_free(&image);
        return LOAD_OUT_OF_MEMORY;
    }
    SImageLevel& level = descriptor->levels[0];
    level.width = image.width;
    level.height = image.height;
    level.bytesPerPixel = 4;
    level.pitch = pitch;
    if (!AllocateLevelPixels(&level, uint64_t(pitch) * image.height)) {
        png_image_free(&image);
        FreeImageLevels(descriptor);
        return LOAD_OUT_OF_MEMORY;
    }
    // A positive stride lays the rows out top-down.
    bool decoded;
    if (IsInterlacedWideSamples(file, size)) {
        png_image_free(&image);
        decoded = kv_png_decode_rows(file, size, level.pixels, level.width, level.height);
    } else {
        decoded = png_image_finish_read(&image, nullptr, level.pixels, png_int_32(pitch), nullptr);
        png_image_free(&image);
    }
    if (!decoded) {
        FreeImageLevels(descriptor);
        return LOAD_BAD_FILE;
    }
    descriptor->format = FORMAT_A8R8G8B8;
    return 0;
}

} // namespace kv::png
