#include "platform/shell/tests/recording_opener.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace kv::shell::test {

CRecordingOpener::CRecordingOpener(int exitStatus, bool waitForRelease)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-opener-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    m_folder = pattern;
    const std::string script = m_folder + "/opener";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\n";
        if (waitForRelease)
            out << "n=0\nwhile [ ! -e '" << m_folder << "/release' ] && [ $n -lt 500 ]; do sleep 0.02; n=$((n+1)); done\n";
        out << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << m_folder << "/arguments.part'\n"
            << "mv '" << m_folder << "/arguments.part' '" << m_folder << "/arguments'\n"
            << "exit " << exitStatus << "\n";
    }
    chmod(script.c_str(), 0700);
    setenv("KV_URL_OPENER", script.c_str(), 1);
}

CRecordingOpener::~CRecordingOpener()
{
    unsetenv("KV_URL_OPENER");
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void CRecordingOpener::Release() const
{
    std::ofstream(m_folder + "/release");
}

bool CRecordingOpener::Ran() const
{
    return std::filesystem::exists(m_folder + "/arguments");
}

std::vector<std::string> CRecordingOpener::Arguments() const
{
    std::ifstream in(m_folder + "/arguments", std::ios::binary);
    const std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = recorded.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(recorded.substr(start, end - start));
    return arguments;
}

} // namespace kv::shell::test
