#pragma once
#include <cstdint>

struct IStream;

// The one memory manager of the process. Blocks made in one module may be
// freed in another.
struct IMemory {
    // Adds to an informative count; returns it. The manager lives as long as the process.
    virtual int32_t AddRef() = 0;
    // Lowers the informative count and returns it; never destroys the manager.
    virtual int32_t Release() = 0;
    // Code 0 or "IMEM": this object, without a reference added; else null.
    virtual void* QueryInterface(uint32_t code) = 0;
    // A new block of size bytes (0 counts as 1), filled with 0xCC and 16-byte aligned; free it
    // with Free. Running out of memory is fatal once the system object exists, null before.
    virtual void* Alloc(uint32_t size) = 0;
    // Alloc that also records the file name (may be null) and line behind the data.
    virtual void* AllocDebug(uint32_t size, const char* file, int32_t line) = 0;
    // A new block holding the first bytes of data, which is freed (the block always moves); null
    // data allocates, size 0 frees and gives null; on failure null with data left as it was.
    virtual void* Realloc(void* data, uint32_t size) = 0;
    // Frees the block *reference points at and sets *reference to null; null either way: no effect.
    virtual void FreeRef(void** reference) = 0;
    // Frees a block of any module's Alloc, AllocDebug or Realloc; null: no effect.
    virtual void Free(void* data) = 0;
    // A new memory stream over this allocator with one reference the caller releases; it already
    // holds initialSize bytes; growStep 0 never grows, else a growth at least doubles the block,
    // its size a multiple of growStep (-1: to the byte).
    virtual IStream* CreateMemoryStream(uint32_t initialSize, int32_t growStep, const char* name) = 0;
    // Realloc whose new block is made by AllocDebug.
    virtual void* ReallocDebug(void* data, uint32_t size, const char* file, int32_t line) = 0;
    // Bytes taken by live blocks, headers and guards included.
    virtual uint32_t GetUsedMemory() = 0;

protected:
    virtual ~IMemory() = default;
};
