/*
 * Opens a name by trying, in turn, the stream cache, the internet for URL-like names, the disk
 * under the name as given, the root folders and at last the mounted archives. LookUpCache notes a
 * free entry in m_freeEntry and Cache fills it once a stream is made, so a lookup has to come
 * before the store. The root folder list also serves EnumFiles and LoadModule, and adding to it
 * feeds the plug-in manager and the archive handler table. No lock guards this shared state, so
 * calls must not overlap between threads.
 */
#include "core/file_system.h"

#include <cstring>
#include <vector>

#include "core/file_stream.h"
#include "core/internet_stream.h"
#include "core/streams_seam.h"
#include "kv/IMemory.h"
#include "kv/IPlugInManager.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "platform/files/files.h"

namespace kv::core {
namespace {

bool IsUrl(const char* path)
{
    for (const char* prefix : {"http", "ftp:", "www.", "ftp."})
        if (strncmp(path, prefix, 4) == 0)
            return true;
    return false;
}

// FNV-1a over the name's bytes with ASCII letters folded, so names equal
// without regard to case share a key.
uint32_t NameKey(const char* name)
{
    uint32_t key = 2166136261u;
    // Bytes are read as unsigned, so those above 127 are not sign-extended into the key. 'A' (65)
    // enters as 97, the same as 'a'.
    for (const auto* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        key = (key ^ (*c >= 'A' && *c <= 'Z' ? *c + 32u : *c)) * 16777619u;
    return key;
}

// Splits a ';'-separated list into full paths. The caller's text stays as
// it is: callers hand in literals.
template <class Visit>
void ForEachFolder(const char* list, Visit visit)
{
    const std::string text = list;
    size_t start = 0;
    // The bound includes text.size(), so a list ending in ';' yields one last empty piece, which
    // is skipped below. After the final piece start is size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = files::ToSlashes(text.substr(start, end - start).c_str());
        // "data/" and "data" become the same piece, while a lone "/" keeps its slash and still
        // names the top folder.
        if (piece.size() > 1 && piece.back() == '/')
            piece.pop_back();
        if (!piece.empty())
            visit(piece, files::FullPath(piece.c_str()));
        start = end + 1;
    }
}

} // namespace

IFileSystem* NewFileSystem(ISystem* system)
{
    return CFileSystem::Create(system);
}

struct CFileSystem::SScan {
    const char* patterns;
    uint32_t flags;
    EnumCallback callback;
    void* user;
    // Folders on the way down from the root folder, by identity, so that a
    // link back up is reported but never entered.
    std::vector<std::pair<uint64_t, uint64_t>> ancestors;
};

CFileSystem* CFileSystem::Create(ISystem* system)
{
    return system ? new CFileSystem(system) : nullptr;
}

// The plug-in manager may be missing, so its users in this class test the reference first.
CFileSystem::CFileSystem(ISystem* system)
    : m_system(system), m_plugInManager(static_cast<IPlugInManager*>(system->GetInterface(FourCC("IPIM"), 1)))
{
}

CFileSystem::~CFileSystem()
{
    // The report reads the cache entries, so it comes before the flush. The flush in turn drops
    // cached archive members while the handlers that opened them are still referenced, and
    // ReleaseArchives lets go of those afterwards.
    Report();
    FlushCache();
    m_system->Log("FSYS: ");
    ReleaseArchives();
    while (m_firstRoot)
        UnlinkRootFolder(m_firstRoot);
    ReleaseFilters();
    m_plugInManager.Reset();
}

void CFileSystem::Report()
{
    const uint32_t archiveFiles = uint32_t(m_members.size());
    // Counts as one access when there were none, which keeps the division below from dividing by
    // zero.
    const double accesses = m_fileAccesses ? double(m_fileAccesses) : 1.0;
    m_system->Log("FSYS: Profiling");
    m_system->Log("FSYS: =========");
    m_system->Log("FSYS: Files known  : %d", int32_t(archiveFiles));
    m_system->Log("FSYS: File Accesses: %d", int32_t(m_fileAccesses));
    m_system->Log("FSYS: File Handles : %d", int32_t(m_fileHandles));
    m_system->Log("FSYS: File Times   : %6.3f sec", double(m_fileTime) * 0.001);
    m_system->Log("FSYS: Files/Sec    : %6.3f sec", double(m_fileTime) / accesses * 0.001);
    m_system->Log("FSYS: ");
    m_system->Log("FSYS: File Cache");
    m_system->Log("FSYS: ==========");
    for (uint32_t i = 0; i < CACHE_SIZE; ++i) {
        const SFileCacheEntry& entry = m_cache[i];
        if (entry.stream)
            m_system->Log("FSYS: #%04d: %s (%d times used, %d cloned)", int32_t(i + 1), entry.stream->GetName(),
                          entry.useCount, entry.cloneCount);
    }
}

void* CFileSystem::QueryInterface(uint32_t code)
{
    if (code != 0 && code != FourCC("FSYS"))
        return nullptr;
    AddRef();
    return this;
}

IStream* CFileSystem::OpenFile(const char* path, uint32_t openMode, uint32_t shareMode, uint32_t cacheMode)
{
    if (!path || !*path)
        return nullptr;
    // A file made for writing goes exactly where it was named.
    if ((openMode & (OPEN_CREATE | 3)) == (OPEN_CREATE | OPEN_WRITE))
        return OpenFileStream(path, path, openMode, shareMode, this);

    m_freeEntry = nullptr;
    // A cache hit returns before OpenByName, so the filters are not told of it.
    if (cacheMode != CACHE_BYPASS)
        if (IStream* hit = LookUpCache(path, cacheMode))
            return hit;
    if (IsUrl(path))
        if (IStream* stream = OpenInternetStream(path))
            return Cache(stream, cacheMode);
    if (IStream* stream = OpenByName(path, path, openMode, shareMode, cacheMode))
        return stream;
    // The first root folder that has the file wins: with root "/game/data", "tex/a.dds" is tried
    // as "/game/data/tex/a.dds". Each lookup here also notes a free entry afresh for the open that
    // follows it.
    for (SRootFolder* root = m_firstRoot; root; root = root->next) {
        const std::string fullName = std::string(root->path) + "/" + path;
        if (cacheMode != CACHE_BYPASS)
            if (IStream* hit = LookUpCache(fullName.c_str(), cacheMode))
                return hit;
        if (IStream* stream = OpenByName(fullName.c_str(), path, openMode, shareMode, cacheMode))
            return stream;
    }
    // A handler may open files through this file system meanwhile, which
    // notes free cache entries of its own.
    SFileCacheEntry* const freeEntry = m_freeEntry;
    IStream* member = OpenArchiveMember(path, openMode, shareMode);
    // The entry noted earlier is taken back only while it is still empty. If a nested open filled
    // it, the member is handed out uncached instead of pushing that stream out.
    m_freeEntry = freeEntry && !freeEntry->stream ? freeEntry : nullptr;
    if (member)
        return Cache(member, cacheMode);
    m_system->Log("The file '%s' could not be found.", path);
    return nullptr;
}

// The newest filter hears of each attempt beforehand, including those that find nothing, but of
// the outcome only when a stream was opened and offered to the cache.
IStream* CFileSystem::OpenByName(const char* fullName, const char* name, uint32_t openMode, uint32_t shareMode,
                                 uint32_t cacheMode)
{
    NotifyBeforeOpen(fullName, openMode, shareMode);
    IStream* stream = OpenFileStream(fullName, name, openMode, shareMode, this);
    if (!stream)
        return nullptr;
    Cache(stream, cacheMode);
    NotifyAfterOpen(fullName, openMode, shareMode);
    return stream;
}

// One pass finds both the matching stream and the first free entry, and stops early only when it
// has the two. With a full table m_freeEntry stays null, and Cache then stores nothing: no entry
// is evicted to make room.
IStream* CFileSystem::LookUpCache(const char* name, uint32_t cacheMode)
{
    m_freeEntry = nullptr;
    SFileCacheEntry* hit = nullptr;
    const uint32_t key = NameKey(name);
    for (SFileCacheEntry& entry : m_cache) {
        if (!entry.stream) {
            if (!m_freeEntry)
                m_freeEntry = &entry;
        } else if (!hit && entry.nameKey == key && files::CompareNoCase(entry.stream->GetName(), name) == 0) {
            hit = &entry;
        }
        if (hit && m_freeEntry)
            break;
    }
    if (!hit)
        return nullptr;
    ++hit->useCount;
    // Shared callers get the very same stream, and so also share its read position. Other modes
    // get a clone set back to the start.
    if (cacheMode == CACHE_SHARED) {
        hit->stream->AddRef();
        return hit->stream.Get();
    }
    IStream* clone = hit->stream->Clone();
    // A stream that can't be cloned, such as an internet stream, counts as a miss although its use
    // was counted, and OpenFile goes on to open the name anew.
    if (!clone)
        return nullptr;
    clone->Seek(0, STREAM_SEEK_BEGIN);
    ++hit->cloneCount;
    return clone;
}

IStream* CFileSystem::Cache(IStream* stream, uint32_t cacheMode)
{
    // The use count starts at 1 for the open that made the stream. Clearing the note afterwards
    // keeps a later store from overwriting this entry without a new lookup.
    if (cacheMode != CACHE_BYPASS && m_freeEntry) {
        *m_freeEntry = {1, 0, CRef<IStream>::Share(stream), NameKey(stream->GetName())};
        m_freeEntry = nullptr;
    }
    return stream;
}

int32_t CFileSystem::Reserved(int32_t)
{
    return 0;
}

int32_t CFileSystem::AddRootFolders(const char* list)
{
    if (!list)
        return RESULT_UNKNOWN_ERROR;
    ForEachFolder(list, [this](const std::string& piece, const std::string& fullPath) {
        // A folder already listed is skipped, but the rest of the list goes on: "data;data/;mods"
        // adds two folders.
        for (SRootFolder* root = m_firstRoot; root; root = root->next)
            if (fullPath == root->path)
                return;
        auto* node = static_cast<SRootFolder*>(ModuleMemory()->Alloc(sizeof(SRootFolder)));
        if (!node)
            return;
        *node = {nullptr, m_lastRoot, CopyText(fullPath.c_str()), int32_t(fullPath.size())};
        (m_lastRoot ? m_lastRoot->next : m_firstRoot) = node;
        // Appending at the tail keeps the search order equal to the order of adding.
        m_lastRoot = node;
        m_system->Log("[FSYS] Added rootfolder: \"%s\" => \"%s\"", piece.c_str(), fullPath.c_str());
        if (m_plugInManager)
            m_plugInManager->AddPlugInFolder(node->path);
        // Comes after the plug-in manager has been told of the folder, so that archive handlers it
        // found there can enter the table.
        UpdateArchiveHandlers();
    });
    return RESULT_OK;
}

int32_t CFileSystem::RemoveRootFolders(const char* list)
{
    if (!list)
        return RESULT_UNKNOWN_ERROR;
    ForEachFolder(list, [this](const std::string&, const std::string& fullPath) {
        for (SRootFolder* root = m_firstRoot; root;) {
            // The next pointer is read first because unlinking frees the node. For the same reason
            // the plug-in manager is told before the unlink, while the path still exists.
            SRootFolder* next = root->next;
            if (files::CompareNoCase(root->path, fullPath.c_str()) == 0) {
                if (m_plugInManager)
                    m_plugInManager->RemovePlugInFolder(root->path);
                UnlinkRootFolder(root);
            }
            root = next;
        }
    });
    return RESULT_OK;
}

// A missing neighbour means the folder stands at that end of the list, so the list's own first or
// last pointer is changed instead.
void CFileSystem::UnlinkRootFolder(SRootFolder* folder)
{
    (folder->prev ? folder->prev->next : m_firstRoot) = folder->next;
    (folder->next ? folder->next->prev : m_lastRoot) = folder->prev;
    ModuleMemory()->Free(folder->path);
    ModuleMemory()->Free(folder);
}

int32_t CFileSystem::EnumRootFolders(EnumCallback callback, void* user)
{
    if (!callback)
        return RESULT_INVALID_PARAMETER;
    // The callback must not remove the folder it is being given, since the loop reads that node's
    // next pointer afterwards.
    for (SRootFolder* root = m_firstRoot; root; root = root->next)
        if (!callback(root->path, ENTRY_ROOT_FOLDER, user))
            return RESULT_CALL_FAILED;
    return RESULT_OK;
}

int32_t CFileSystem::EnumFiles(const char* patterns, uint32_t flags, EnumCallback callback, void* user)
{
    if (!callback || flags == 0)
        return RESULT_INVALID_PARAMETER;
    if (flags & ENUM_DISK) {
        for (SRootFolder* root = m_firstRoot; root; root = root->next) {
            SScan scan{patterns, flags, callback, user, {}};
            // Missing or empty patterns make the scan fail, even when only folders are asked for,
            // and the archives are then not listed either. Archive members themselves are reported
            // without regard to the patterns.
            if (const int32_t result = ScanFolder(scan, root->path))
                return result;
        }
    }
    if (flags & ENUM_ARCHIVES)
        EnumArchiveMembers(callback, user);
    return RESULT_OK;
}

// Reports subfolders first, going down into each before the next one, and then this folder's
// files. Each level has its own entry list, so recursion does not disturb the caller's loop.
int32_t CFileSystem::ScanFolder(SScan& scan, const std::string& folder)
{
    if (!scan.patterns || !*scan.patterns || !scan.callback)
        return RESULT_CALL_FAILED;
    std::vector<files::FolderEntry> entries;
    if (scan.flags & ENUM_FOLDERS) {
        uint64_t device = 0, inode = 0;
        const bool known = files::FolderIdentity(folder.c_str(), device, inode);
        if (known)
            scan.ancestors.emplace_back(device, inode);
        files::ListFolder(folder.c_str(), "*.*", entries);
        bool stopped = false;
        for (const files::FolderEntry& entry : entries) {
            // The leading dot rules out "." and "..", and hidden folders along with them.
            if (!entry.isFolder || entry.name[0] == '.')
                continue;
            const std::string path = folder + "/" + entry.name;
            if (!scan.callback(path.c_str(), ENTRY_FOLDER, scan.user)) {
                stopped = true;
                break;
            }
            bool loops = false;
            // If "/data/a/link" leads back to "/data", its identity matches the first ancestor:
            // the link is reported, but the scan does not go down it.
            for (const auto& ancestor : scan.ancestors)
                loops = loops || (ancestor.first == entry.device && ancestor.second == entry.inode);
            if ((scan.flags & ENUM_RECURSE) && !loops && ScanFolder(scan, path) != RESULT_OK) {
                stopped = true;
                break;
            }
        }
        // Pops only what was pushed, and does so before the early return, so the list matches the
        // caller's level again.
        if (known)
            scan.ancestors.pop_back();
        if (stopped)
            return RESULT_OK;
    }
    if (scan.flags & ENUM_FILES) {
        // The patterns are zero-terminated texts in a row, ended by an empty one. From "*.dds" the
        // step is 5 + 1 characters to the next. A file that fits two patterns is reported again
        // for the second.
        for (const char* pattern = scan.patterns; *pattern; pattern += strlen(pattern) + 1) {
            files::ListFolder(folder.c_str(), pattern, entries);
            for (const files::FolderEntry& entry : entries) {
                if (entry.isFolder)
                    continue;
                const std::string path = folder + "/" + entry.name;
                if (!(scan.flags & ENUM_INCLUDE_ARCHIVES) && IsMountedArchive(path))
                    continue;
                if (!scan.callback(path.c_str(), ENTRY_FILE, scan.user))
                    return RESULT_OK;
            }
        }
    }
    return RESULT_OK;
}

int32_t CFileSystem::NormalizePath(char* path)
{
    if (!path || !*path)
        return RESULT_INVALID_PARAMETER;
    // Works in place at unchanged length, so the text has to be writable.
    for (char* c = path; *c; ++c)
        if (*c == '\\')
            *c = '/';
    return RESULT_OK;
}

int32_t CFileSystem::CreateFolders(const char* path)
{
    if (!path)
        return RESULT_OK;
    std::string folder;
    // Only the parts before a '/' become folders: "save/slot1/game.dat" makes "save/" and then
    // "save/slot1/", parents first. Backslashes are not seen as separators, so NormalizePath has
    // to run before this for such paths.
    for (const char* slash = strchr(path, '/'); slash; slash = strchr(slash + 1, '/')) {
        folder.assign(path, size_t(slash - path) + 1);
        files::CreateFolder(folder.c_str());
    }
    // Single results are ignored, and only the deepest folder is checked at the end. Failure shows
    // in the log alone, as the return value is RESULT_OK either way.
    if (!folder.empty() && !files::IsFolder(folder.c_str()))
        m_system->Log("Filesystem: Could not create folder %s", folder.c_str());
    return RESULT_OK;
}

int32_t CFileSystem::FlushCache()
{
    for (SFileCacheEntry& entry : m_cache)
        entry = {};
    m_freeEntry = nullptr;
    return RESULT_OK;
}

ModuleHandle CFileSystem::LoadModule(const char* path)
{
    if (!path || !*path)
        return nullptr;
    // A module's start-up code runs with its own folder as current folder,
    // as LoadLibraryA from there would.
    const std::string name = files::ToSlashes(path);
    const std::string saved = files::CurrentFolder();
    ModuleHandle module = nullptr;
    // A name with a folder part is first tried against the current folder; a bare name goes
    // straight to the root folders. The full path is worked out before the current folder changes,
    // since a relative name depends on it.
    if (name.find('/') != std::string::npos) {
        const std::string full = files::FullPath(name.c_str());
        files::SetCurrentFolder(full.substr(0, full.rfind('/') + 1).c_str());
        module = files::LoadLibrary(full.c_str());
    }
    // A name starting with '/' is already absolute and is not tried below the root folders.
    for (SRootFolder* root = m_firstRoot; root && !module && name[0] != '/'; root = root->next) {
        files::SetCurrentFolder(root->path);
        module = files::LoadLibrary((std::string(root->path) + "/" + name).c_str());
    }
    // Restored whether or not a module was loaded, because relative paths used elsewhere depend on
    // the current folder.
    files::SetCurrentFolder(saved.c_str());
    return module;
}

int32_t CFileSystem::FreeModule(ModuleHandle module)
{
    if (!module)
        return RESULT_INVALID_PARAMETER;
    files::FreeLibrary(module);
    return RESULT_OK;
}

void* CFileSystem::GetModuleProc(ModuleHandle module, const char* name)
{
    return files::GetLibraryProc(module, name);
}

IStream* CFileSystem::OpenInternetStream(const char* url)
{
    return CreateInternetHandle(url, INTERNET_OPEN_FLAGS, m_system);
}

} // namespace kv::core
