#pragma once
// Stand-ins for the services image loading talks to: a plug-in manager
// over a list of descriptors and a loader whose decoding the test sets (the
// file system is kv_testing's).

#include <functional>
#include <string>
#include <vector>

#include "kv/IImageLoader.h"
#include "kv/IPlugInManager.h"
#include "kv/PlugIn.h"

namespace kv::testing {

class CFakeLoader final : public IImageLoader {
public:
    using Decoder = std::function<int32_t(IStream*, SImageDesc*)>;
    CFakeLoader(std::string extension, Decoder decoder) : m_extension(std::move(extension)), m_decoder(std::move(decoder)) {}
    ~CFakeLoader() override = default;

    int32_t GetReferenceCount() const { return m_refCount; }
    const std::vector<std::string>& AskedExtensions() const { return m_asked; }
    int32_t LoadCount() const { return m_loads; }

    int32_t AddRef() override { return ++m_refCount; }
    // The test owns the object.
    int32_t Release() override { return --m_refCount; }
    void* QueryInterface(uint32_t code) override;
    int32_t CanLoad(const char* extension) override;
    int32_t Load(IStream* stream, SImageDesc* descriptor) override;
    int32_t Reserved(uint32_t, uint32_t) override { return 0; }

private:
    std::string m_extension;
    Decoder m_decoder;
    std::vector<std::string> m_asked;
    int32_t m_refCount = 0;
    int32_t m_loads = 0;
};

// Registered descriptors and the object each one creates (null: creation fails).
class CFakePlugInManager final : public IPlugInManager {
public:
    void Register(const SPlugInDescriptor& descriptor, IImageLoader* object);
    int32_t CreateCount() const { return m_creates; }

    int32_t AddRef() override { return ++m_refCount; }
    int32_t Release() override { return --m_refCount; }
    void* QueryInterface(uint32_t code) override;
    void Init() override {}
    void AddPlugInFolder(const char*) override {}
    void RemovePlugInFolder(const char*) override {}
    int32_t GetPlugInCount() override { return int32_t(m_entries.size()); }
    SPlugInDescriptor* GetPlugInDescriptor(int32_t index) override;
    void* CreatePlugIn(const SPlugInDescriptor* descriptor) override;
    SPlugInDescriptor* CopyDescriptor(const SPlugInDescriptor* descriptor) override;

private:
    struct SEntry {
        SPlugInDescriptor descriptor;
        IImageLoader* object;
    };
    std::vector<SEntry> m_entries;
    int32_t m_refCount = 1;
    int32_t m_creates = 0;
};

} // namespace kv::testing
