/*
 * Implements a scripted loader and a plug-in manager that hands out objects the test registered.
 * Both count or record the calls made to them, so a test can check which extensions were asked for
 * and how often creation or loading was tried.
 */
#include "engine/image/testing/loader_fakes.h"

#include <cstring>

#include "core/module_memory.h"
#include "engine/image/testing/test_streams.h"
#include "kv/IMemory.h"

namespace kv::testing {

void* CFakeLoader::QueryInterface(uint32_t code)
{
    if (code != 0 && code != FourCC("ILPI"))
        return nullptr;
    AddRef();
    return static_cast<IImageLoader*>(this);
}

int32_t CFakeLoader::CanLoad(const char* extension)
{
    m_asked.push_back(extension);
    return m_extension == extension;
}

int32_t CFakeLoader::Load(IStream* stream, SImageDesc* descriptor)
{
    ++m_loads;
    return m_decoder(stream, descriptor);
}

void CFakePlugInManager::Register(const SPlugInDescriptor& descriptor, IImageLoader* object)
{
    m_entries.push_back({descriptor, object});
}

void* CFakePlugInManager::QueryInterface(uint32_t code)
{
    if (code != FourCC("IPIM"))
        return nullptr;
    AddRef();
    return this;
}

SPlugInDescriptor* CFakePlugInManager::GetPlugInDescriptor(int32_t index)
{
    // Points into the entry vector, so a later Register may invalidate it; register everything
    // before discovery starts.
    return index >= 0 && size_t(index) < m_entries.size() ? &m_entries[size_t(index)].descriptor : nullptr;
}

void* CFakePlugInManager::CreatePlugIn(const SPlugInDescriptor* descriptor)
{
    ++m_creates;
    for (SEntry& entry : m_entries) {
        // Matches by address, not content: a block from CopyDescriptor creates nothing. The
        // attempt is counted even when it fails.
        if (&entry.descriptor == descriptor && entry.object) {
            entry.object->AddRef();
            return entry.object;
        }
    }
    return nullptr;
}

SPlugInDescriptor* CFakePlugInManager::CopyDescriptor(const SPlugInDescriptor* descriptor)
{
    auto* copy = static_cast<SPlugInDescriptor*>(ModuleMemory()->Alloc(sizeof(SPlugInDescriptor)));
    memcpy(copy, descriptor, sizeof(SPlugInDescriptor));
    return copy;
}

} // namespace kv::testing
