#include "engine/image_testing/loader_fakes.h"

#include <cstring>

#include "core/module_memory.h"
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
    return index >= 0 && size_t(index) < m_entries.size() ? &m_entries[size_t(index)].descriptor : nullptr;
}

void* CFakePlugInManager::CreatePlugIn(const SPlugInDescriptor* descriptor)
{
    ++m_creates;
    for (SEntry& entry : m_entries) {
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

CFakeFileSystem::~CFakeFileSystem()
{
    for (CByteStream* stream : m_streams)
        delete stream;
}

void CFakeFileSystem::AddFile(const std::string& path, std::vector<uint8_t> bytes)
{
    m_files[path] = std::move(bytes);
    std::erase_if(m_streams, [&](CByteStream* stream) {
        if (stream->GetReferenceCount() != 0 || stream->GetPath() != path)
            return false;
        delete stream;
        return true;
    });
}

bool CFakeFileSystem::StreamsReleased() const
{
    for (const CByteStream* stream : m_streams)
        if (stream->GetReferenceCount() != 0)
            return false;
    return true;
}

IStream* CFakeFileSystem::OpenFile(const char* path, uint32_t openMode, uint32_t shareMode, uint32_t cacheMode)
{
    m_opens.push_back({path, openMode, shareMode, cacheMode});
    const auto found = m_files.find(path);
    if (found == m_files.end())
        return nullptr;
    for (CByteStream* stream : m_streams) {
        if (stream->GetReferenceCount() == 0 && stream->GetPath() == found->first) {
            stream->AddRef();
            stream->Seek(0, STREAM_SEEK_BEGIN);
            return stream;
        }
    }
    m_streams.push_back(new CByteStream(found->second, found->first));
    return m_streams.back();
}

} // namespace kv::testing
