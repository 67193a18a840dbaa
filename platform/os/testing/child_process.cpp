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

int RunForkedUnprivileged(const std::function<bool()>& body)
{
    // What this process wrote but has not flushed would be written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const unsigned id = UNPRIVILEGED_ID;
        const bool unprivileged = geteuid() != 0 || (setgroups(0, nullptr) == 0 && setresgid(id, id, id) == 0 &&
                                                     setresuid(id, id, id) == 0);
        const int status = !unprivileged ? 2 : body() ? 0 : 1;
        std::fflush(nullptr);
        // No exit handlers: they belong to the parent's process.
        _exit(status);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace kv::os::test
