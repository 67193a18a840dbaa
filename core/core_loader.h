#pragma once
// The core library as its users load it: by path, through its one export.
// The game program and the tests that drive the staged base.kv hold one of
// these; nothing of the core is linked into them.

#include <cstdint>

#include "kv/ISystem.h"
#include "platform/files/files.h"

namespace kv {

class CCoreLibrary {
public:
    CCoreLibrary() = default;
    ~CCoreLibrary();
    CCoreLibrary(const CCoreLibrary&) = delete;
    CCoreLibrary& operator=(const CCoreLibrary&) = delete;

    // Loads the library at path (a library already open is closed first).
    // False when it does not load.
    bool Open(const char* path);
    bool IsOpen() const { return m_library != nullptr; }
    // True when the open library exports CreateSystem.
    bool HasEntryPoint() const { return m_createSystem != nullptr; }
    // The library's CreateSystem(version); null when no library is open, it
    // lacks the export, or the export gives null.
    ISystem* CreateSystem(int32_t version) const;
    // Unloads the library. Every object it made, the system object first
    // among them, must have been released before.
    void Close();

private:
    files::LibraryHandle m_library = nullptr;
    CreateSystemFunction m_createSystem = nullptr;
};

} // namespace kv
