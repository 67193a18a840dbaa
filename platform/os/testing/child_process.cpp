#include "platform/os/testing/child_process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace kv::os::test {
namespace {

int64_t NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got <= 0)
            break;
        text.append(buffer, size_t(got));
    }
    return text;
}

// An unnamed file the child's output goes into, or -1.
int TemporaryFile()
{
    char name[] = "/tmp/kv-child-output-XXXXXX";
    const int file = mkstemp(name);
    if (file >= 0)
        unlink(name);
    return file;
}

} // namespace

SChildResult RunChild(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                      int timeoutMs, const std::function<bool()>& stopWhen)
{
    SChildResult result;
    if (command.empty())
        return result;

    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = strchr(*entry, '=');
        bool replaced = false;
        for (const std::string& extra : environment) {
            const size_t nameLength = extra.find('=');
            if (equals && nameLength == size_t(equals - *entry) && strncmp(*entry, extra.c_str(), nameLength) == 0)
                replaced = true;
        }
        if (!replaced)
            variables.emplace_back(*entry);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char*> environmentPointers;
    for (std::string& variable : variables)
        environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    std::vector<std::string> arguments = command;
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments)
        argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);

    const int errorFile = TemporaryFile();
    const int outputFile = TemporaryFile();
    const auto closeFiles = [&] {
        if (errorFile >= 0)
            close(errorFile);
        if (outputFile >= 0)
            close(outputFile);
    };
    if (errorFile < 0 || outputFile < 0) {
        closeFiles();
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errorFile, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputFile, STDOUT_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argumentPointers[0], &actions, nullptr, argumentPointers.data(),
                                    environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        closeFiles();
        return result;
    }
    result.started = true;

    const int64_t start = NowMs();
    bool stopSent = false;
    int status = 0;
    for (;;) {
        const pid_t waited = waitpid(child, &status, WNOHANG);
        if (waited == child)
            break;
        if (NowMs() - start > timeoutMs) {
            result.timedOut = true;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            // The test's output names what hung; the caller's check of
            // timedOut fails the test.
            std::string line;
            for (const std::string& argument : command)
                line += (line.empty() ? "" : " ") + argument;
            std::fprintf(stderr, "%s did not end within %d ms and was killed.\n", line.c_str(), timeoutMs);
            break;
        }
        if (!stopSent && stopWhen && stopWhen()) {
            kill(child, SIGTERM);
            stopSent = true;
        }
        usleep(20000);
    }
    result.exited = WIFEXITED(status);
    result.exitStatus = result.exited ? WEXITSTATUS(status) : -1;
    result.standardError = ReadAll(errorFile);
    result.standardOutput = ReadAll(outputFile);
    closeFiles();
    return result;
}

namespace {

// Statuses of the unprivileged copy: body's answer, or why it did not run
// (the reason written into the pipe).
constexpr int COPY_PASSED = 0, COPY_FAILED = 1, COPY_CANNOT_RUN = 3;

// In the copy: gives up root and checks the folders of reach; an empty
// answer when body may run, else why not.
std::string GiveUpRoot(const std::vector<std::string>& reach)
{
    if (geteuid() == 0) {
        const unsigned id = UNPRIVILEGED_ID;
        if (setgroups(0, nullptr) != 0 || setresgid(id, id, id) != 0 || setresuid(id, id, id) != 0)
            return "root cannot give up its rights for user " + std::to_string(id) + " here: " + strerror(errno);
    }
    for (const std::string& folder : reach) {
        // access() checks every folder on the way for this user.
        if (access(folder.c_str(), R_OK | X_OK) != 0)
            return "user " + std::to_string(geteuid()) + " cannot enter \"" + folder + "\": " + strerror(errno);
    }
    return {};
}

} // namespace

SUnprivilegedRun RunForkedUnprivileged(const std::vector<std::string>& reach, const std::function<bool()>& body)
{
    SUnprivilegedRun run;
    int why[2];
    if (pipe2(why, O_CLOEXEC) != 0) {
        run.why = std::string("no pipe to the copy: ") + strerror(errno);
        return run;
    }
    // What this process wrote but has not flushed would be written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        run.why = std::string("the test cannot fork: ") + strerror(errno);
        close(why[0]);
        close(why[1]);
        return run;
    }
    if (child == 0) {
        close(why[0]);
        const std::string cannot = GiveUpRoot(reach);
        int status = COPY_CANNOT_RUN;
        if (cannot.empty())
            status = body() ? COPY_PASSED : COPY_FAILED;
        else if (write(why[1], cannot.data(), cannot.size()) < 0)
            status = COPY_FAILED;
        std::fflush(nullptr);
        // No exit handlers: they belong to the parent's process.
        _exit(status);
    }
    close(why[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            close(why[0]);
            run.why = std::string("the copy was lost: ") + strerror(errno);
            return run;
        }
    }
    const std::string reason = ReadAll(why[0]);
    close(why[0]);
    if (WIFEXITED(status) && WEXITSTATUS(status) == COPY_PASSED) {
        run.outcome = SUnprivilegedRun::PASSED;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == COPY_CANNOT_RUN && !reason.empty()) {
        run.outcome = SUnprivilegedRun::CANNOT_RUN;
        run.why = reason;
    } else if (!WIFEXITED(status)) {
        run.why = "the copy ended by signal " + std::to_string(WTERMSIG(status));
    }
    return run;
}

} // namespace kv::os::test
