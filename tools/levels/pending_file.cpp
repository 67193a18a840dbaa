#include "tools/levels/pending_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kv::levels {
namespace {

// The mode a file made at the target by open() would get, or the one the
// target has, so that the moved file is as readable as before.
mode_t TargetMode(const std::string& target)
{
    struct stat info {};
    if (stat(target.c_str(), &info) == 0)
        return info.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

CPendingFile::CPendingFile(std::string target) : m_target(std::move(target))
{
}

CPendingFile::~CPendingFile()
{
    if (!m_path.empty())
        unlink(m_path.c_str());
}

bool CPendingFile::Create()
{
    // No file can be moved onto a folder: refused here, before anything is
    // written, rather than when the other outputs are already in place.
    struct stat info {};
    if (stat(m_target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        fprintf(stderr, "%s: cannot be written (it is a folder)\n", m_target.c_str());
        return false;
    }
    // The name's random part keeps two runs and any file of the user apart;
    // the name does not end in ".col", so the game never lists it.
    std::string name = m_target + ".XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int file = mkstemp(buffer.data());
    if (file < 0) {
        fprintf(stderr, "%s: cannot be written\n", m_target.c_str());
        return false;
    }
    m_path = buffer.data();
    const bool made = fchmod(file, TargetMode(m_target)) == 0;
    close(file);
    if (!made) {
        fprintf(stderr, "%s: cannot be written\n", m_target.c_str());
        return false;
    }
    return true;
}

bool CPendingFile::Commit()
{
    if (m_path.empty() || rename(m_path.c_str(), m_target.c_str()) != 0) {
        fprintf(stderr, "%s: cannot be written\n", m_target.c_str());
        return false;
    }
    m_path.clear();
    return true;
}

} // namespace kv::levels
