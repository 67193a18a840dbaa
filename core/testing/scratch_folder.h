#pragma once
// A fresh folder of the test's own under the temporary folder, removed
// again when the test ends.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::test {

class CScratchFolder {
public:
    // The folder's name starts with tag; the rest keeps parallel runs and
    // tests apart.
    explicit CScratchFolder(const std::string& tag = "kv");
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // The full path of a name inside the folder.
    std::string At(const std::string& name) const;
    // Writes a file, making the folders on its way.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void WriteText(const std::string& name, const std::string& text) const;
    std::vector<uint8_t> Read(const std::string& name) const;
    void MakeFolder(const std::string& name) const;
    // Makes the folder the process's current folder until the end.
    void Enter();

private:
    std::string m_path;
    std::string m_previous; // the current folder before Enter, or empty
};

} // namespace kv::test
