#pragma once
// An output of the level tool written beside its target without a name of
// its own and given the target's name only once the whole command
// succeeded: a refused or interrupted command leaves neither a new file nor
// a half-written one, and a file already at the target stays as it was
// until the move.
//
// Where the file system makes unnamed files (O_TMPFILE), the file has no
// name until the move, so that even a tool killed outright leaves nothing.
// Elsewhere it is written under a name of its own, which the tool removes
// when it ends on SIGINT, SIGTERM or SIGHUP (and then ends by that signal,
// as it would have); only SIGKILL leaves that name behind.

#include <csignal>
#include <string>

namespace kv::levels {

class CPendingFile {
public:
    // How the file is written until the move: unnamed where the file system
    // allows, or named (the way taken where it does not).
    enum class Naming { UnnamedWherePossible, Named };

    explicit CPendingFile(std::string target, Naming naming = Naming::UnnamedWherePossible);
    // Removes the file written so far unless it was moved into place.
    ~CPendingFile();
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

    // Makes the new, empty file beside the target; false, with a line on
    // stderr, when the target is a folder or its folder takes no file.
    bool Create();
    // Where the output is written and read until Commit: an unnamed file is
    // reached through its descriptor's name in /proc/self/fd.
    const std::string& Path() const { return m_path; }
    // Moves the written file onto the target; false, with a line on stderr,
    // when it cannot be moved (the file written is removed then).
    bool Commit();

private:
    std::string m_target;
    Naming m_naming;
    std::string m_path;
    int m_file = -1; // the unnamed file, open until it is moved
};

// While it lives, SIGINT, SIGTERM and SIGHUP wait: the moves made inside it
// are all made before such a signal ends the tool, so that a collection is
// never left without the title image that was moved into place before it.
class CHeldSignals {
public:
    CHeldSignals();
    ~CHeldSignals();
    CHeldSignals(const CHeldSignals&) = delete;
    CHeldSignals& operator=(const CHeldSignals&) = delete;

private:
    sigset_t m_previous;
};

} // namespace kv::levels
