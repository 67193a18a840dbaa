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
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the file system logs its report, releases every cached stream and
    // archive handler and is destroyed; returns the new count.
    virtual int32_t Release() = 0;
    // Code 0 or "FSYS": this object with a reference added; else null.
    virtual void* QueryInterface(uint32_t code) = 0;
    // A stream with one reference the caller releases, searched as a URL, the path itself, then
    // each root folder, then the mounted archives; a CacheMode decides whether a repeat open gets
    // a clone or the same stream. Null, with a log line, when nothing opens.
    virtual IStream* OpenFile(const char* path, uint32_t openMode, uint32_t shareMode, uint32_t cacheMode) = 0;
    // No effect; returns 0.
    virtual int32_t Reserved(int32_t unused) = 0;
    // Offers the archive to each archive handler until one takes it: RESULT_OK when mounted
    // (or already mounted), RESULT_FILE_NOT_FOUND, or RESULT_CALL_FAILED when none takes it.
    virtual int32_t MountArchive(const char* path) = 0;
    // Adds each folder of a ';'-separated list (as a full path; one already known is skipped) and
    // loads the plug-in modules found there; RESULT_UNKNOWN_ERROR for null.
    virtual int32_t AddRootFolders(const char* list) = 0;
    // Forgets each folder of the list, letter case ignored; its modules stay loaded.
    virtual int32_t RemoveRootFolders(const char* list) = 0;
    // Calls back once per root folder with ENTRY_ROOT_FOLDER; RESULT_CALL_FAILED when the
    // callback stops the walk, RESULT_INVALID_PARAMETER for a null callback.
    virtual int32_t EnumRootFolders(EnumCallback callback, void* user) = 0;
    // Calls back for the files and folders matching the zero-separated pattern list (ended by an
    // empty one) in each root folder, sorted by name; EnumFlags choose what is reported. A false
    // from the callback ends the current folder only.
    virtual int32_t EnumFiles(const char* patterns, uint32_t flags, EnumCallback callback, void* user) = 0;
    // Turns every '\' into '/' in place; RESULT_INVALID_PARAMETER for a null or empty path.
    virtual int32_t NormalizePath(char* path) = 0;
    // Creates every folder named before a '/' of path; a failure only writes a log line.
    // Returns RESULT_OK.
    virtual int32_t CreateFolders(const char* path) = 0;
    // Releases every cached stream; streams the callers hold stay valid.
    virtual int32_t FlushCache() = 0;
    // Loads a shared object by a path with '/' or from the root folders; null when none loads.
    // Free it with FreeModule.
    virtual ModuleHandle LoadModule(const char* path) = 0;
    // Unloads what LoadModule gave; RESULT_INVALID_PARAMETER for null.
    virtual int32_t FreeModule(ModuleHandle module) = 0;
    // The exported entry point of that name, or null.
    virtual void* GetModuleProc(ModuleHandle module, const char* name) = 0;
    // Puts the observer in front (only the newest one is told of opens); no reference is
    // taken, so remove it before it dies. RESULT_CALL_FAILED when already registered.
    virtual int32_t AddFilter(IFileFilter* filter) = 0;
    // Unregisters the observer; RESULT_CALL_FAILED when it was not registered.
    virtual int32_t RemoveFilter(IFileFilter* filter) = 0;

protected:
    virtual ~IFileSystem() = default;
};
