#pragma once
// What every image-loader module shares: the loader object's reference
// counting, lookup and extension test, the module's entry state (whose
// count of live loader objects answers CanBeUnloaded), and the object its
// CreatePlugIn makes.

#include <cstdint>
#include <cstring>

#include "core/module_memory.h"
#include "core/plugin_module.h"
#include "kv/IImageLoader.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/PlugIn.h"
#include "kv/Ref.h"
#include "kv/RefCounted.h"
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
// count. Each object counts its own references: one shared count would let
// the first objects released stay alive for ever.
template <class Loader>
class CImageLoaderObject : public CCounted<IImageLoader, CAtomicCount>, public CAllocated {
public:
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

    // The module's entry state; every object of the loader class counts in it.
    static CPlugInModule& Module()
    {
        static CPlugInModule module(Loader::PlugInList());
        return module;
    }
    static int32_t LiveObjects() { return Module().Count(); }

    // CreatePlugIn of a loader module, once Module().Enter has bound the
    // module's memory and accepted the descriptor: a new object for every
    // request.
    static void* Create(ISystem* system, const SPlugInDescriptor*)
    {
        Loader* loader = new Loader(system);
        return loader ? static_cast<IImageLoader*>(loader) : nullptr;
    }
    // The whole export, as the module answers it.
    static void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor)
    {
        return Module().CreatePlugIn(system, descriptor, Create);
    }

protected:
    explicit CImageLoaderObject(ISystem* system) : m_system(system) { Module().Acquire(); }
    ~CImageLoaderObject() override { Module().Drop(); }
    CImageLoaderObject(const CImageLoaderObject&) = delete;
    CImageLoaderObject& operator=(const CImageLoaderObject&) = delete;

    CBorrowed<ISystem> m_system; // the system object, whose modules' objects go before it
};

} // namespace kv

