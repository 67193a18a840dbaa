#pragma once
// A stand-in for xdg-open: a small script in a fresh temporary folder that
// records the arguments it was given, one NUL-ended string each, and ends
// with a chosen exit status. KV_URL_OPENER points at it while it lives.

#include <string>
#include <vector>

namespace kv::shell::test {

class CRecordingOpener {
public:
    // With waitForRelease the script does not record or end before
    // Release() was called (or about ten seconds have passed).
    explicit CRecordingOpener(int exitStatus = 0, bool waitForRelease = false);
    ~CRecordingOpener();
    CRecordingOpener(const CRecordingOpener&) = delete;
    CRecordingOpener& operator=(const CRecordingOpener&) = delete;

    void Release() const;
    bool Ran() const;
    std::vector<std::string> Arguments() const;
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
};

} // namespace kv::shell::test
