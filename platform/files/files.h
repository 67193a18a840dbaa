#pragma once
// Windows file semantics over POSIX: the creation rules of CreateFileA,
// case-insensitive names, sorted listings and lexical full paths. Every
// path given to this layer may use '\' or '/'.

#include <cstdint>
#include <string>
#include <vector>

namespace kv::files {

using FileHandle = int;
constexpr FileHandle INVALID_FILE = -1;

// Access bits, as GENERIC_READ and GENERIC_WRITE select them.
enum Access : uint32_t {
    ACCESS_READ = 1,
    ACCESS_WRITE = 2,
};

// CreateFileA's share bits, as FILE_SHARE_READ and FILE_SHARE_WRITE.
enum Share : uint32_t {
    SHARE_READ = 1,
    SHARE_WRITE = 2,
};

// CreateFileA's creation values, numbered as Windows numbers them.
enum Disposition : uint32_t {
    CREATE_NEW = 1,
    CREATE_ALWAYS = 2,
    OPEN_EXISTING = 3,
    OPEN_ALWAYS = 4,
    TRUNCATE_EXISTING = 5,
};

// Opens a file as CreateFileA would: a truncating open without write access
// fails, a folder never opens as a file, and neither does a FIFO or a device,
// so that an open never waits for another program; what is no regular file
// is looked at, never opened, since some devices act on being opened. A link
// to a file is followed, but no file is created through a link to nothing.
// The share value is recorded by the caller only; nothing enforces it.
// INVALID_FILE on failure; openedPath receives the name as found on disk.
FileHandle OpenFile(const char* path, uint32_t access, uint32_t disposition, std::string* openedPath = nullptr);
// OpenFile for writing with CREATE_ALWAYS, for a file that belongs to this
// program alone (its log): a name that is a link, or a file that has another
// name as well, is refused and left as it is, so that emptying the file never
// empties another one.
FileHandle CreateOwnFile(const char* path);
void CloseFile(FileHandle file);
// A file written anew without ever being lost half-written: BeginReplace
// opens a new file beside path (holding a copy of the old file's content
// with keepContent, else empty), and FinishReplace gives it path's name only
// once it is whole, so that a failure anywhere leaves the old file as it
// was. A name that is a link, dangling or not, or anything but a regular
// file is refused and left as it is: nothing is written through it. The old
// file's permission bits carry over.
struct Replacement {
    FileHandle file = INVALID_FILE;
    std::string path;    // the name the new file takes
    std::string newPath; // the new file's name until then
};
bool BeginReplace(const char* path, bool keepContent, Replacement& replacement);
// With keep, flushes the new file and gives it the name: false when either
// fails, the new file then removed and the old one left. Without keep the
// new file is removed. The handle is closed either way.
bool FinishReplace(Replacement& replacement, bool keep);
// Flushes what was written to the disk: false when it cannot be stored.
bool SyncFile(FileHandle file);
// Reads or writes until the count is done, the end of the file or an
// error; -1 only when nothing could be transferred because of an error.
int64_t ReadFile(FileHandle file, void* destination, uint64_t count);
int64_t WriteFile(FileHandle file, const void* source, uint64_t count);
// Origins 0, 1, 2: begin, current, end. The new position, or -1.
int64_t SeekFile(FileHandle file, int64_t offset, int32_t origin);
int64_t GetFileSize(FileHandle file);
bool ResizeFile(FileHandle file, int64_t size);
// A read-only mapping of the first size bytes; null on failure or for 0 bytes.
const void* MapFile(FileHandle file, uint64_t size);
void UnmapFile(const void* view, uint64_t size);

// From here on a write past the process's file-size limit (ulimit -f) fails
// with an error, as a Windows write fails on a full disk, instead of ending
// the process with SIGXFSZ.
void FailWritesPastTheSizeLimit();

// CreateDirectoryA: an existing folder is no error.
bool CreateFolder(const char* path);
bool IsFolder(const char* path);
// A folder this process may create files in.
bool IsWritableFolder(const char* path);
bool Exists(const char* path);

// '\' becomes '/'.
std::string ToSlashes(const char* path);
// GetFullPathNameA: current folder + name with "." and ".." folded and
// repeated slashes merged; links are not resolved. No trailing '/' except
// for "/" itself.
std::string FullPath(const char* name);
// The path as it exists on disk: when the path is missing as written, each
// component is matched without regard to case (an exact match first). The
// part that matches nothing is kept as written.
std::string ResolveCase(const char* path);

std::string CurrentFolder();
// The folder of the running program (GetModuleFileNameA of no module, cut
// at the last separator); "." when it cannot be read.
std::string ProgramFolder();
bool SetCurrentFolder(const char* path);

struct FolderEntry {
    std::string name;
    bool isFolder;   // after following a link
    bool isLink;
    uint64_t device; // identity of what the entry names, after following a link
    uint64_t inode;
};

// FindFirstFileA/FindNextFileA over folder: the entries whose names match
// the pattern without regard to case, sorted by ASCII case-insensitive name
// as NTFS returns them. "." and ".." are left out. False when the folder
// cannot be read.
bool ListFolder(const char* folder, const char* pattern, std::vector<FolderEntry>& entries);
// Windows wildcards: '*' any run, '?' one character, a trailing ".*" also
// matches a name without extension (so "*.*" matches every name).
bool MatchPattern(const char* pattern, const char* name);
// ASCII comparison without regard to case, like _stricmp.
int CompareNoCase(const char* a, const char* b);
// Identity of the folder a path names (after following links).
bool FolderIdentity(const char* path, uint64_t& device, uint64_t& inode);

using LibraryHandle = void*;

// dlopen(RTLD_NOW | RTLD_LOCAL) with a path that contains '/', so the
// library search path is never used. Null when it does not load.
LibraryHandle LoadLibrary(const char* path);
void* GetLibraryProc(LibraryHandle library, const char* name);
void FreeLibrary(LibraryHandle library);
// True while the library at path is mapped into the process.
bool IsLibraryLoaded(const char* path);

} // namespace kv::files
