#pragma once
#include <cstdint>

// An observer told before and after each open by name. The results of the
// two notifications are not used.
struct IFileFilter {
    // Adds a reference; returns the new count (the file system takes none).
    virtual int32_t AddRef() = 0;
    // Drops a reference; returns the new count.
    virtual int32_t Release() = 0;
    // The filter's own codes, with a reference added; the file system never asks.
    virtual void* QueryInterface(uint32_t code) = 0;
    // Told before the file system tries to open path from disk.
    virtual int32_t OnBeforeOpen(const char* path, uint32_t openMode, uint32_t shareMode) = 0;
    // Told after path opened from disk.
    virtual int32_t OnAfterOpen(const char* path, uint32_t openMode, uint32_t shareMode) = 0;

protected:
    virtual ~IFileFilter() = default;
};
