#pragma once
#include <cstdint>

struct SPlugInDescriptor;

// The registry of plug-in descriptors found in the root folders.
struct IPlugInManager {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void* QueryInterface(uint32_t code) = 0;
    virtual void Init() = 0;
    virtual void AddPlugInFolder(const char* folder) = 0;
    virtual void RemovePlugInFolder(const char* folder) = 0;
    virtual int32_t GetPlugInCount() = 0;
    virtual SPlugInDescriptor* GetPlugInDescriptor(int32_t index) = 0;
    virtual void* CreatePlugIn(const SPlugInDescriptor* descriptor) = 0;
    virtual SPlugInDescriptor* CopyDescriptor(const SPlugInDescriptor* descriptor) = 0;

protected:
    virtual ~IPlugInManager() = default;
};
