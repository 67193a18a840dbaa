#pragma once
#include <cstdint>

// An observer told before and after each open by name. The results of the
// two notifications are not used.
struct IFileFilter {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void* QueryInterface(uint32_t code) = 0;
    virtual int32_t OnBeforeOpen(const char* path, uint32_t openMode, uint32_t shareMode) = 0;
    virtual int32_t OnAfterOpen(const char* path, uint32_t openMode, uint32_t shareMode) = 0;

protected:
    virtual ~IFileFilter() = default;
};
