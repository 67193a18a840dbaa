/*
 * Owns a chain of separately allocated mip levels and copies pixels in and out of them. Stored
 * rows are packed without padding; the pitch describes the caller's side alone, and Layout turns
 * it into rows, row bytes and stride for both copy directions and for GetSourceBytes. Sizes are
 * checked before allocation, and a chain is either complete or absent. CopyMipIn raises the
 * version, so readers can notice new contents.
 */
#include "engine/image/image.h"

#include <algorithm>
#include <cstring>

#include "engine/image/pixel_format.h"
#include "engine/base/resource_id.h"
#include "kv/IMemory.h"
#include "kv/Ref.h"

namespace kv {
namespace {

uint64_t LevelBytes(ImageFormat format, uint32_t width, uint32_t height, uint32_t level)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such levels are measured as 0
    // × 0.
    return level < 32 ? ImageLevelBytes(format, width >> level, height >> level)
                      : ImageLevelBytes(format, 0, 0);
}

// Rows of rowBytes, the far side advancing by stride; one piece when they
// lie back to back.
void CopyRows(uint8_t* to, uint32_t toStride, const uint8_t* from, uint32_t fromStride, uint32_t rows,
              uint32_t rowBytes)
{
    if (rows == 0 || rowBytes == 0)
        return;
    if (toStride == rowBytes && fromStride == rowBytes) {
        memcpy(to, from, uint64_t(rows) * rowBytes);
        return;
    }
    for (uint32_t row = 0; row < rows; ++row)
        memcpy(to + uint64_t(row) * toStride, from + uint64_t(row) * fromStride, rowBytes);
}

} // namespace

bool CImage::ImageSizeAllowed(ImageFormat format, uint32_t width, uint32_t height, uint32_t mipCount)
{
    if (mipCount > MAX_IMAGE_LEVELS)
        return false;
    uint64_t total = 0;
    for (uint32_t level = 0; level < mipCount; ++level)
        total += LevelBytes(format, width, height, level);
    // The limit of 2^31 bytes for the whole chain also lets AllocateLevels narrow each level's
    // size to 32 bits without loss.
    return total <= MAX_IMAGE_BYTES;
}

CImage::CImage(ImageFormat format, uint32_t width, uint32_t height, uint32_t mipCount)
    : m_format(format), m_width(0), m_height(0), m_id(NewResourceId(RESOURCE_IMAGE))
{
    AllocateLevels(width, height, mipCount);
}

bool CImage::AllocateLevels(uint32_t width, uint32_t height, uint32_t mipCount)
{
    FreeLevels();
    // The sizes stay 0 until every level exists, so each early return leaves an image that reports
    // no pixels.
    m_width = m_height = 0;
    if (!ImageSizeAllowed(m_format, width, height, mipCount) || mipCount == 0)
        return false;
    IMemory* memory = ModuleMemory();
    m_levels = static_cast<uint8_t**>(memory->Alloc(uint32_t(mipCount * sizeof(uint8_t*))));
    if (!m_levels)
        return false;
    // The member itself is the loop counter, so it equals the number of blocks obtained. If the
    // third allocation fails it is 2, and FreeLevels frees just levels 0 and 1.
    for (m_mipCount = 0; m_mipCount < mipCount; ++m_mipCount) {
        const uint32_t bytes = uint32_t(LevelBytes(m_format, width, height, m_mipCount));
        m_levels[m_mipCount] = static_cast<uint8_t*>(memory->Alloc(bytes));
        if (!m_levels[m_mipCount]) {
            FreeLevels();
            return false;
        }
    }
    m_width = width;
    m_height = height;
    return true;
}

CImage* CImage::Create(ImageFormat format, uint32_t width, uint32_t height, uint32_t mipCount)
{
    if (!ImageSizeAllowed(format, width, height, mipCount))
        return nullptr;
    CRef<CImage> image(new CImage(format, width, height, mipCount));
    // A constructor cannot return failure, so a short mip count is the sign of it; the CRef then
    // releases the half-made image.
    if (image && image->GetMipCount() != mipCount)
        return nullptr;
    return image.Detach();
}

CImage::~CImage()
{
    FreeLevels();
}

void CImage::FreeLevels()
{
    if (!m_levels)
        return;
    IMemory* memory = ModuleMemory();
    for (uint32_t level = 0; level < m_mipCount; ++level)
        memory->Free(m_levels[level]);
    // The pointer array goes last, because the loop above still reads the level pointers from it.
    memory->Free(m_levels);
    m_levels = nullptr;
    m_mipCount = 0;
}

void* CImage::GetMip(uint32_t level)
{
    return level < m_mipCount ? m_levels[level] : nullptr;
}

uint32_t CImage::GetLevelBytes(uint32_t level) const
{
    return level < m_mipCount ? uint32_t(LevelBytes(m_format, m_width, m_height, level)) : 0;
}

CImage::SLevelLayout CImage::Layout(uint32_t level, uint32_t pitch) const
{
    const uint32_t width = GetLevelWidth(level);
    const uint32_t height = GetLevelHeight(level);
    // Uncompressed levels take the pitch as it is, in bytes from row to row; unlike below, a pitch
    // of 0 is not replaced by the row bytes.
    if (!IsCompressedFormat(m_format)) {
        return {height, ImageRowBytes(width, m_format), pitch};
    }
    // A format without a known pixel size gets an empty layout, which makes the copies do nothing
    // and GetSourceBytes return 0.
    if (BitsPerPixel(m_format) == 0)
        return {0, 0, 0};
    // Compressed levels move by rows of 4 × 4 blocks, each covering four
    // pixel rows, so that a level smaller than a block still moves whole.
    // The pitch counts one pixel row; one too small for a block row (0 as
    // well) means rows back to back.
    const uint32_t rows = std::max<uint32_t>(1, (height + 3) / 4);
    // Partial blocks count as whole ones: 10 × 6 pixels are 3 blocks across and 2 block rows, so
    // 8-byte blocks give 24 bytes a row.
    const uint32_t rowBytes = std::max<uint32_t>(1, (width + 3) / 4) * CompressedBlockBytes(m_format);
    const uint64_t blockPitch = uint64_t(pitch) * 4;
    // Continuing that example, a pitch of 8 gives a stride of 32, while a pitch of 5 gives 20,
    // less than 24, and falls back to 24. A product beyond 32 bits falls back too.
    return {rows, rowBytes, blockPitch >= rowBytes && blockPitch <= UINT32_MAX ? uint32_t(blockPitch) : rowBytes};
}

uint64_t CImage::GetSourceBytes(uint32_t level, uint32_t pitch) const
{
    if (level >= m_mipCount)
        return 0;
    const SLevelLayout layout = Layout(level, pitch);
    if (layout.rows == 0 || layout.rowBytes == 0)
        return 0;
    // The last row needs no padding behind it: 3 rows of 10 bytes at stride 16 take 2 × 16 + 10 =
    // 42 bytes.
    return uint64_t(layout.rows - 1) * layout.stride + layout.rowBytes;
}

uint32_t CImage::CopyMipIn(uint32_t level, const void* source, uint32_t pitch, ImageFormat format)
{
    if (format == m_format && level < m_mipCount && source) {
        const SLevelLayout layout = Layout(level, pitch);
        CopyRows(m_levels[level], layout.rowBytes, static_cast<const uint8_t*>(source), layout.stride,
                 layout.rows, layout.rowBytes);
    }
    return ++m_version;
}

void CImage::CopyMipOut(uint32_t level, void* destination, uint32_t pitch, ImageFormat format)
{
    // A mismatch leaves the destination untouched and is not reported. Otherwise the destination
    // must hold GetSourceBytes(level, pitch) bytes, since the same layout rules the writing.
    if (format != m_format || level >= m_mipCount || !destination)
        return;
    const SLevelLayout layout = Layout(level, pitch);
    CopyRows(static_cast<uint8_t*>(destination), layout.stride, m_levels[level], layout.rowBytes,
             layout.rows, layout.rowBytes);
}

uint32_t CopyImageLevel(CImage& image, uint32_t level, const void* pixels)
{
    // This is the pitch of one pixel row, also for compressed formats. At 4 bits per pixel a width
    // of 8 gives 4 bytes, which Layout multiplies by 4 into 16, two 8-byte blocks.
    const uint64_t rowBytes = uint64_t(image.GetLevelWidth(level)) * BitsPerPixel(image.GetFormat()) / 8;
    return image.CopyMipIn(level, pixels, uint32_t(rowBytes), image.GetFormat());
}

} // namespace kv
