#pragma once
// The engine core as the tools and the game's tests use it: one system
// object, linked in statically, and its file system.

#include "kv/Ref.h"

struct ISystem;
struct IFileSystem;

namespace kv {

class CEngineSession {
public:
    CEngineSession();
    ~CEngineSession();
    CEngineSession(const CEngineSession&) = delete;
    CEngineSession& operator=(const CEngineSession&) = delete;

    // Null when the core could not start.
    IFileSystem* Files() const { return m_files.Get(); }
    ISystem* System() const { return m_system.Get(); }

private:
    // Declared in this order so that the file system goes before the system.
    CRef<ISystem> m_system;
    CRef<IFileSystem> m_files;
};

} // namespace kv
