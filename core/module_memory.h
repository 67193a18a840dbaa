#pragma once
// The memory manager as seen by the code of one deliverable. Every
// deliverable (base.kv, each module, the game) keeps its own pointer: the
// core library points it at its static manager, a module sets it from the
// system object before its first allocation.

#include <cstddef>

struct IMemory;

namespace kv {

IMemory* ModuleMemory();
void SetModuleMemory(IMemory* memory);

// Base of engine objects: their storage comes from the module's IMemory.
// The global operators stay untouched, because the C++ runtime and the GL
// driver allocate through them before the engine exists and after it is gone.
// A failed allocation makes the new-expression give null (no exception
// crosses a module boundary); with the system object present the manager
// ends the process instead.
class CAllocated {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* data) noexcept;
};

} // namespace kv
