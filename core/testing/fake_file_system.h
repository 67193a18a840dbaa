#pragma once
// A file system over files held in memory, for tests of code that opens
// files through IFileSystem.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kv/IFileSystem.h"
#include "kv/Types.h"

struct IMemory;

namespace kv::test {

// Files are found as the file system finds them: the name itself first,
// then under each root folder in order. Every request is recorded; a file
// found, and every open for writing, gets a new memory stream of memory (the
// module's manager when none is set), positioned at its start. Root-folder
// changes are logged, not applied. The test owns the object.
class CFakeFileSystem final : public IFileSystem {
public:
    struct SRequest {
        std::string path;
        uint32_t openMode, shareMode, cacheMode;
    };
    struct SOpened {
        std::string path; // as found
        uint32_t openMode;
        uint32_t cacheMode;
        IStream* stream;
    };

    ~CFakeFileSystem() { Reset(); }

    // Serves bytes under path; a second file of the same path replaces it.
    void AddFile(const std::string& path, const std::vector<uint8_t>& bytes);
    void AddText(const std::string& path, const std::string& text);
    // The bytes of the last stream opened for writing at path, or null.
    // Needs keepStreams.
    const std::string* Written(const std::string& path) const;
    // True when only the fake still holds the streams it kept.
    bool EveryStreamReleased() const;
    // Gives back the kept streams.
    void ReleaseOpened();
    // Gives back the kept streams and forgets files, requests, the log and
    // the unwritable and full paths.
    void Reset();

    IMemory* memory = nullptr;
    std::vector<std::string> roots;
    // Keep a reference to every stream handed out, to read what callers
    // wrote and to see that they released theirs.
    bool keepStreams = false;
    int32_t references = 1;
    std::vector<SRequest> requests;
    std::vector<SOpened> opened; // the streams kept
    std::string rootLog;         // "+<list> " and "-<list> " per call
    // Paths an open for writing fails at, as in a folder that cannot be
    // written, and paths whose written stream takes no byte, as on a full
    // disk.
    std::vector<std::string> unwritable;
    std::vector<std::string> full;

    int32_t AddRef() override { return ++references; }
    int32_t Release() override { return --references; }
    void* QueryInterface(uint32_t) override { return nullptr; }
    IStream* OpenFile(const char* path, uint32_t openMode, uint32_t shareMode, uint32_t cacheMode) override;
    int32_t Reserved(int32_t) override { return 0; }
    int32_t MountArchive(const char*) override { return RESULT_CALL_FAILED; }
    int32_t AddRootFolders(const char* list) override;
    int32_t RemoveRootFolders(const char* list) override;
    int32_t EnumRootFolders(EnumCallback, void*) override { return RESULT_OK; }
    int32_t EnumFiles(const char*, uint32_t, EnumCallback, void*) override { return RESULT_OK; }
    int32_t NormalizePath(char*) override { return RESULT_OK; }
    int32_t CreateFolders(const char*) override { return RESULT_OK; }
    int32_t FlushCache() override { return RESULT_OK; }
    ModuleHandle LoadModule(const char*) override { return nullptr; }
    int32_t FreeModule(ModuleHandle) override { return RESULT_OK; }
    void* GetModuleProc(ModuleHandle, const char*) override { return nullptr; }
    int32_t AddFilter(IFileFilter*) override { return RESULT_OK; }
    int32_t RemoveFilter(IFileFilter*) override { return RESULT_OK; }

private:
    IStream* Open(const std::string& path, uint32_t openMode, uint32_t cacheMode, const std::string& bytes);

    std::vector<std::pair<std::string, std::string>> m_files;
    mutable std::string m_written;
};

} // namespace kv::test
