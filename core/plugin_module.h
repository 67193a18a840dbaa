#pragma once
// What every plug-in module does at its entry points: point its own
// allocations at the process's memory manager, and tell its descriptors
// from foreign ones.

#include "core/module_memory.h"
#include "kv/IMemory.h"
#include "kv/ISystem.h"
#include "kv/PlugIn.h"

namespace kv {

// Either GetPlugInList or CreatePlugIn may be the first entry the core
// calls, so both bind before they allocate. The manager lives as long as
// the process; the reference GetInterface added is given back at once.
inline IMemory* BindModuleMemory(ISystem* system)
{
    auto* memory = system ? static_cast<IMemory*>(system->GetInterface(FourCC("IMEM"), 1)) : nullptr;
    if (memory) {
        SetModuleMemory(memory);
        memory->Release();
    }
    return memory;
}

// True when descriptor is one of the null-terminated list, or a copy of one
// (IPlugInManager::CopyDescriptor hands out copies).
inline bool IsOwnDescriptor(SPlugInDescriptor* const* list, const SPlugInDescriptor* descriptor)
{
    if (!descriptor)
        return false;
    for (; list && *list; ++list) {
        const SPlugInDescriptor& own = **list;
        if (&own == descriptor || (own.id == descriptor->id && own.version == descriptor->version &&
                                   own.kind == descriptor->kind && own.category == descriptor->category))
            return true;
    }
    return false;
}

} // namespace kv
