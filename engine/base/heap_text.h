#pragma once
// Text copies in IMemory blocks, the form the resource caches keep names in.

#include <cstring>

#include "core/module_memory.h"
#include "kv/IMemory.h"

namespace kv {

// Null for null text or a failed allocation.
inline char* CopyHeapText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(ModuleMemory()->Alloc(uint32_t(length + 1)));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

inline void FreeHeapText(char* text)
{
    if (text)
        ModuleMemory()->Free(text);
}

} // namespace kv
