#pragma once
// An engine picture: a pixel format, a size and a chain of tightly packed
// mip levels. The render kernel keeps one texture per id and uploads it
// again when the version changes.

#include <cstdint>

#include "kv/ImageFormat.h"

struct IImage {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // "IIMG" or 0 gives the image with a reference added.
    virtual void* QueryInterface(uint32_t code) = 0;
    virtual uint64_t GetId() = 0;
    virtual uint32_t GetVersion() = 0;
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;
    virtual ImageFormat GetFormat() = 0;
    virtual uint32_t GetMipCount() = 0;
    // The level's block; level stays below the mip count.
    virtual void* GetMip(uint32_t level) = 0;
    virtual void CopyMipOut(uint32_t level, void* destination, uint32_t pitch, ImageFormat format) = 0;

protected:
    virtual ~IImage() = default;
};
