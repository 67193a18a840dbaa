#pragma once
#include <cstdint>

#include "core/dynamic_array.h"
#include "core/module_memory.h"
#include "kv/IPlugInManager.h"
#include "kv/PlugIn.h"
#include "kv/Ref.h"
#include "kv/RefCounted.h"

struct ISystem;
struct INameTable;

namespace kv::core {

// The registry of the descriptors that the "*.kvx" modules of the root
// folders hand out; creates plug-in objects through the owning module.
class CPlugInManager final : public CCounted<IPlugInManager>, public CAllocated {
public:
    static CPlugInManager* Create(ISystem* system);

    void* QueryInterface(uint32_t code) override;
    void Init() override;
    void AddPlugInFolder(const char* folder) override;
    void RemovePlugInFolder(const char* folder) override;
    int32_t GetPlugInCount() override;
    SPlugInDescriptor* GetPlugInDescriptor(int32_t index) override;
    void* CreatePlugIn(const SPlugInDescriptor* descriptor) override;
    SPlugInDescriptor* CopyDescriptor(const SPlugInDescriptor* descriptor) override;

private:
    struct SPlugInLibrary {
        void* module; // null while not loaded
        CreatePlugInFunction createPlugIn;
        const char* file;   // interned
        const char* folder; // interned
    };
    struct SPlugInEntry {
        SPlugInDescriptor* descriptor; // in the module's static data
        SPlugInLibrary* library;
    };

    explicit CPlugInManager(ISystem* system);
    ~CPlugInManager() override;

    void RegisterModule(const char* folder, const char* file);
    SPlugInEntry* FindEntry(uint32_t id, int32_t version) const;
    SPlugInLibrary* FindLibrary(const char* file, const char* folder) const;
    static bool LoadLibrary(SPlugInLibrary& library);

    CBorrowed<ISystem> m_system; // the system object that made this manager and releases it at its end
    INameTable* m_names = nullptr;
    CArrayOf<SPlugInEntry*> m_entries;
    CArrayOf<SPlugInLibrary*> m_libraries;
};

} // namespace kv::core
