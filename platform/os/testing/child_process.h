#pragma once
// Tests that run a staged program as a child process: its arguments, extra
// environment, stderr and stdout, exit status, and a way to ask it to quit (SIGTERM,
// which SDL turns into its quit event) once the test has seen enough.

#include <functional>
#include <string>
#include <vector>

namespace kv::os::test {

struct SChildResult {
    bool started = false;
    bool exited = false;   // ended by exit; else by a signal
    int exitStatus = -1;   // when exited
    bool timedOut = false; // killed after the time limit
    std::string standardError;
    std::string standardOutput;
};

// Runs command[0] with the arguments that follow, the environment of this
// process plus the NAME=VALUE entries given. While it runs, stopWhen (when
// given) is asked every 20 ms; once it answers true the child gets SIGTERM.
// After timeoutMs the child is killed, with a line on stderr that names
// the command that did not end.
SChildResult RunChild(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                      int timeoutMs, const std::function<bool()>& stopWhen = {});

// The user and group a forked copy gives up root for: nobody and nogroup.
constexpr unsigned UNPRIVILEGED_ID = 65534;

// How a forked unprivileged copy of a test ended.
struct SUnprivilegedRun {
    enum Outcome {
        PASSED,     // body returned true
        FAILED,     // body returned false, or the copy ended otherwise
        CANNOT_RUN, // the row cannot run here; why says so
    };
    Outcome outcome = FAILED;
    std::string why;
};

// Runs body in a forked copy of this process, which, where this process runs
// as root, first gives up root for UNPRIVILEGED_ID (user, group, no other
// groups), so that file permissions bind it as they bind a player. What body
// reads must be readable by that user: a checkout may lie in a folder that
// user cannot enter (root's home folder), so body reads copies in a folder
// of reach alone. The copy checks, once it gave up root, that it can enter
// each folder of reach and read what lies there; where it cannot, or where it
// cannot give up root, the run is CANNOT_RUN with the reason, and body does not
// run. The copy ends as soon as body returns. Nothing body changes in memory
// reaches this process.
SUnprivilegedRun RunForkedUnprivileged(const std::vector<std::string>& reach, const std::function<bool()>& body);

} // namespace kv::os::test
