#pragma once
// Vertex data the render kernel draws. The kernel keys its device copy by
// the id and rebuilds it when the version has changed.

#include <cstdint>

struct IVertexStream {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the stream and its data are freed and 0 is returned.
    virtual int32_t Release() = 0;
    // "IVST" or 0 gives the stream with a reference added.
    virtual void* QueryInterface(uint32_t code) = 0;
    // The resource id, unique per stream.
    virtual uint64_t GetId() = 0;
    // Raised by every change of the data.
    virtual uint32_t GetVersion() = 0;
    // Bytes per vertex.
    virtual uint32_t GetStride() = 0;
    // Vertex count times stride.
    virtual uint32_t GetByteSize() = 0;
    // Copies count vertices from vertex first on; returns the bytes copied.
    virtual uint32_t GetData(void* destination, uint32_t first, uint32_t count) = 0;

protected:
    virtual ~IVertexStream() = default;
};
