#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "core/module_memory.h"
#include "kv/IArchiveHandler.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "kv/Ref.h"
#include "kv/RefCounted.h"

struct ISystem;
struct IPlugInManager;
struct SPlugInDescriptor;

namespace kv::core {

// Resolves the names the engine asks for: the name itself, then the root
// folders in the order they were added, then archive members; keeps a cache
// of opened streams and loads modules with the root folders as search path.
class CFileSystem final : public CCounted<IFileSystem>, public CAllocated {
public:
    static constexpr uint32_t CACHE_SIZE = 1024;
    static constexpr uint32_t HANDLER_TABLE_SIZE = 64;

    static CFileSystem* Create(ISystem* system);

    void* QueryInterface(uint32_t code) override;
    IStream* OpenFile(const char* path, uint32_t openMode, uint32_t shareMode, uint32_t cacheMode) override;
    int32_t Reserved(int32_t unused) override;
    int32_t MountArchive(const char* path) override;
    int32_t AddRootFolders(const char* list) override;
    int32_t RemoveRootFolders(const char* list) override;
    int32_t EnumRootFolders(EnumCallback callback, void* user) override;
    int32_t EnumFiles(const char* patterns, uint32_t flags, EnumCallback callback, void* user) override;
    int32_t NormalizePath(char* path) override;
    int32_t CreateFolders(const char* path) override;
    int32_t FlushCache() override;
    ModuleHandle LoadModule(const char* path) override;
    int32_t FreeModule(ModuleHandle module) override;
    void* GetModuleProc(ModuleHandle module, const char* name) override;
    int32_t AddFilter(IFileFilter* filter) override;
    int32_t RemoveFilter(IFileFilter* filter) override;

private:
    struct SRootFolder {
        SRootFolder* next;
        SRootFolder* prev;
        char* path;
        int32_t length;
    };
    struct SFileCacheEntry {
        int32_t useCount;
        int32_t cloneCount;
        CRef<IStream> stream;
        uint32_t nameKey; // of the stream's name, so the scan rarely compares texts
    };
    struct SScan; // one EnumFiles walk

    explicit CFileSystem(ISystem* system);
    ~CFileSystem() override;

    IStream* LookUpCache(const char* name, uint32_t cacheMode);
    IStream* Cache(IStream* stream, uint32_t cacheMode);
    IStream* OpenByName(const char* fullName, const char* name, uint32_t openMode, uint32_t shareMode,
                        uint32_t cacheMode);
    void Report();
    void UnlinkRootFolder(SRootFolder* folder);
    int32_t ScanFolder(SScan& scan, const std::string& folder);

    IStream* OpenInternetStream(const char* url);

    // Archives and open filters (file_system_archives.cpp).
    struct SArchiveHandlerEntry {
        const SPlugInDescriptor* descriptor;
        CRef<IArchiveHandler> handler;
    };
    struct SFilterNode {
        SFilterNode* next;
        IFileFilter* filter;
    };
    struct SNoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using ArchiveMap = std::map<std::string, SArchiveRecord*, SNoCaseLess>;

    static int32_t AddArchiveEntry(IFileSystem* fileSystem, const char* name, uint32_t, uint32_t);
    std::string FindArchive(const char* path) const;
    void ForgetMembersOf(const SArchiveRecord* record);
    void ReleaseArchives();
    void ReleaseFilters();
    IStream* OpenArchiveMember(const char* path, uint32_t openMode, uint32_t shareMode);
    bool IsMountedArchive(const std::string& path) const;
    int32_t EnumArchiveMembers(EnumCallback callback, void* user);
    void UpdateArchiveHandlers();
    void NotifyBeforeOpen(const char* path, uint32_t openMode, uint32_t shareMode);
    void NotifyAfterOpen(const char* path, uint32_t openMode, uint32_t shareMode);

    SRootFolder* m_firstRoot = nullptr;
    SRootFolder* m_lastRoot = nullptr;
    SFileCacheEntry m_cache[CACHE_SIZE] = {};
    SFileCacheEntry* m_freeEntry = nullptr; // noted by the last cache lookup
    uint32_t m_fileTime = 0;
    uint32_t m_fileAccesses = 0;
    uint32_t m_fileHandles = 0;
    CBorrowed<ISystem> m_system; // the system object that made this file system and releases it first
    CRef<IPlugInManager> m_plugInManager;
    SArchiveHandlerEntry m_handlers[HANDLER_TABLE_SIZE] = {};
    SFilterNode* m_filters = nullptr; // newest first
    ArchiveMap m_archives;            // full archive path -> record
    ArchiveMap m_members;             // member name as the handler reports it -> record
    SArchiveRecord* m_mounting = nullptr;
};

} // namespace kv::core
