#pragma once
// An engine picture: a pixel format, a size and a chain of tightly packed
// mip levels. The render kernel keeps one texture per id and uploads it
// again when the version changes.

#include <cstdint>

#include "kv/ImageFormat.h"

struct IImage {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the image and its levels are freed and 0 is returned.
    virtual int32_t Release() = 0;
    // "IIMG" or 0 gives the image with a reference added.
    virtual void* QueryInterface(uint32_t code) = 0;
    // The resource id, unique per image, by which the render kernel keys its texture copy.
    virtual uint64_t GetId() = 0;
    // Raised by every change of the pixels; the kernel uploads again when it differs.
    virtual uint32_t GetVersion() = 0;
    // Width of level 0 in pixels.
    virtual uint32_t GetWidth() = 0;
    // Height of level 0 in pixels.
    virtual uint32_t GetHeight() = 0;
    // The pixel format of every level.
    virtual ImageFormat GetFormat() = 0;
    // Number of levels, at least 1.
    virtual uint32_t GetMipCount() = 0;
    // The level's block; level stays below the mip count.
    // Owned by the image and valid while it lives; null past the mip count.
    virtual void* GetMip(uint32_t level) = 0;
    // Copies the level row by row to destination, rows pitch bytes apart; does nothing when the
    // format differs from the image's, the level does not exist or destination is null.
    virtual void CopyMipOut(uint32_t level, void* destination, uint32_t pitch, ImageFormat format) = 0;

protected:
    virtual ~IImage() = default;
};
