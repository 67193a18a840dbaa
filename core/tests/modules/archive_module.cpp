// Exports and handler shared by the archive test modules. Each handler
// logs what the file system asks of it, so tests see the order of offers
// and that it was released while its module was loaded.

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/plugin_module.h"
#include "core/tests/modules/test_archive.h"
#include "kv/IArchiveHandler.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "kv/RefCounted.h"

namespace {

kv::CPlugInModule g_module(g_archiveDescriptors);

struct Member {
    std::string name;
    uint32_t offset;
    uint32_t size;
};

struct Archive {
    uint32_t flags = 0;
    std::vector<Member> members;
    std::vector<uint8_t> bytes;
};

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Take(void* out, size_t count)
    {
        if (count > m_bytes.size() - m_at)
            return false;
        memcpy(out, m_bytes.data() + m_at, count);
        m_at += count;
        return true;
    }
    bool TakeU32(uint32_t& value)
    {
        uint8_t b[4];
        if (!Take(b, 4))
            return false;
        value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    size_t Left() const { return m_bytes.size() - m_at; }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
};

// Every count, length and range is checked against the file before any
// member is believed; a lying archive is simply not this format.
bool Parse(IFileSystem* fileSystem, const char* path, Archive& archive)
{
    IStream* stream = fileSystem->OpenFile(path, OPEN_READ, 0, CACHE_BYPASS);
    if (!stream)
        return false;
    const int32_t size = stream->GetSize();
    archive.bytes.resize(size > 0 ? size_t(size) : 0);
    const int32_t read = archive.bytes.empty() ? 0 : stream->Read(archive.bytes.data(), int32_t(size));
    stream->Release();
    if (read != int32_t(archive.bytes.size()))
        return false;

    Reader reader(archive.bytes);
    char magic[4];
    uint32_t count = 0;
    if (!reader.Take(magic, 4) || memcmp(magic, TEST_ARCHIVE_MAGIC, 4) != 0 || !reader.TakeU32(archive.flags) ||
        !reader.TakeU32(count) || count > reader.Left() / 12)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        Member member;
        if (!reader.TakeU32(length) || length == 0 || length >= 260 || length > reader.Left())
            return false;
        member.name.resize(length);
        if (!reader.Take(member.name.data(), length) || !reader.TakeU32(member.offset) ||
            !reader.TakeU32(member.size) || uint64_t(member.offset) + member.size > archive.bytes.size())
            return false;
        archive.members.push_back(std::move(member));
    }
    return true;
}

class CTestArchiveHandler final : public kv::CCounted<IArchiveHandler>, public kv::CAllocated {
public:
    CTestArchiveHandler(ISystem* system, const SPlugInDescriptor* descriptor)
        : m_system(system), m_name(descriptor->name)
    {
        g_module.Acquire();
        m_system->Log("%s: created", m_name);
    }
    void* QueryInterface(uint32_t) override { return nullptr; }

    int32_t OpenArchive(const char* archivePath, IFileSystem* fileSystem, ArchiveEntryCallback addEntry) override
    {
        const char* slash = strrchr(archivePath, '/');
        m_system->Log("%s: offered %s", m_name, slash ? slash + 1 : archivePath);
        m_fileSystem = fileSystem;
        Archive archive;
        if (!Parse(fileSystem, archivePath, archive))
            return 1;
        for (const Member& member : archive.members)
            addEntry(fileSystem, member.name.c_str(), 0, 0);
        return (archive.flags & TEST_ARCHIVE_LIST_THEN_DECLINE) ? 1 : 0;
    }

    IStream* OpenFile(SArchiveRecord* record, const char* memberName, uint32_t, uint32_t) override
    {
        Archive archive;
        if (!record || !memberName || !m_fileSystem || !Parse(m_fileSystem, record->path, archive))
            return nullptr;
        for (const Member& member : archive.members) {
            if (strcasecmp(member.name.c_str(), memberName) != 0)
                continue;
            IStream* stream = kv::ModuleMemory()->CreateMemoryStream(member.size, 0, memberName);
            if (stream && member.size) {
                stream->Write(archive.bytes.data() + member.offset, int32_t(member.size));
                stream->Seek(0, STREAM_SEEK_BEGIN);
            }
            return stream;
        }
        return nullptr;
    }

private:
    ~CTestArchiveHandler() override
    {
        m_system->Log("%s: released", m_name);
        g_module.Drop();
    }

    ISystem* m_system;
    const char* m_name;
    IFileSystem* m_fileSystem = nullptr;
};

void* CreateHandler(ISystem* system, const SPlugInDescriptor* descriptor)
{
    if (!g_archiveMakesHandlers)
        return nullptr;
    return static_cast<IArchiveHandler*>(new CTestArchiveHandler(system, descriptor));
}

} // namespace

KV_PLUGIN_MODULE_EXPORTS(g_module, CreateHandler)
