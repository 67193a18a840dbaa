/*
 * Answers opens from byte strings held in m_files and builds a new memory stream for an open that
 * succeeds. OpenFile records the request, chooses the bytes and passes them to Open, which fills
 * the stream and, with keepStreams set, enters it in opened under a second reference. Written and
 * EveryStreamReleased read that list, so they have to run before ReleaseOpened or Reset empties
 * it.
 */
#include "core/testing/fake_file_system.h"

#include <algorithm>

#include "core/module_memory.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"

namespace kv::test {

void CFakeFileSystem::AddText(const std::string& path, const std::string& bytes)
{
    for (auto& [name, content] : m_files) {
        if (name == path) {
            content = bytes;
            return;
        }
    }
    m_files.emplace_back(path, bytes);
}

void CFakeFileSystem::AddFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    AddText(path, std::string(bytes.begin(), bytes.end()));
}

const std::string* CFakeFileSystem::Written(const std::string& path) const
{
    // Goes from the newest entry back, so the later of two writes to one path counts. The result
    // points at m_written, whose text the next successful call replaces.
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
        if (it->path == path && (it->openMode & OPEN_WRITE)) {
            const int32_t size = it->stream->GetSize();
            m_written = std::string(static_cast<const char*>(it->stream->GetContent()), size_t(size));
            return &m_written;
        }
    }
    return nullptr;
}

bool CFakeFileSystem::EveryStreamReleased() const
{
    for (const SOpened& entry : opened) {
        // AddRef returns the new count: the fake's own reference and this one make 2, and a caller
        // that still holds the stream makes it 3.
        const int32_t references = entry.stream->AddRef();
        entry.stream->Release();
        if (references != 2)
            return false;
    }
    return true;
}

void CFakeFileSystem::ReleaseOpened()
{
    for (SOpened& entry : opened)
        entry.stream->Release();
    opened.clear();
}

void CFakeFileSystem::Reset()
{
    // memory, roots and keepStreams stay as the test set them.
    ReleaseOpened();
    m_files.clear();
    requests.clear();
    rootLog.clear();
    unwritable.clear();
    full.clear();
}

IStream* CFakeFileSystem::OpenFile(const char* path, uint32_t openMode, uint32_t shareMode, uint32_t cacheMode)
{
    requests.push_back({path, openMode, shareMode, cacheMode});
    if (openMode & OPEN_WRITE) {
        if (std::find(unwritable.begin(), unwritable.end(), path) != unwritable.end())
            return nullptr;
        // A write starts empty and leaves m_files alone, so a later read of the path does not see
        // what was written.
        return Open(path, openMode, cacheMode, "");
    }
    std::vector<std::string> candidates = {path};
    for (const std::string& root : roots)
        candidates.push_back(root + "/" + path);
    // Candidates form the outer loop, so the order of the roots decides, not the order in which
    // files were added.
    for (const std::string& candidate : candidates) {
        for (const auto& [name, bytes] : m_files) {
            if (name == candidate)
                return Open(candidate, openMode, cacheMode, bytes);
        }
    }
    return nullptr;
}

int32_t CFakeFileSystem::AddRootFolders(const char* list)
{
    rootLog += std::string("+") + list + " ";
    return RESULT_OK;
}

int32_t CFakeFileSystem::RemoveRootFolders(const char* list)
{
    rootLog += std::string("-") + list + " ";
    return RESULT_OK;
}

IStream* CFakeFileSystem::Open(const std::string& path, uint32_t openMode, uint32_t cacheMode, const std::string& bytes)
{
    IMemory* streams = memory ? memory : ModuleMemory();
    const bool isFull = (openMode & OPEN_WRITE) && std::find(full.begin(), full.end(), path) != full.end();
    IStream* stream = streams->CreateMemoryStream(uint32_t(bytes.size()), isFull ? 0 : 256, path.c_str());
    if (!stream)
        return nullptr;
    if (!bytes.empty())
        stream->Write(bytes.data(), int32_t(bytes.size()));
    // Writing the bytes moved the position to their end; the caller has to start at the first one.
    stream->Seek(0, STREAM_SEEK_BEGIN);
    if (keepStreams) {
        stream->AddRef();
        opened.push_back({path, openMode, cacheMode, stream});
    }
    return stream;
}

} // namespace kv::test
