#pragma once
#include <cstdint>

struct SPlugInDescriptor;

// The registry of plug-in descriptors found in the root folders.
struct IPlugInManager {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the manager unloads every module it loaded (their objects must be
    // gone by then) and 0 is returned.
    virtual int32_t Release() = 0;
    // Only "IPIM" gives this object, with a reference added; code 0 and every other code null.
    virtual void* QueryInterface(uint32_t code) = 0;
    // No effect; the system object calls it once after making the file system.
    virtual void Init() = 0;
    // Loads every "*.kvx" module of the folder and registers each descriptor whose id and
    // version are new; a module that brings nothing new is unloaded again.
    virtual void AddPlugInFolder(const char* folder) = 0;
    // No effect: loaded modules and their descriptors stay until the manager goes.
    virtual void RemovePlugInFolder(const char* folder) = 0;
    // Number of registered descriptors.
    virtual int32_t GetPlugInCount() = 0;
    // The descriptor at index in registration order, owned by its module; null past the count.
    virtual SPlugInDescriptor* GetPlugInDescriptor(int32_t index) = 0;
    // The object the registered module of that id and version makes, with the reference the
    // module gives it (at least one, for the caller); null when none is registered or it
    // makes nothing.
    virtual void* CreatePlugIn(const SPlugInDescriptor* descriptor) = 0;
    // A copy of the nine fields in an IMemory block the caller frees with IMemory::Free (its
    // texts still point into the module); null for null.
    virtual SPlugInDescriptor* CopyDescriptor(const SPlugInDescriptor* descriptor) = 0;

protected:
    virtual ~IPlugInManager() = default;
};
