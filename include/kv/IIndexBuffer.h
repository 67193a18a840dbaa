#pragma once
// 16-bit vertex indices the render kernel draws with.

#include <cstdint>

struct IIndexBuffer {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the buffer and its indices are freed and 0 is returned.
    virtual int32_t Release() = 0;
    // "IIDX" or 0 gives the buffer with a reference added.
    virtual void* QueryInterface(uint32_t code) = 0;
    // The resource id, unique per buffer.
    virtual uint64_t GetId() = 0;
    // Raised by every change of the indices.
    virtual uint32_t GetVersion() = 0;
    // Index count times 2.
    virtual uint32_t GetByteSize() = 0;
    // Copies every index; returns the bytes copied.
    virtual uint32_t GetData(void* destination) = 0;

protected:
    virtual ~IIndexBuffer() = default;
};
