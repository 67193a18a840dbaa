#pragma once
#include <cstdint>

struct IStream;

// The one memory manager of the process. Blocks made in one module may be
// freed in another.
struct IMemory {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void* QueryInterface(uint32_t code) = 0;
    virtual void* Alloc(uint32_t size) = 0;
    virtual void* AllocDebug(uint32_t size, const char* file, int32_t line) = 0;
    virtual void* Realloc(void* data, uint32_t size) = 0;
    virtual void FreeRef(void** reference) = 0;
    virtual void Free(void* data) = 0;
    virtual IStream* CreateMemoryStream(uint32_t initialSize, int32_t growStep, const char* name) = 0;
    virtual void* ReallocDebug(void* data, uint32_t size, const char* file, int32_t line) = 0;
    virtual uint32_t GetUsedMemory() = 0;

protected:
    virtual ~IMemory() = default;
};
