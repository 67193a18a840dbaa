#pragma once
#include <cstdint>

struct IStream;
struct IFileFilter;

// Open modes: bits 0-1 give the access, bits 8-10 the creation rule.
enum OpenMode : uint32_t {
    OPEN_READ = 0,
    OPEN_WRITE = 1,
    OPEN_READWRITE = 2,
    OPEN_CREATE = 0x100,
    OPEN_TRUNCATE = 0x200,
    OPEN_EXCLUSIVE = 0x400,
};

enum ShareMode : uint32_t {
    SHARE_DENY_ALL = 0x10,
    SHARE_DENY_WRITE = 0x20,
    SHARE_DENY_READ = 0x30,
    SHARE_DENY_NONE = 0x40,
};

enum CacheMode : uint32_t {
    CACHE_CLONE = 0,
    CACHE_SHARED = 1,
    CACHE_BYPASS = 2,
};

enum EntryKind : uint32_t {
    ENTRY_ROOT_FOLDER = 8,
    ENTRY_FOLDER = 9,
    ENTRY_FILE = 0x21,
    ENTRY_ARCHIVE_FILE = 0x22,
};

enum EnumFlags : uint32_t {
    ENUM_DISK = 1,
    ENUM_ARCHIVES = 2,
    ENUM_INCLUDE_ARCHIVES = 4,
    ENUM_FOLDERS = 8,
    ENUM_RECURSE = 0x10,
    ENUM_FILES = 0x20,
};

using EnumCallback = bool (*)(const char* path, uint32_t entryKind, void* user);

using ModuleHandle = void*;

struct IFileSystem {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void* QueryInterface(uint32_t code) = 0;
    virtual IStream* OpenFile(const char* path, uint32_t openMode, uint32_t shareMode, uint32_t cacheMode) = 0;
    virtual int32_t Reserved(int32_t unused) = 0;
    virtual int32_t MountArchive(const char* path) = 0;
    virtual int32_t AddRootFolders(const char* list) = 0;
    virtual int32_t RemoveRootFolders(const char* list) = 0;
    virtual int32_t EnumRootFolders(EnumCallback callback, void* user) = 0;
    virtual int32_t EnumFiles(const char* patterns, uint32_t flags, EnumCallback callback, void* user) = 0;
    virtual int32_t NormalizePath(char* path) = 0;
    virtual int32_t CreateFolders(const char* path) = 0;
    virtual int32_t FlushCache() = 0;
    virtual ModuleHandle LoadModule(const char* path) = 0;
    virtual int32_t FreeModule(ModuleHandle module) = 0;
    virtual void* GetModuleProc(ModuleHandle module, const char* name) = 0;
    virtual int32_t AddFilter(IFileFilter* filter) = 0;
    virtual int32_t RemoveFilter(IFileFilter* filter) = 0;

protected:
    virtual ~IFileSystem() = default;
};
