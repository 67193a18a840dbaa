#pragma once
#include <cstdint>

#include "core/stream.h"
#include "kv/Ref.h"
#include "platform/files/files.h"

struct IFileSystem;

namespace kv::core {

// A stream over a file on disk, opened with CreateFileA's rules.
class CFileStream final : public CStream {
public:
    int32_t GetSize() override;
    int32_t SetSize(int32_t size) override;
    int32_t CanSetSize() override;
    const char* GetPath() override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Write(const void* source, int32_t count) override;
    int32_t Read(void* destination, int32_t count) override;
    int32_t CopyTo(IStream* destination, int32_t max) override;
    const void* GetContent() override;
    IStream* Clone() override;

    uint32_t GetShare() const { return m_share; }

private:
    friend IStream* OpenFileStream(const char*, const char*, uint32_t, uint32_t, IFileSystem*);

    CFileStream(const char* name, files::FileHandle file, uint32_t access, uint32_t share, uint32_t disposition,
                IFileSystem* fileSystem, char* path, CFileStream* source);
    ~CFileStream() override;

    files::FileHandle m_file;
    uint32_t m_access;
    uint32_t m_share;
    uint32_t m_disposition;
    const void* m_view = nullptr;
    uint64_t m_viewSize = 0;
    CBorrowed<IFileSystem> m_fileSystem; // the opener's, handed on to duplicates
    char* m_path;                        // the source's when there is one
    CRef<CFileStream> m_source;          // the stream this one duplicates
    files::Replacement m_replacement;    // a file written anew, until released
    bool m_writeFailed = false;          // the replacement is then dropped
};

// The opener behind IFileSystem::OpenFile: turns open and share modes into
// a file handle. Null when the mode is refused or the file does not open.
IStream* OpenFileStream(const char* path, const char* name, uint32_t openMode, uint32_t shareMode,
                        IFileSystem* fileSystem);

} // namespace kv::core
