#pragma once
// The engine core as the tools and the game's tests use it: one system
// object, linked in statically, and its file system.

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
    IFileSystem* Files() const { return m_files; }

private:
    ISystem* m_system = nullptr;
    IFileSystem* m_files = nullptr;
};

} // namespace kv
