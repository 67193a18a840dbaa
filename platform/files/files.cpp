#include "platform/files/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::files {
namespace {

unsigned char Lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool MatchFrom(const unsigned char* pattern, const unsigned char* name)
{
    // Iterative wildcard match with one backtrack point: linear in practice.
    const unsigned char* starPattern = nullptr;
    const unsigned char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern && Lower(*pattern) == Lower(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The name of folder equal to component without regard to case; of several,
// the first in listing order.
bool FindNoCase(const std::string& folder, const std::string& component, std::string& found)
{
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing)
        return false;
    bool any = false;
    while (dirent* entry = readdir(listing)) {
        if (CompareNoCase(entry->d_name, component.c_str()) == 0 && (!any || found > entry->d_name)) {
            found = entry->d_name;
            any = true;
        }
    }
    closedir(listing);
    return any;
}

int OpenWithRetry(const char* path, int flags)
{
    int file;
    do {
        file = open(path, flags, 0666);
    } while (file < 0 && errno == EINTR);
    return file;
}

// ResolveCase for a path known to be missing as written.
std::string ResolveMissing(const std::string& text)
{
    // Keep the deepest folder that exists as written; only what lies below
    // it is matched without regard to case.
    std::string resolved;
    size_t start = 0;
    for (size_t cut = text.rfind('/'); cut != std::string::npos; cut = cut ? text.rfind('/', cut - 1) : std::string::npos) {
        if (PathExists(cut == 0 ? "/" : text.substr(0, cut))) {
            resolved = text.substr(0, cut + 1);
            start = cut + 1;
            break;
        }
        if (cut == 0)
            break;
    }
    while (start < text.size()) {
        size_t end = text.find('/', start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        const std::string component = text.substr(start, end - start);
        std::string candidate = resolved + component;
        std::string found;
        if (!component.empty() && component != "." && component != ".." && !PathExists(candidate)) {
            if (!FindNoCase(resolved, component, found))
                return resolved + text.substr(start); // the rest does not exist: as written
            candidate = resolved + found;
        }
        resolved = last ? candidate : candidate + "/";
        start = end + 1;
    }
    return resolved;
}

int OpenFlags(uint32_t access)
{
    const bool read = access & ACCESS_READ;
    const bool write = access & ACCESS_WRITE;
    return (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | O_CLOEXEC;
}

// The file a name stands for, looked at without opening it: an O_PATH
// descriptor opens no device (some act on being opened: a tape rewinds, a
// modem hangs up) and waits for no FIFO. Without follow a link is looked at
// as the link itself.
int LookAt(const std::string& name, bool follow)
{
    return OpenWithRetry(name.c_str(), O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the very file the O_PATH descriptor looked at, through its
// /proc/self/fd name; without /proc, by name when it is still that file.
int OpenLookedAt(int look, const struct stat& seen, const std::string& name, int flags, bool follow)
{
    const std::string proc = "/proc/self/fd/" + std::to_string(look);
    const int reopenFlags = flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW);
    int file = OpenWithRetry(proc.c_str(), reopenFlags);
    if (file < 0 && errno == ENOENT && access("/proc/self/fd", F_OK) != 0)
        file = OpenWithRetry(name.c_str(), reopenFlags | (follow ? 0 : O_NOFOLLOW));
    struct stat info;
    if (file >= 0 && (fstat(file, &info) != 0 || !SameFile(info, seen))) {
        close(file);
        return -1;
    }
    return file;
}

// OpenFile, and with ownFile the stricter open of CreateOwnFile.
FileHandle Open(const char* path, uint32_t access, uint32_t disposition, bool ownFile, std::string* openedPath)
{
    if (!path || !*path || !(access & (ACCESS_READ | ACCESS_WRITE)))
        return INVALID_FILE;
    const bool write = access & ACCESS_WRITE;
    // Opening a FIFO waits for a program at its other end, however long, and
    // a caught signal (SDL catches SIGTERM) only restarts the wait; opening a
    // Windows file never waits. Whatever is no regular file is refused
    // before it is opened; the open itself does not wait either.
    int flags = OpenFlags(access) | O_NONBLOCK;
    bool creates = true;
    bool truncateByPath = false;
    switch (disposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT;
        // Windows replaces the file whatever the access; O_TRUNC with
        // O_RDONLY is unspecified, so a reader truncates by path.
        if (write)
            flags |= O_TRUNC;
        else
            truncateByPath = true;
        break;
    case OPEN_EXISTING:
        creates = false;
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        // Windows refuses to cut a file it may not write.
        if (!write)
            return INVALID_FILE;
        flags |= O_TRUNC;
        creates = false;
        break;
    default:
        return INVALID_FILE;
    }
    // An own file is emptied only once it is known to be one, and its name
    // is never followed: a link, dangling or not, is refused.
    const bool truncateOwnFile = ownFile && (flags & O_TRUNC);
    const bool follow = !ownFile;
    if (ownFile)
        flags = (flags & ~O_TRUNC) | O_NOFOLLOW;

    // A creating open must find an existing file under another case first;
    // any other open tries the name as written and falls back when missing.
    std::string name = creates ? ResolveCase(path) : ToSlashes(path);
    int look = LookAt(name, follow);
    if (look < 0 && !creates && (errno == ENOENT || errno == ENOTDIR)) {
        std::string resolved = ResolveMissing(name);
        if (resolved != name) {
            name = std::move(resolved);
            look = LookAt(name, follow);
        }
    }
    int file = -1;
    if (look >= 0) {
        // A folder, a FIFO or a device opens on POSIX, never as a file on
        // Windows; a link looked at unfollowed is no file either.
        struct stat seen;
        const bool openable = fstat(look, &seen) == 0 && S_ISREG(seen.st_mode) &&
                              (!ownFile || seen.st_nlink == 1) && !(flags & O_EXCL);
        if (openable)
            file = OpenLookedAt(look, seen, name, flags, follow);
        close(look);
    } else if (creates && errno == ENOENT) {
        // A new file is made only where nothing stands: O_EXCL never follows
        // a link, so a dangling one is refused, never created through.
        file = OpenWithRetry(name.c_str(), (flags & ~O_TRUNC) | O_CREAT | O_EXCL | O_NOFOLLOW);
    }
    if (file < 0)
        return INVALID_FILE;
    struct stat info;
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || (ownFile && info.st_nlink != 1) ||
        (truncateOwnFile && ftruncate(file, 0) != 0) ||
        (truncateByPath && info.st_size != 0 && truncate(name.c_str(), 0) != 0) ||
        fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(file);
        return INVALID_FILE;
    }
    if (openedPath)
        *openedPath = std::move(name);
    return file;
}

} // namespace

FileHandle OpenFile(const char* path, uint32_t access, uint32_t disposition, std::string* openedPath)
{
    return Open(path, access, disposition, false, openedPath);
}

FileHandle CreateOwnFile(const char* path)
{
    return Open(path, ACCESS_WRITE, CREATE_ALWAYS, true, nullptr);
}

namespace {

// The old content, copied to the new file.
bool CopyContent(int source, int target)
{
    char buffer[65536];
    for (;;) {
        const int64_t n = ReadFile(source, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (WriteFile(target, buffer, uint64_t(n)) != n)
            return false;
    }
}

// A name no file has yet, beside name; the file is made empty and open for
// reading and writing. -1 when the folder takes no new file.
int CreateBeside(const std::string& name, std::string& made)
{
    static std::atomic<uint32_t> serial{0};
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = folder + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(serial++) + ".new";
        const int file = OpenWithRetry(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
        if (file >= 0 || errno != EEXIST)
            return file;
    }
    return -1;
}

void SyncFolderOf(const std::string& name)
{
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    const int file = OpenWithRetry(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file >= 0) {
        fsync(file);
        close(file);
    }
}

// Nothing but a regular file, or nothing at all, stands at the name.
bool ReplaceableName(const std::string& name, struct stat* old, bool* exists)
{
    *exists = lstat(name.c_str(), old) == 0;
    return *exists ? S_ISREG(old->st_mode) : errno == ENOENT;
}

} // namespace

bool BeginReplace(const char* path, bool keepContent, Replacement& replacement)
{
    replacement = {};
    if (!path || !*path)
        return false;
    const std::string name = ResolveCase(path);
    struct stat old;
    bool exists = false;
    if (!ReplaceableName(name, &old, &exists))
        return false;
    // A file its owner may not write is not replaced, as an open for writing
    // of a read-only file fails on Windows.
    if (exists && faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    int source = -1;
    if (exists && keepContent) {
        source = OpenWithRetry(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info;
        if (source < 0 || fstat(source, &info) != 0 || !SameFile(info, old)) {
            if (source >= 0)
                close(source);
            return false;
        }
    }
    std::string made;
    const int file = CreateBeside(name, made);
    bool ready = file >= 0;
    if (ready && exists)
        fchmod(file, old.st_mode & 07777);
    if (ready && source >= 0)
        ready = CopyContent(source, file) && lseek(file, 0, SEEK_SET) == 0;
    if (source >= 0)
        close(source);
    if (!ready) {
        if (file >= 0) {
            close(file);
            unlink(made.c_str());
        }
        return false;
    }
    replacement = {file, name, made};
    return true;
}

bool FinishReplace(Replacement& replacement, bool keep)
{
    if (replacement.file == INVALID_FILE)
        return false;
    // A full disk may show only when the data reaches it.
    keep = keep && SyncFile(replacement.file);
    keep = close(replacement.file) == 0 && keep;
    replacement.file = INVALID_FILE;
    // What stands at the name now is looked at again: a link or a folder put
    // there meanwhile is left as it is.
    struct stat now;
    bool exists = false;
    keep = keep && ReplaceableName(replacement.path, &now, &exists) &&
           rename(replacement.newPath.c_str(), replacement.path.c_str()) == 0;
    if (!keep) {
        unlink(replacement.newPath.c_str());
        return false;
    }
    SyncFolderOf(replacement.path);
    return true;
}

bool SyncFile(FileHandle file)
{
    int result;
    do {
        result = fsync(file);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void CloseFile(FileHandle file)
{
    if (file != INVALID_FILE)
        close(file);
}

int64_t ReadFile(FileHandle file, void* destination, uint64_t count)
{
    auto* bytes = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < count) {
        const ssize_t n = read(file, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done ? int64_t(done) : -1;
        if (n == 0)
            break;
        done += uint64_t(n);
    }
    return int64_t(done);
}

int64_t WriteFile(FileHandle file, const void* source, uint64_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < count) {
        const ssize_t n = write(file, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done ? int64_t(done) : -1;
        done += uint64_t(n);
    }
    return int64_t(done);
}

int64_t SeekFile(FileHandle file, int64_t offset, int32_t origin)
{
    static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2)
        return -1;
    return lseek(file, off_t(offset), whence[origin]);
}

int64_t GetFileSize(FileHandle file)
{
    struct stat info;
    return fstat(file, &info) == 0 ? int64_t(info.st_size) : -1;
}

bool ResizeFile(FileHandle file, int64_t size)
{
    return size >= 0 && ftruncate(file, off_t(size)) == 0;
}

const void* MapFile(FileHandle file, uint64_t size)
{
    if (size == 0)
        return nullptr;
    void* view = mmap(nullptr, size, PROT_READ, MAP_SHARED, file, 0);
    return view == MAP_FAILED ? nullptr : view;
}

void UnmapFile(const void* view, uint64_t size)
{
    if (view)
        munmap(const_cast<void*>(view), size);
}

void FailWritesPastTheSizeLimit()
{
    signal(SIGXFSZ, SIG_IGN);
}

bool CreateFolder(const char* path)
{
    const std::string resolved = ResolveCase(path);
    return mkdir(resolved.c_str(), 0777) == 0 || (errno == EEXIST && IsFolder(resolved.c_str()));
}

bool IsFolder(const char* path)
{
    struct stat info;
    return stat(ResolveCase(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsWritableFolder(const char* path)
{
    return IsFolder(path) && access(ResolveCase(path).c_str(), W_OK | X_OK) == 0;
}

bool Exists(const char* path)
{
    return PathExists(ResolveCase(path));
}

std::string ToSlashes(const char* path)
{
    std::string text = path ? path : "";
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string FullPath(const char* name)
{
    std::string text = ToSlashes(name);
    if (text.empty() || text[0] != '/')
        text = CurrentFolder() + "/" + text;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (const std::string& part : parts)
        full += "/" + part;
    return full.empty() ? "/" : full;
}

std::string ResolveCase(const char* path)
{
    std::string text = ToSlashes(path);
    return text.empty() || PathExists(text) ? text : ResolveMissing(text);
}

std::string CurrentFolder()
{
    std::string folder(256, '\0');
    while (!getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE)
            return ".";
        folder.resize(folder.size() * 2);
    }
    folder.resize(strlen(folder.c_str()));
    return folder;
}

std::string ProgramFolder()
{
    std::string path(1024, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return ".";
        if (size_t(length) < path.size()) {
            path.resize(size_t(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool SetCurrentFolder(const char* path)
{
    return chdir(ResolveCase(path).c_str()) == 0;
}

bool ListFolder(const char* folder, const char* pattern, std::vector<FolderEntry>& entries)
{
    entries.clear();
    const std::string base = ResolveCase(folder);
    DIR* listing = opendir(base.c_str());
    if (!listing)
        return false;
    const int folderFile = dirfd(listing);
    while (dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || !MatchPattern(pattern, name))
            continue;
        struct stat link;
        struct stat target;
        if (fstatat(folderFile, name, &link, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool isLink = S_ISLNK(link.st_mode);
        // A dangling link lists as a file, as the link itself.
        if (!isLink || fstatat(folderFile, name, &target, 0) != 0)
            target = link;
        entries.push_back({name, S_ISDIR(target.st_mode), isLink, uint64_t(target.st_dev), uint64_t(target.st_ino)});
    }
    closedir(listing);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        const int order = CompareNoCase(a.name.c_str(), b.name.c_str());
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return true;
}

bool MatchPattern(const char* pattern, const char* name)
{
    if (!pattern || !name)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(pattern);
    const auto* n = reinterpret_cast<const unsigned char*>(name);
    if (MatchFrom(p, n))
        return true;
    const size_t length = strlen(pattern);
    if (length >= 2 && pattern[length - 2] == '.' && pattern[length - 1] == '*' && !strchr(name, '.')) {
        const std::string stem(pattern, length - 2);
        return MatchFrom(reinterpret_cast<const unsigned char*>(stem.c_str()), n);
    }
    return false;
}

int CompareNoCase(const char* a, const char* b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && Lower(*x) == Lower(*y)) {
        ++x;
        ++y;
    }
    return int(Lower(*x)) - int(Lower(*y));
}

bool FolderIdentity(const char* path, uint64_t& device, uint64_t& inode)
{
    struct stat info;
    if (stat(ResolveCase(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    device = uint64_t(info.st_dev);
    inode = uint64_t(info.st_ino);
    return true;
}

} // namespace kv::files
