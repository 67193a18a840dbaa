#include "game/app/log_file.h"

#include <cstdio>
#include <string>

namespace kv::game {

CLogFile::~CLogFile()
{
    Close();
}

bool CLogFile::Open(const char* path)
{
    Close();
    m_path = files::FullPath(path);
    m_file = files::CreateOwnFile(path);
    if (m_file != files::INVALID_FILE)
        return true;
    fprintf(stderr, "The log file %s cannot be written; the log goes to stderr only.\n", m_path.c_str());
    return false;
}

void CLogFile::Close()
{
    if (m_file != files::INVALID_FILE)
        files::CloseFile(m_file);
    m_file = files::INVALID_FILE;
}

void CLogFile::OnLog(const char* text)
{
    const std::string line = std::string(text) + '\n';
    // One write per line on each side: a line is never split by another
    // writer, and nothing waits in a buffer when a fatal error ends the
    // process at once.
    fwrite(line.data(), 1, line.size(), stderr);
    if (m_file == files::INVALID_FILE ||
        files::WriteFile(m_file, line.data(), line.size()) == int64_t(line.size()))
        return;
    // A full disk: said once, and stderr keeps the lines the file loses.
    Close();
    fprintf(stderr, "The log file %s cannot take more lines; the log goes to stderr only from here on.\n",
            m_path.c_str());
}

} // namespace kv::game
