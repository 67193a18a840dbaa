#pragma once
// An output of the level tool written under a name of its own beside its
// target and moved onto the target only once the whole command succeeded:
// a refused command leaves neither a new file nor a half-written one, and a
// file already at the target stays as it was until the move.

#include <string>

namespace kv::levels {

class CPendingFile {
public:
    explicit CPendingFile(std::string target);
    // Removes the file written so far unless it was moved into place.
    ~CPendingFile();
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

    // Makes the new, empty file beside the target; false, with a line on
    // stderr, when the target is a folder or its folder takes no file.
    bool Create();
    // Where the output is written until Commit.
    const std::string& Path() const { return m_path; }
    // Moves the written file onto the target; false, with a line on stderr,
    // when it cannot be moved (the file written is removed then).
    bool Commit();

private:
    std::string m_target;
    std::string m_path;
};

} // namespace kv::levels
