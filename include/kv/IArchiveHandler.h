#pragma once
#include <cstdint>

struct IFileSystem;
struct IStream;
struct IArchiveHandler;

// One mounted archive, as the file system hands it back to the handler that
// took it. The path is the archive's full path.
struct SArchiveRecord {
    char path[260];
    IArchiveHandler* handler;
};

// Registers one member name for the archive being mounted; the two further
// values are not read. Returns 0.
using ArchiveEntryCallback = int32_t (*)(IFileSystem* fileSystem, const char* memberName, uint32_t, uint32_t);

// What a module's CreatePlugIn returns for a descriptor of category "l3d ".
struct IArchiveHandler {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; the file system releases its one when it is destroyed.
    virtual int32_t Release() = 0;
    // The handler's own codes, with a reference added; the file system never asks.
    virtual void* QueryInterface(uint32_t code) = 0;
    // 0 when the handler takes the archive, after calling addEntry once per
    // member file; any other result: the format is not the handler's.
    virtual int32_t OpenArchive(const char* archivePath, IFileSystem* fileSystem, ArchiveEntryCallback addEntry) = 0;
    // A stream of the member with one reference, or null.
    virtual IStream* OpenFile(SArchiveRecord* archive, const char* memberName, uint32_t openMode,
                              uint32_t shareMode) = 0;

protected:
    virtual ~IArchiveHandler() = default;
};
