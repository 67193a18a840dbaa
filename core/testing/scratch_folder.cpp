/*
 * Makes a uniquely named folder on construction and deletes it with its contents on destruction.
 * The file methods join their names to m_path, so they work whether or not Enter has made the
 * folder current.
 */
#include "core/testing/scratch_folder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kv::test {

CScratchFolder::CScratchFolder(const std::string& tag)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
    // mkdtemp creates the folder and replaces the six X's in place, so pattern holds the real name
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no scratch folder under " + std::filesystem::temp_directory_path().string());
    m_path = pattern;
}

CScratchFolder::~CScratchFolder()
{
    // Goes back before the removal, so the process is not left in a deleted folder.
    if (!m_previous.empty())
        std::filesystem::current_path(m_previous);
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string CScratchFolder::At(const std::string& name) const
{
    return (std::filesystem::path(m_path) / name).string();
}

void CScratchFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    WriteText(name, std::string(bytes.begin(), bytes.end()));
}

void CScratchFolder::WriteText(const std::string& name, const std::string& text) const
{
    const std::filesystem::path path = std::filesystem::path(m_path) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

std::vector<uint8_t> CScratchFolder::Read(const std::string& name) const
{
    // A file that cannot be opened reads as no bytes, the same as an empty one.
    std::ifstream file(std::filesystem::path(m_path) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void CScratchFolder::MakeFolder(const std::string& name) const
{
    std::filesystem::create_directories(std::filesystem::path(m_path) / name);
}

void CScratchFolder::Enter()
{
    // Only the first call saves the folder; a second would save the scratch folder itself as the
    // one to return to.
    if (m_previous.empty())
        m_previous = std::filesystem::current_path().string();
    std::filesystem::current_path(m_path);
}

} // namespace kv::test
