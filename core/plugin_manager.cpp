#include "core/plugin_manager.h"

#include <string>
#include <vector>

#include "core/streams_seam.h"
#include "kv/IMemory.h"
#include "kv/INameTable.h"
#include "kv/ISystem.h"
#include "platform/files/files.h"

namespace kv::core {
namespace {

// Loads a module with its folder as current folder, so that its start-up
// code sees what it would see on Windows; the caller's folder comes back at once.
void* LoadFromFolder(const std::string& folder, const std::string& file)
{
    const std::string saved = files::CurrentFolder();
    files::SetCurrentFolder(folder.c_str());
    void* module = files::LoadLibrary((folder + "/" + file).c_str());
    files::SetCurrentFolder(saved.c_str());
    return module;
}

} // namespace

IPlugInManager* NewPlugInManager(ISystem* system)
{
    return CPlugInManager::Create(system);
}

CPlugInManager* CPlugInManager::Create(ISystem* system)
{
    return system ? new CPlugInManager(system) : nullptr;
}

CPlugInManager::CPlugInManager(ISystem* system) : m_system(system), m_names(system->CreateNameTable())
{
}

CPlugInManager::~CPlugInManager()
{
    // Modules go without asking CanBeUnloaded: every object they made has
    // been released before the system object.
    for (uint32_t i = 0; i < m_entries.GetCount(); ++i)
        ModuleMemory()->Free(m_entries.At(i));
    m_entries.RemoveAt(0, m_entries.GetCount());
    for (uint32_t i = 0; i < m_libraries.GetCount(); ++i) {
        SPlugInLibrary* library = m_libraries.At(i);
        files::FreeLibrary(library->module);
        ModuleMemory()->Free(library);
    }
    if (m_names)
        m_names->Destroy();
    m_entries.Clear();
    m_libraries.Clear();
}

void* CPlugInManager::QueryInterface(uint32_t code)
{
    if (code != FourCC("IPIM"))
        return nullptr;
    AddRef();
    return this;
}

void CPlugInManager::Init()
{
}

void CPlugInManager::AddPlugInFolder(const char* folder)
{
    if (!folder || !*folder)
        return;
    std::vector<files::FolderEntry> entries;
    files::ListFolder(folder, "*.kvx", entries);
    for (const files::FolderEntry& entry : entries)
        if (!entry.isFolder)
            RegisterModule(folder, entry.name.c_str());
}

void CPlugInManager::RemovePlugInFolder(const char*)
{
}

void CPlugInManager::RegisterModule(const char* folder, const char* file)
{
    const std::string fullFolder = files::FullPath(folder);
    void* module = LoadFromFolder(fullFolder, file);
    if (!module)
        return;
    auto getPlugInList = reinterpret_cast<GetPlugInListFunction>(files::GetLibraryProc(module, "GetPlugInList"));
    SPlugInDescriptor** list = getPlugInList ? getPlugInList(m_system) : nullptr;

    SPlugInLibrary* library = nullptr;
    bool knownLibrary = false;
    for (SPlugInDescriptor** at = list; at && *at; ++at) {
        SPlugInDescriptor* descriptor = *at;
        if (FindEntry(descriptor->id, descriptor->version))
            continue;
        if (!library) {
            const char* internedFile = m_names->Intern(file, 0);
            const char* internedFolder = m_names->Intern(fullFolder.c_str(), 0);
            library = FindLibrary(internedFile, internedFolder);
            knownLibrary = library != nullptr;
            if (!library) {
                library = static_cast<SPlugInLibrary*>(ModuleMemory()->Alloc(sizeof(SPlugInLibrary)));
                if (!library)
                    break;
                auto createPlugIn =
                    reinterpret_cast<CreatePlugInFunction>(files::GetLibraryProc(module, "CreatePlugIn"));
                *library = {module, createPlugIn, internedFile, internedFolder};
                m_libraries.Add(library);
                m_system->Log("Successfully loaded: %s, Version: %d", descriptor->name ? descriptor->name : "",
                              descriptor->version);
            }
        }
        auto* entry = static_cast<SPlugInEntry*>(ModuleMemory()->Alloc(sizeof(SPlugInEntry)));
        if (!entry)
            break;
        *entry = {descriptor, library};
        m_entries.Add(entry);
    }
    // A module that brings nothing new is not kept; one already on record
    // keeps the handle it was registered with.
    if (!library || knownLibrary)
        files::FreeLibrary(module);
}

CPlugInManager::SPlugInEntry* CPlugInManager::FindEntry(uint32_t id, int32_t version) const
{
    for (uint32_t i = 0; i < m_entries.GetCount(); ++i) {
        SPlugInEntry* entry = m_entries.At(i);
        if (entry->descriptor->id == id && entry->descriptor->version == version)
            return entry;
    }
    return nullptr;
}

CPlugInManager::SPlugInLibrary* CPlugInManager::FindLibrary(const char* file, const char* folder) const
{
    for (uint32_t i = 0; i < m_libraries.GetCount(); ++i) {
        SPlugInLibrary* library = m_libraries.At(i);
        if (library->file == file && library->folder == folder)
            return library;
    }
    return nullptr;
}

bool CPlugInManager::LoadLibrary(SPlugInLibrary& library)
{
    if (library.module)
        return true;
    library.module = LoadFromFolder(library.folder, library.file);
    library.createPlugIn =
        reinterpret_cast<CreatePlugInFunction>(files::GetLibraryProc(library.module, "CreatePlugIn"));
    if (library.module && library.createPlugIn)
        return true;
    files::FreeLibrary(library.module);
    library.module = nullptr;
    return false;
}

int32_t CPlugInManager::GetPlugInCount()
{
    return int32_t(m_entries.GetCount());
}

SPlugInDescriptor* CPlugInManager::GetPlugInDescriptor(int32_t index)
{
    if (index < 0 || uint32_t(index) >= m_entries.GetCount())
        return nullptr;
    return m_entries.At(uint32_t(index))->descriptor;
}

void* CPlugInManager::CreatePlugIn(const SPlugInDescriptor* descriptor)
{
    if (!descriptor)
        return nullptr;
    SPlugInEntry* entry = FindEntry(descriptor->id, descriptor->version);
    if (!entry || !LoadLibrary(*entry->library) || !entry->library->createPlugIn)
        return nullptr;
    return entry->library->createPlugIn(m_system, descriptor);
}

SPlugInDescriptor* CPlugInManager::CopyDescriptor(const SPlugInDescriptor* descriptor)
{
    if (!descriptor)
        return nullptr;
    auto* copy = static_cast<SPlugInDescriptor*>(ModuleMemory()->Alloc(sizeof(SPlugInDescriptor)));
    if (copy)
        *copy = *descriptor;
    return copy;
}

} // namespace kv::core
