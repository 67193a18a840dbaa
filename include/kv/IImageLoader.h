#pragma once
// The interface of image-loader modules (plug-in category "d2d ").

#include <cstdint>

#include "kv/ImageDesc.h"

struct IStream;

struct IImageLoader {
    // Adds a reference to the module's loader count; returns it.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the loader is destroyed and 0 is returned.
    virtual int32_t Release() = 0;
    // "ILPI" or 0 gives the loader with a reference added.
    virtual void* QueryInterface(uint32_t code) = 0;
    // Non-zero when the loader decodes files with that extension: the file name from its
    // last '.' on, dot included, letter case unchanged; null gives 0.
    virtual int32_t CanLoad(const char* extension) = 0;
    // 0 when the stream was decoded into the caller-zeroed descriptor.
    // Any other value is a failure; the caller frees what the descriptor holds either way.
    // The stream stays the caller's.
    virtual int32_t Load(IStream* stream, SImageDesc* descriptor) = 0;
    // No effect; returns 0.
    virtual int32_t Reserved(uint32_t a, uint32_t b) = 0;

protected:
    virtual ~IImageLoader() = default;
};
