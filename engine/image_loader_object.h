#pragma once
// What every image-loader module shares: the loader object's reference
// counting and lookup, the module-wide count of live loader objects that
// answers CanBeUnloaded, and the work of CreatePlugIn.

#include <atomic>
#include <cstdint>

#include "core/module_memory.h"
#include "core/plugin_module.h"
#include "kv/IImageLoader.h"
#include "kv/ISystem.h"
#include "kv/PlugIn.h"
#include "kv/Types.h"

namespace kv {

// Loader is the concrete class; each loader class, and so each module, has
// its own object count.
template <class Loader>
class CImageLoaderObject : public IImageLoader, public CAllocated {
public:
    // Each object counts its own references: one shared count would let the
    // first objects released stay alive for ever.
    int32_t AddRef() override { return ++m_refCount; }
    int32_t Release() override
    {
        const int32_t count = --m_refCount;
        if (count == 0)
            delete this;
        return count;
    }
    void* QueryInterface(uint32_t code) override
    {
        if (code != 0 && code != FourCC("ILPI"))
            return nullptr;
        AddRef();
        return static_cast<IImageLoader*>(this);
    }
    int32_t Reserved(uint32_t, uint32_t) override { return 0; }

    static int32_t LiveObjects() { return s_liveObjects.load(); }

    // CreatePlugIn of a loader module: the module's memory pointer is bound
    // anew before anything is allocated (the module may have been unloaded
    // and loaded again since the last call); a descriptor that is not one
    // of the module's list gives null.
    static void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor, SPlugInDescriptor* const* list)
    {
        if (!BindModuleMemory(system) || !IsOwnDescriptor(list, descriptor))
            return nullptr;
        Loader* loader = new Loader(system);
        return loader ? static_cast<IImageLoader*>(loader) : nullptr;
    }

protected:
    explicit CImageLoaderObject(ISystem* system) : m_system(system) { ++s_liveObjects; }
    ~CImageLoaderObject() override { --s_liveObjects; }
    CImageLoaderObject(const CImageLoaderObject&) = delete;
    CImageLoaderObject& operator=(const CImageLoaderObject&) = delete;

    ISystem* m_system;

private:
    std::atomic<int32_t> m_refCount{1};
    static inline std::atomic<int32_t> s_liveObjects{0};
};

} // namespace kv
