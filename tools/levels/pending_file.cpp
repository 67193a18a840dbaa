#include "tools/levels/pending_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace kv::levels {
namespace {

// The signals after which the tool removes its named pending files.
constexpr int CAUGHT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t CaughtSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int caught : CAUGHT_SIGNALS)
        sigaddset(&set, caught);
    return set;
}

// The named pending files of the tool, as the signal handler reads them: a
// slot's path is written before it is marked used, with the signals held.
struct SNamedSlot {
    char path[PATH_MAX];
    volatile sig_atomic_t used;
};
SNamedSlot g_named[4];

extern "C" void RemoveNamedAndEnd(int caught)
{
    for (const SNamedSlot& slot : g_named)
        if (slot.used)
            unlink(slot.path);
    // The handler was reset to the default as it ran: the signal raised
    // again ends the tool with the status it would have had.
    raise(caught);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, caught);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Catches the signals once; a signal the tool was started to ignore (as
// nohup ignores SIGHUP) stays ignored, and one a handler already takes is
// left to it.
void CatchSignals()
{
    static bool caught = false;
    if (caught)
        return;
    caught = true;
    struct sigaction action {};
    action.sa_handler = RemoveNamedAndEnd;
    action.sa_mask = CaughtSignals();
    action.sa_flags = SA_RESETHAND;
    for (const int signal : CAUGHT_SIGNALS) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL)
            sigaction(signal, &action, nullptr);
    }
}

// Called with the signals held.
bool RegisterNamed(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return false;
    for (SNamedSlot& slot : g_named) {
        if (slot.used)
            continue;
        memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.used = 1;
        return true;
    }
    return false;
}

// Called with the signals held.
void ForgetNamed(const std::string& path)
{
    for (SNamedSlot& slot : g_named)
        if (slot.used && path == slot.path)
            slot.used = 0;
}

// The mode a file made at the target by open() would get, or the one the
// target has, so that the moved file is as readable as before.
mode_t TargetMode(const std::string& target)
{
    struct stat info {};
    if (stat(target.c_str(), &info) == 0)
        return info.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string FolderOf(const std::string& target)
{
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

// An unnamed file in the target's folder that /proc/self/fd reaches, or -1
// where the file system or the system makes none.
int OpenUnnamed(const std::string& target, std::string* path)
{
    const int file = open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file < 0)
        return -1;
    *path = "/proc/self/fd/" + std::to_string(file);
    struct stat opened {}, reached {};
    if (fstat(file, &opened) != 0 || stat(path->c_str(), &reached) != 0 || opened.st_dev != reached.st_dev ||
        opened.st_ino != reached.st_ino) {
        close(file);
        return -1;
    }
    return file;
}

// A name beside the target that no file has, in the form a named pending
// file takes; the game never lists it, as it does not end in ".col".
std::string FreshName(const std::string& target)
{
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
        for (unsigned char& byte : random)
            byte = static_cast<unsigned char>(rand());
    std::string name = target + ".";
    for (const unsigned char byte : random)
        name += LETTERS[byte % (sizeof LETTERS - 1)];
    return name;
}

} // namespace

CHeldSignals::CHeldSignals()
{
    const sigset_t set = CaughtSignals();
    sigprocmask(SIG_BLOCK, &set, &m_previous);
}

CHeldSignals::~CHeldSignals()
{
    sigprocmask(SIG_SETMASK, &m_previous, nullptr);
}

CPendingFile::CPendingFile(std::string target, Naming naming) : m_target(std::move(target)), m_naming(naming)
{
}

CPendingFile::~CPendingFile()
{
    const CHeldSignals held;
    if (m_file >= 0) {
        close(m_file);
    } else if (!m_path.empty()) {
        unlink(m_path.c_str());
        ForgetNamed(m_path);
    }
}

bool CPendingFile::Create()
{
    // No file can be moved onto a folder: refused here, before anything is
    // written, rather than when the other outputs are already in place.
    struct stat info {};
    if (stat(m_target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        fprintf(stderr, "%s: cannot be written (it is a folder)\n", m_target.c_str());
        return false;
    }
    CatchSignals();
    const CHeldSignals held;
    if (m_naming == Naming::UnnamedWherePossible) {
        m_file = OpenUnnamed(m_target, &m_path);
        if (m_file >= 0) {
            if (fchmod(m_file, TargetMode(m_target)) == 0)
                return true;
            fprintf(stderr, "%s: cannot be written\n", m_target.c_str());
            return false;
        }
        m_path.clear();
    }
    // The name's random part keeps two runs and any file of the user apart;
    // the name does not end in ".col", so the game never lists it.
    std::string name = m_target + ".XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int file = mkstemp(buffer.data());
    if (file < 0) {
        fprintf(stderr, "%s: cannot be written\n", m_target.c_str());
        return false;
    }
    m_path = buffer.data();
    const bool made = RegisterNamed(m_path) && fchmod(file, TargetMode(m_target)) == 0;
    close(file);
    if (!made) {
        fprintf(stderr, "%s: cannot be written\n", m_target.c_str());
        return false;
    }
    return true;
}

bool CPendingFile::Commit()
{
    const CHeldSignals held;
    bool moved = false;
    if (m_file >= 0) {
        // A link cannot take the place of a file: the unnamed file gets a
        // fresh name of its own, which the move replaces the target with at
        // once, the signals held in between.
        std::string fresh;
        bool linked = false;
        for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
            fresh = FreshName(m_target);
            linked = linkat(AT_FDCWD, m_path.c_str(), AT_FDCWD, fresh.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!linked && errno != EEXIST)
                break;
        }
        moved = linked && rename(fresh.c_str(), m_target.c_str()) == 0;
        if (linked && !moved)
            unlink(fresh.c_str());
        close(m_file);
        m_file = -1;
    } else if (!m_path.empty()) {
        moved = rename(m_path.c_str(), m_target.c_str()) == 0;
        if (!moved)
            unlink(m_path.c_str());
        ForgetNamed(m_path);
    }
    m_path.clear();
    if (!moved)
        fprintf(stderr, "%s: cannot be written\n", m_target.c_str());
    return moved;
}

} // namespace kv::levels
