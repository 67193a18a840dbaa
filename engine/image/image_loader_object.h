#pragma once
// What every image-loader module shares: the loader object's reference
// counting, lookup and extension test, the module-wide count of live
// loader objects that answers CanBeUnloaded, and the module's exports.

#include <atomic>
#include <cstdint>
#include <cstring>

#include "core/module_memory.h"
#include "core/plugin_module.h"
#include "kv/IImageLoader.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/PlugIn.h"
#include "kv/Types.h"

namespace kv {

// Results of IImageLoader::Load besides 0.
constexpr int32_t LOAD_NULL_STREAM = 2;
constexpr int32_t LOAD_OUT_OF_MEMORY = 5;
// Wrong tag, a damaged or truncated file, or a header that is refused.
constexpr int32_t LOAD_BAD_FILE = 8;

// Sides above this are refused before anything is allocated.
constexpr uint32_t MAX_LOADED_SIDE = 16384;

// Bytes the stream holds from its position on, or -1 when it cannot tell.
inline int64_t RemainingStreamBytes(IStream* stream)
{
    const int32_t size = stream->GetSize();
    const int32_t position = stream->Seek(0, STREAM_SEEK_CURRENT);
    if (size < 0 || position < 0 || position > size)
        return -1;
    return int64_t(size) - position;
}

// Loader is the concrete class; it names its EXTENSION and its module's
// PlugInList(). Each loader class, and so each module, has its own object
// count.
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
    // Exactly, with the dot and the letter case.
    int32_t CanLoad(const char* extension) override { return extension && strcmp(extension, Loader::EXTENSION) == 0; }
    int32_t Reserved(uint32_t, uint32_t) override { return 0; }

    static int32_t LiveObjects() { return s_liveObjects.load(); }

    // CreatePlugIn of a loader module: the module's memory pointer is bound
    // anew before anything is allocated (the module may have been unloaded
    // and loaded again since the last call); a descriptor that is not one
    // of the module's list gives null. A new object for every request.
    static void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor)
    {
        if (!BindModuleMemory(system) || !IsOwnDescriptor(Loader::PlugInList(), descriptor))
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

// The three exports of a module holding one loader class.
#define KV_IMAGE_LOADER_MODULE(Loader)                                                                         \
    KV_PLUGIN_EXPORT SPlugInDescriptor** GetPlugInList(ISystem*) { return Loader::PlugInList(); }              \
    KV_PLUGIN_EXPORT void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor)                  \
    {                                                                                                          \
        return Loader::CreatePlugIn(system, descriptor);                                                       \
    }                                                                                                          \
    KV_PLUGIN_EXPORT int32_t CanBeUnloaded() { return Loader::LiveObjects() == 0; }
