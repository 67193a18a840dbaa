#pragma once
// What every plug-in module does at its entry points: point its own
// allocations at the process's memory manager, tell its descriptors from
// foreign ones, and count what keeps it busy for CanBeUnloaded.

#include <atomic>
#include <cstdint>

#include "core/module_memory.h"
#include "kv/IMemory.h"
#include "kv/ISystem.h"
#include "kv/PlugIn.h"
#include "kv/Ref.h"

namespace kv {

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

// What a module's CanBeUnloaded answers: true while nothing of it is alive,
// or true whatever is alive (the input module's contract; the core never
// asks, it unloads every module at its own end).
enum class EUnloadAnswer { WhenNothingAlive, Always };

// The entry state of one module: its descriptor list, the memory manager
// its allocations go to, and a count of what is alive (its objects, or the
// references of the one object it shares). Each module keeps one of these
// as a global, beside the code of the objects it creates.
class CPlugInModule {
public:
    // reset, when given, brings the module's other globals back to a fresh
    // load's state; it runs whenever an object is about to be created while
    // nothing of the module is alive.
    explicit CPlugInModule(SPlugInDescriptor** list, void (*reset)() = nullptr,
                           EUnloadAnswer unloadAnswer = EUnloadAnswer::WhenNothingAlive)
        : m_list(list), m_reset(reset), m_unloadAnswer(unloadAnswer)
    {
    }
    CPlugInModule(const CPlugInModule&) = delete;
    CPlugInModule& operator=(const CPlugInModule&) = delete;

    SPlugInDescriptor** List() const { return m_list; }

    // GetPlugInList: either it or CreatePlugIn may be the first entry the
    // core calls, so both bind before anything is allocated.
    SPlugInDescriptor** GetPlugInList(ISystem* system)
    {
        Bind(system);
        return m_list;
    }

    // What every CreatePlugIn does first. The memory manager the objects are
    // to be made with, or null when nothing may be created: no system object,
    // no manager, or a descriptor of another module.
    IMemory* Enter(ISystem* system, const SPlugInDescriptor* descriptor)
    {
        IMemory* memory = Bind(system);
        if (!memory || !IsOwnDescriptor(m_list, descriptor))
            return nullptr;
        if (m_count == 0 && m_reset)
            m_reset();
        return memory;
    }

    // The CreatePlugIn export: create(system, descriptor) once Enter has
    // accepted the request, else null.
    template <class Create>
    void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor, Create create)
    {
        if (!Enter(system, descriptor))
            return nullptr;
        return create(system, descriptor);
    }

    // An object was made (or a reference to the shared one added), and its
    // opposite. The new count.
    int32_t Acquire() { return ++m_count; }
    int32_t Drop() { return --m_count; }
    int32_t Count() const { return m_count.load(); }
    // The CanBeUnloaded export: true when nothing is alive, or always.
    int32_t CanBeUnloaded() const
    {
        return m_unloadAnswer == EUnloadAnswer::Always || m_count == 0 ? 1 : 0;
    }

    IMemory* Memory() const { return m_memory; }

    // Bound once for the life of the module's objects: while any is alive it
    // keeps the manager it was made with. With nothing alive the module may
    // have been loaded again by an engine restart, so it binds anew. The
    // manager lives as long as the process; the reference GetInterface added
    // is given back at once.
    IMemory* Bind(ISystem* system)
    {
        if (!system)
            return nullptr;
        if (m_memory && m_count > 0)
            return m_memory;
        auto* memory = static_cast<IMemory*>(system->GetInterface(FourCC("IMEM"), 1));
        if (!memory)
            return nullptr;
        memory->Release();
        m_memory = memory;
        SetModuleMemory(memory);
        return memory;
    }

private:
    SPlugInDescriptor** m_list;
    void (*m_reset)();
    EUnloadAnswer m_unloadAnswer;
    CBorrowed<IMemory> m_memory; // the process's manager, which outlives every module
    std::atomic<int32_t> m_count{0};
};

} // namespace kv

// The three exports of a module whose CreatePlugIn is create(system,
// descriptor), called after module.Enter has accepted the request.
#define KV_PLUGIN_MODULE_EXPORTS(module, create)                                                             \
    KV_PLUGIN_EXPORT SPlugInDescriptor** GetPlugInList(ISystem* system) { return (module).GetPlugInList(system); } \
    KV_PLUGIN_EXPORT void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor)                \
    {                                                                                                        \
        return (module).CreatePlugIn(system, descriptor, create);                                            \
    }                                                                                                        \
    KV_PLUGIN_EXPORT int32_t CanBeUnloaded() { return (module).CanBeUnloaded(); }
