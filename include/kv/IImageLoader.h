#pragma once
// The interface of image-loader modules (plug-in category "d2d ").

#include <cstdint>

#include "kv/ImageDesc.h"

struct IStream;

struct IImageLoader {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // "ILPI" or 0 gives the loader with a reference added.
    virtual void* QueryInterface(uint32_t code) = 0;
    // The extension is the file name from its last '.' on, dot included,
    // letter case unchanged.
    virtual int32_t CanLoad(const char* extension) = 0;
    // 0 when the stream was decoded into the caller-zeroed descriptor.
    virtual int32_t Load(IStream* stream, SImageDesc* descriptor) = 0;
    virtual int32_t Reserved(uint32_t a, uint32_t b) = 0;

protected:
    virtual ~IImageLoader() = default;
};
