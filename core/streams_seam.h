#pragma once
// Factories of the core library's streams, file system and plug-in manager.

#include <cstdint>

struct IMemory;
struct IStream;
struct ISystem;
struct IFileSystem;
struct IPlugInManager;

namespace kv::core {

IStream* NewMemoryStream(IMemory* allocator, uint32_t initialSize, int32_t growStep, const char* name);
IPlugInManager* NewPlugInManager(ISystem* system);
IFileSystem* NewFileSystem(ISystem* system);

} // namespace kv::core
