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

// Runs body in a forked copy of this process, which, where this process runs
// as root, first gives up root for UNPRIVILEGED_ID (user, group, no other
// groups), so that file permissions bind it as they bind a player; what body
// reads must be readable by that user. The copy ends as soon as body returns:
// status 0 when it returned true, else 1. Returns that status, or -1 when
// the copy could not be made, could not give up root or ended otherwise.
// Nothing body changes in memory reaches this process.
int RunForkedUnprivileged(const std::function<bool()>& body);

} // namespace kv::os::test
