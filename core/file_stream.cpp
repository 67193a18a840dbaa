#include "core/file_stream.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "kv/IFileSystem.h"
#include "kv/IMemory.h"

namespace kv::core {
namespace {

// Bits 8-10 of the open mode, as CreateFileA creation values.
uint32_t DispositionOf(uint32_t openMode)
{
    static constexpr uint32_t dispositions[8] = {
        files::OPEN_EXISTING,     // 0
        files::OPEN_ALWAYS,       // 0x100 create
        files::TRUNCATE_EXISTING, // 0x200 truncate
        files::CREATE_ALWAYS,     // 0x300 create | truncate
        files::OPEN_EXISTING,     // 0x400 exclusive alone
        files::CREATE_NEW,        // 0x500 create | exclusive
        files::TRUNCATE_EXISTING, // 0x600
        files::CREATE_NEW,        // 0x700
    };
    return dispositions[(openMode >> 8) & 7];
}

// The share mode of the file system as a CreateFileA share value: only the
// three deny values restrict; every other value shares both ways.
uint32_t ShareOf(uint32_t shareMode)
{
    switch (shareMode) {
    case SHARE_DENY_ALL:
        return 0;
    case SHARE_DENY_WRITE:
        return files::SHARE_READ;
    case SHARE_DENY_READ:
        return files::SHARE_WRITE;
    default:
        return files::SHARE_READ | files::SHARE_WRITE;
    }
}

} // namespace

IStream* OpenFileStream(const char* path, const char* name, uint32_t openMode, uint32_t shareMode,
                        IFileSystem* fileSystem)
{
    static constexpr uint32_t accesses[3] = {files::ACCESS_READ, files::ACCESS_WRITE,
                                             files::ACCESS_READ | files::ACCESS_WRITE};
    if (!path || !*path || (openMode & 3) == 3)
        return nullptr;
    const uint32_t access = accesses[openMode & 3];
    const uint32_t disposition = DispositionOf(openMode);
    if ((openMode & OPEN_CREATE) && fileSystem)
        fileSystem->CreateFolders(path);
    // A file opened for writing with creation is what the game saves (the
    // progress and the settings): it is written anew beside the old one,
    // which it replaces when the stream is released, so that a full disk or
    // a failed write never leaves half a file, and a name that is a link or
    // no regular file is never written through.
    files::Replacement replacement;
    const bool replaces = (access & files::ACCESS_WRITE) && (openMode & OPEN_CREATE) && !(openMode & OPEN_EXCLUSIVE);
    std::string opened;
    const files::FileHandle file = !replaces ? files::OpenFile(path, access, disposition, &opened)
                                   : files::BeginReplace(path, !(openMode & OPEN_TRUNCATE), replacement)
                                       ? replacement.file
                                       : files::INVALID_FILE;
    if (file == files::INVALID_FILE)
        return nullptr;
    char* pathCopy = CopyText(files::FullPath(replaces ? replacement.path.c_str() : opened.c_str()).c_str());
    auto* stream = new CFileStream(name, file, access, ShareOf(shareMode), disposition, fileSystem, pathCopy, nullptr);
    if (!stream) {
        ModuleMemory()->Free(pathCopy);
        if (replaces)
            files::FinishReplace(replacement, false);
        else
            files::CloseFile(file);
        return nullptr;
    }
    if (replaces)
        stream->m_replacement = std::move(replacement);
    return stream;
}

CFileStream::CFileStream(const char* name, files::FileHandle file, uint32_t access, uint32_t share,
                         uint32_t disposition, IFileSystem* fileSystem, char* path, CFileStream* source)
    : CStream(name),
      m_file(file),
      m_access(access),
      m_share(share),
      m_disposition(disposition),
      m_fileSystem(fileSystem),
      m_path(path),
      m_source(CRef<CFileStream>::Share(source))
{
}

CFileStream::~CFileStream()
{
    if (m_source)
        m_source.Reset();
    else
        ModuleMemory()->Free(m_path);
    files::UnmapFile(m_view, m_viewSize);
    // Every write has reached the disk already: what can fail here is only
    // the rename, which leaves the old file whole.
    if (m_replacement.file != files::INVALID_FILE)
        files::FinishReplace(m_replacement, !m_writeFailed);
    else
        files::CloseFile(m_file);
}

int32_t CFileStream::GetSize()
{
    // The size is read whole: a file too large for the 32-bit counts has a
    // size they cannot hold, never the low bits of its own.
    const int64_t size = files::GetFileSize(m_file);
    return size < 0 || size > INT32_MAX ? -1 : int32_t(size);
}

int32_t CFileStream::SetSize(int32_t size)
{
    const int64_t position = files::SeekFile(m_file, 0, STREAM_SEEK_CURRENT);
    if (position < 0 || !files::ResizeFile(m_file, size)) {
        m_writeFailed = true;
        return GetSize();
    }
    files::SeekFile(m_file, position, STREAM_SEEK_BEGIN);
    return size;
}

int32_t CFileStream::CanSetSize()
{
    return 1;
}

const char* CFileStream::GetPath()
{
    return m_path ? m_path : "";
}

int32_t CFileStream::Seek(int32_t offset, int32_t origin)
{
    const int64_t position = files::SeekFile(m_file, offset, origin);
    return position < 0 ? -1 : int32_t(uint32_t(position));
}

int32_t CFileStream::Write(const void* source, int32_t count)
{
    if (!source || count < 0)
        return -1;
    if (count == 0)
        return 0;
    const int64_t written = files::WriteFile(m_file, source, uint32_t(count));
    if (m_replacement.file == files::INVALID_FILE)
        return int32_t(written);
    // A replacement that lost a byte never takes the old file's name; each
    // write reaches the disk before it counts as done, so that a disk that
    // takes no more says so here, where the writer can tell.
    if (written != count || !files::SyncFile(m_file)) {
        m_writeFailed = true;
        return written == count ? -1 : int32_t(written);
    }
    return count;
}

int32_t CFileStream::Read(void* destination, int32_t count)
{
    if (!destination || count < 0)
        return -1;
    if (count == 0)
        return 0;
    return int32_t(files::ReadFile(m_file, destination, uint32_t(count)));
}

int32_t CFileStream::CopyTo(IStream* destination, int32_t max)
{
    if (!destination || max <= 0)
        return -1;
    const int64_t size = files::GetFileSize(m_file);
    const int64_t position = files::SeekFile(m_file, 0, STREAM_SEEK_CURRENT);
    const auto* content = static_cast<const uint8_t*>(GetContent());
    if (!content || size < 0 || position < 0)
        return -1;
    // The view covers the file as it was when it was mapped; a position past
    // the end leaves nothing to copy.
    const int64_t end = std::min<int64_t>(size, int64_t(m_viewSize));
    const int64_t n = std::min<int64_t>(std::max<int64_t>(end - position, 0), max);
    if (n == 0)
        return 0;
    return destination->Write(content + position, int32_t(n));
}

const void* CFileStream::GetContent()
{
    if (!m_view) {
        const int64_t size = files::GetFileSize(m_file);
        if (size > 0) {
            m_view = files::MapFile(m_file, uint64_t(size));
            m_viewSize = m_view ? uint64_t(size) : 0;
        }
    }
    return m_view;
}

IStream* CFileStream::Clone()
{
    // A replacement has no name of its own to open again until it is done.
    if (m_replacement.file != files::INVALID_FILE)
        return nullptr;
    const files::FileHandle file = files::OpenFile(m_path, m_access, files::OPEN_EXISTING);
    // The file is gone or no longer opens: no clone, rather than one whose
    // every operation fails.
    if (file == files::INVALID_FILE)
        return nullptr;
    auto* clone = new CFileStream(GetName(), file, m_access, m_share, files::OPEN_EXISTING, m_fileSystem, m_path, this);
    if (!clone)
        files::CloseFile(file);
    return clone;
}

} // namespace kv::core
