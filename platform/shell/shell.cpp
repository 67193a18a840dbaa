#include "platform/shell/shell.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace kv::shell {

namespace {

thread_local uint32_t t_lastError = ERROR_SUCCESS;

bool Fail(SShellExecuteInfo* info, intptr_t instanceResult, uint32_t error)
{
    info->instanceResult = instanceResult;
    SetLastError(error);
    return false;
}

bool FailSpawn(SShellExecuteInfo* info, int spawnError)
{
    switch (spawnError) {
    case ENOENT:
    case ENOTDIR:
        return Fail(info, SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    case EACCES:
    case EPERM:
        return Fail(info, SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED);
    default:
        return Fail(info, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    }
}

bool IsOpenVerb(const char* verb)
{
    return verb == nullptr || *verb == '\0' || std::strcmp(verb, "open") == 0;
}

} // namespace

const char* OpenerProgram()
{
    const char* replacement = std::getenv("KV_URL_OPENER");
    return replacement && *replacement ? replacement : "xdg-open";
}

bool ShellExecuteEx(SShellExecuteInfo* info)
{
    if (info == nullptr || info->size != sizeof(SShellExecuteInfo)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // An empty address opens nothing, and one that starts with '-' would
    // reach the opener as an option instead of as data.
    if (info->file == nullptr || info->file[0] == '\0' || info->file[0] == '-')
        return Fail(info, SE_ERR_FNF, ERROR_INVALID_PARAMETER);
    if (!IsOpenVerb(info->verb))
        return Fail(info, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);

    const char* opener = OpenerProgram();
    char* const arguments[] = {const_cast<char*>(opener), const_cast<char*>(info->file), nullptr};
    pid_t child = 0;
    // The game ignores SIGXFSZ (its writes past a file-size limit fail
    // instead); the opener and what it starts take the signal's default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int spawnError = posix_spawnp(&child, opener, nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0)
        return FailSpawn(info, spawnError);

    int status = 0;
    pid_t waited = 0;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A child reaped by someone else (SIGCHLD ignored) cannot report its
    // result; it was started, which is all the shell promised then.
    if (waited < 0) {
        info->instanceResult = SE_OPENED;
        return true;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Fail(info, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    info->instanceResult = SE_OPENED;
    return true;
}

uint32_t GetLastError()
{
    return t_lastError;
}

void SetLastError(uint32_t error)
{
    t_lastError = error;
}

} // namespace kv::shell
