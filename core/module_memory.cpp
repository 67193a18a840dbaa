#include "core/module_memory.h"

#include <cstdint>

#include "kv/IMemory.h"

namespace kv {
namespace {

IMemory* s_moduleMemory = nullptr;

} // namespace

IMemory* ModuleMemory()
{
    return s_moduleMemory;
}

void SetModuleMemory(IMemory* memory)
{
    s_moduleMemory = memory;
}

void* CAllocated::operator new(std::size_t size) noexcept
{
    // A size beyond 32 bits saturates, which the manager treats as out of memory.
    const uint32_t request = size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
    return s_moduleMemory ? s_moduleMemory->Alloc(request) : nullptr;
}

void CAllocated::operator delete(void* data) noexcept
{
    if (data)
        s_moduleMemory->Free(data);
}

} // namespace kv
