#pragma once
// The game's log: every line the engine and the game log goes to stderr and
// into a file in the game folder that each start of the program begins
// afresh, so a player can read what went wrong after the window is gone.

#include <string>

#include "kv/ISystem.h"
#include "platform/files/files.h"

namespace kv::game {

// The log file's name, in the game folder.
inline constexpr const char* LOG_FILE_NAME = "tovrick3d.log";

class CLogFile final : public ILogListener {
public:
    CLogFile() = default;
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;
    ~CLogFile() override;

    // Creates the file empty, replacing the log of an earlier start. A file
    // that cannot be written, and a name that is no regular file of its own
    // (a link, a FIFO, a device, a folder), which is left as it is, is said
    // on stderr, and the log then goes to stderr alone: a read-only game
    // folder still starts.
    bool Open(const char* path);
    void Close();

    // The text, which has no line end, as one line on stderr and in the
    // file. A line the file does not take whole closes it, with one line on
    // stderr that says so.
    void OnLog(const char* text) override;

private:
    files::FileHandle m_file = files::INVALID_FILE;
    std::string m_path; // full, for the lines that name the file
};

} // namespace kv::game
