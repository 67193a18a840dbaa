#pragma once
// Gives the module memory back as a test found it. Tests point it at a
// manager of their own, and so does every module entry point they call; a
// test program runs all its tests in one process, so the tests after one
// must find the pointer as it was before it, neither null nor at a manager
// that is gone.

#include "core/module_memory.h"

namespace kv::test {

class CModuleMemoryScope {
public:
    CModuleMemoryScope() : m_saved(ModuleMemory()) {}
    CModuleMemoryScope(const CModuleMemoryScope&) = delete;
    CModuleMemoryScope& operator=(const CModuleMemoryScope&) = delete;
    ~CModuleMemoryScope() { Restore(); }

    // Early, when the manager in use goes away before the scope ends.
    void Restore() const { SetModuleMemory(m_saved); }

private:
    IMemory* m_saved;
};

} // namespace kv::test
