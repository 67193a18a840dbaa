#pragma once
// The staged core library of the build's game folder, loaded by path as the
// game loads it, and the system object it creates. Nothing of the core is
// linked into the test.

#include "core/core_loader.h"

struct ISystem;

namespace kv::test {

// The game folder the build stages: the program, Plugins/ and Data/.
const char* GameFolder();

class CStagedCore {
public:
    CStagedCore() = default;
    ~CStagedCore() { Close(); }
    CStagedCore(const CStagedCore&) = delete;
    CStagedCore& operator=(const CStagedCore&) = delete;

    // Loads the core library at path (by default the game folder's
    // Plugins/base.kv) and creates the process's system object, version 2.
    // Null when the library does not load, lacks CreateSystem or gives no
    // system object. The caller releases the system object before Close.
    ISystem* Start(const char* path = nullptr);
    // Unloads the library.
    void Close() { m_library.Close(); }
    CCoreLibrary& Library() { return m_library; }

private:
    CCoreLibrary m_library;
};

} // namespace kv::test
