#pragma once
// The engine's in-memory picture. Level i is (width >> i) × (height >> i)
// pixels: halved without a lower limit, so a non-square chain can reach a
// level of width or height 0.

#include <cstdint>

#include "engine/base/data_object.h"
#include "kv/IImage.h"
#include "kv/Types.h"

namespace kv {

// Beyond this an image is refused rather than allocated: the level data
// travels through streams and IMemory blocks with 32-bit sizes.
constexpr uint64_t MAX_IMAGE_BYTES = uint64_t(1) << 31;
constexpr uint32_t MAX_IMAGE_LEVELS = 32;

class CImage : public CDataObject<IImage, FourCC("IIMG")> {
public:
    // Every level block allocated, contents undefined. An image whose sizes
    // are refused (see ImageSizeAllowed) or whose blocks cannot be had gets
    // no levels: mip count 0, width and height 0.
    CImage(ImageFormat format, uint32_t width, uint32_t height, uint32_t mipCount);
    // Null where the constructor would give an image without levels.
    static CImage* Create(ImageFormat format, uint32_t width, uint32_t height, uint32_t mipCount);
    static bool ImageSizeAllowed(ImageFormat format, uint32_t width, uint32_t height, uint32_t mipCount);

    uint64_t GetId() override { return m_id; }
    uint32_t GetVersion() override { return m_version; }
    uint32_t GetWidth() override { return m_width; }
    uint32_t GetHeight() override { return m_height; }
    ImageFormat GetFormat() override { return m_format; }
    uint32_t GetMipCount() override { return m_mipCount; }
    void* GetMip(uint32_t level) override;
    void CopyMipOut(uint32_t level, void* destination, uint32_t pitch, ImageFormat format) override;

    // Copies a level in from a source of the image's format (anything else
    // copies nothing); the version goes up in every case and is returned.
    uint32_t CopyMipIn(uint32_t level, const void* source, uint32_t pitch, ImageFormat format);
    uint32_t GetLevelWidth(uint32_t level) const { return level < 32 ? m_width >> level : 0; }
    uint32_t GetLevelHeight(uint32_t level) const { return level < 32 ? m_height >> level : 0; }
    uint32_t GetLevelBytes(uint32_t level) const;
    // The bytes CopyMipIn reads from a source of this pitch (0 past the
    // chain), so that callers can refuse a source that holds fewer.
    uint64_t GetSourceBytes(uint32_t level, uint32_t pitch) const;

protected:
    ~CImage() override;
    // Frees every level and allocates the chain anew for the sizes, contents
    // undefined; false, and no levels, where the constructor would give none.
    bool AllocateLevels(uint32_t width, uint32_t height, uint32_t mipCount);
    // Frees every level; the image keeps its id and has none until
    // AllocateLevels.
    void ReleaseLevels()
    {
        FreeLevels();
        m_width = m_height = 0;
        IncrementVersion();
    }
    void IncrementVersion() { ++m_version; }

private:
    struct SLevelLayout {
        uint32_t rows;
        uint32_t rowBytes;
        uint32_t stride; // of the caller's side
    };
    SLevelLayout Layout(uint32_t level, uint32_t pitch) const;
    void FreeLevels();

    ImageFormat m_format;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_mipCount = 0;
    uint8_t** m_levels = nullptr;
    uint64_t m_id;
    uint32_t m_version = 0;
};

// Copies the pixels of one level, rows packed without padding, into the
// image's level storage; the new version, which counts the copy.
uint32_t CopyImageLevel(CImage& image, uint32_t level, const void* pixels);

} // namespace kv
