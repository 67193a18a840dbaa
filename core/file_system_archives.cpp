// Archives and open filters of the file system: the handler table filled
// from "l3d " modules, mounted archives and their members, and the filters
// told about opens by name.

#include <cstring>

#include "core/file_system.h"
#include "kv/IFileFilter.h"
#include "kv/IMemory.h"
#include "kv/IPlugInManager.h"
#include "kv/ISystem.h"
#include "kv/PlugIn.h"
#include "platform/files/files.h"

namespace kv::core {

bool CFileSystem::SNoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    return files::CompareNoCase(a.c_str(), b.c_str()) < 0;
}

// The last registered descriptor is offered the table first, so a module
// added later takes archives before the ones already there.
void CFileSystem::UpdateArchiveHandlers()
{
    if (!m_plugInManager)
        return;
    uint32_t free = 0;
    while (free < HANDLER_TABLE_SIZE && m_handlers[free].handler)
        ++free;
    for (int32_t i = m_plugInManager->GetPlugInCount() - 1; i >= 0 && free < HANDLER_TABLE_SIZE; --i) {
        const SPlugInDescriptor* descriptor = m_plugInManager->GetPlugInDescriptor(i);
        if (!descriptor || descriptor->category != FourCC("l3d "))
            continue;
        bool known = false;
        for (const SArchiveHandlerEntry& entry : m_handlers)
            known = known || entry.descriptor == descriptor;
        if (known)
            continue;
        auto* handler = static_cast<IArchiveHandler*>(m_plugInManager->CreatePlugIn(descriptor));
        // An entry whose module made nothing stays free for the next candidate.
        m_handlers[free] = {descriptor, CRef<IArchiveHandler>(handler)};
        if (handler)
            ++free;
    }
}

std::string CFileSystem::FindArchive(const char* path) const
{
    if (files::Exists(path))
        return path;
    for (SRootFolder* root = m_firstRoot; root; root = root->next) {
        const std::string name = std::string(root->path) + "/" + path;
        if (files::Exists(name.c_str()))
            return name;
    }
    return {};
}

int32_t CFileSystem::MountArchive(const char* path)
{
    if (!path || !*path)
        return RESULT_INVALID_PARAMETER;
    const std::string found = FindArchive(path);
    if (found.empty())
        return RESULT_FILE_NOT_FOUND;
    // Kept by full path, so the disk scan recognises the archive by the
    // names it builds.
    const std::string fullPath = files::FullPath(files::ResolveCase(found.c_str()).c_str());
    if (fullPath.size() >= sizeof(SArchiveRecord::path))
        return RESULT_CALL_FAILED;
    AddRootFolders(fullPath.substr(0, fullPath.rfind('/')).c_str());
    // A second mount of the same archive leaves the first record in charge.
    if (m_archives.count(fullPath))
        return RESULT_OK;

    auto* record = static_cast<SArchiveRecord*>(ModuleMemory()->Alloc(sizeof(SArchiveRecord)));
    if (!record)
        return RESULT_OUT_OF_MEMORY;
    memcpy(record->path, fullPath.c_str(), fullPath.size() + 1);
    record->handler = nullptr;
    m_archives.emplace(fullPath, record);
    SArchiveRecord* const outer = m_mounting; // a handler may mount archives of its own
    m_mounting = record;
    for (const SArchiveHandlerEntry& entry : m_handlers) {
        if (!entry.handler)
            break;
        record->handler = entry.handler.Get();
        if (entry.handler->OpenArchive(record->path, this, AddArchiveEntry) == 0) {
            m_mounting = outer;
            return RESULT_OK;
        }
        // Names a declining handler listed would point at a record that is
        // about to go, or at a handler that does not serve them.
        ForgetMembersOf(record);
    }
    m_mounting = outer;
    m_archives.erase(fullPath);
    ModuleMemory()->Free(record);
    return RESULT_CALL_FAILED;
}

int32_t CFileSystem::AddArchiveEntry(IFileSystem* fileSystem, const char* name, uint32_t, uint32_t)
{
    auto* self = static_cast<CFileSystem*>(fileSystem);
    if (self && self->m_mounting && name && *name)
        self->m_members.emplace(name, self->m_mounting); // the archive mounted first keeps a name
    return 0;
}

void CFileSystem::ForgetMembersOf(const SArchiveRecord* record)
{
    for (auto member = m_members.begin(); member != m_members.end();)
        member = member->second == record ? m_members.erase(member) : std::next(member);
}

IStream* CFileSystem::OpenArchiveMember(const char* path, uint32_t openMode, uint32_t shareMode)
{
    const auto member = m_members.find(path);
    if (member == m_members.end())
        return nullptr;
    SArchiveRecord* record = member->second;
    return record->handler ? record->handler->OpenFile(record, path, openMode, shareMode) : nullptr;
}

bool CFileSystem::IsMountedArchive(const std::string& path) const
{
    return m_archives.count(path) != 0;
}

int32_t CFileSystem::EnumArchiveMembers(EnumCallback callback, void* user)
{
    for (const auto& member : m_members)
        if (!callback(member.first.c_str(), ENTRY_ARCHIVE_FILE, user))
            break;
    return RESULT_OK;
}

void CFileSystem::ReleaseArchives()
{
    for (const auto& archive : m_archives)
        ModuleMemory()->Free(archive.second);
    m_archives.clear();
    m_members.clear();
    for (SArchiveHandlerEntry& entry : m_handlers)
        entry = {};
}

int32_t CFileSystem::AddFilter(IFileFilter* filter)
{
    if (!filter)
        return RESULT_INVALID_PARAMETER;
    for (SFilterNode* node = m_filters; node; node = node->next)
        if (node->filter == filter)
            return RESULT_CALL_FAILED;
    auto* node = static_cast<SFilterNode*>(ModuleMemory()->Alloc(sizeof(SFilterNode)));
    if (!node)
        return RESULT_OUT_OF_MEMORY;
    *node = {m_filters, filter};
    m_filters = node;
    return RESULT_OK;
}

int32_t CFileSystem::RemoveFilter(IFileFilter* filter)
{
    for (SFilterNode** link = &m_filters; *link; link = &(*link)->next) {
        if ((*link)->filter == filter) {
            SFilterNode* node = *link;
            *link = node->next;
            ModuleMemory()->Free(node);
            return RESULT_OK;
        }
    }
    return RESULT_CALL_FAILED;
}

// Only the newest filter hears of opens.
void CFileSystem::NotifyBeforeOpen(const char* path, uint32_t openMode, uint32_t shareMode)
{
    if (m_filters)
        m_filters->filter->OnBeforeOpen(path, openMode, shareMode);
}

void CFileSystem::NotifyAfterOpen(const char* path, uint32_t openMode, uint32_t shareMode)
{
    if (m_filters)
        m_filters->filter->OnAfterOpen(path, openMode, shareMode);
}

void CFileSystem::ReleaseFilters()
{
    while (SFilterNode* node = m_filters) {
        m_system->Log("FSYS: Unremoved filter found %p", static_cast<void*>(node->filter));
        m_filters = node->next;
        ModuleMemory()->Free(node);
    }
}

} // namespace kv::core
