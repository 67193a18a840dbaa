// The level tool's pending outputs in a forked copy of this process that a
// signal ends while two of them are written and none is in place: the
// folder keeps only the file that was there, byte for byte, and the copy
// ends by the signal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/testing/scratch_folder.h"
#include "tools/levels/pending_file.h"

namespace {

using kv::levels::CPendingFile;

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the folder's file system makes unnamed files; where it does not,
// the pending files take names, which only SIGKILL leaves behind.
bool MakesUnnamedFiles(const std::string& folder)
{
    const int file = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    close(file);
    return true;
}

// Runs body in a forked copy; the copy's wait status. The copy takes the
// signals the tests send at their defaults: a run started in the background
// or under nohup ignores SIGINT or SIGHUP, and the writer leaves a signal
// it was started ignoring ignored.
int InCopy(const std::function<void()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, SIG_DFL);
        body();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return status;
}

} // namespace

TEST(PendingFile, ASignalWhileOutputsArePendingLeavesOnlyTheFileThatWasThere)
{
    // A named pending file stays only after SIGKILL, which no process can
    // catch; an unnamed one has nothing to leave.
    const struct Case {
        CPendingFile::Naming naming;
        int signal;
    } cases[] = {
        {CPendingFile::Naming::Named, SIGINT},
        {CPendingFile::Naming::Named, SIGTERM},
        {CPendingFile::Naming::Named, SIGHUP},
        {CPendingFile::Naming::UnnamedWherePossible, SIGINT},
        {CPendingFile::Naming::UnnamedWherePossible, SIGTERM},
        {CPendingFile::Naming::UnnamedWherePossible, SIGHUP},
        {CPendingFile::Naming::UnnamedWherePossible, SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.naming == CPendingFile::Naming::Named ? "named, " : "unnamed, ") +
                     strsignal(c.signal));
        kv::test::CScratchFolder folder("kv-pending");
        folder.WriteText("kept.col", "the collection that was there");
        const bool named = c.naming == CPendingFile::Naming::Named || !MakesUnnamedFiles(folder.Path());
        if (named && c.signal == SIGKILL)
            continue;
        const int status = InCopy([&] {
            CPendingFile kept(folder.At("kept.col"), c.naming), fresh(folder.At("new.col"), c.naming);
            if (!kept.Create() || !fresh.Create())
                _exit(3);
            FILE* out = fopen(kept.Path().c_str(), "wb");
            if (!out || fputs("half a collection", out) < 0 || fclose(out) != 0)
                _exit(4);
            // Nothing else is in the folder while the outputs are written
            // unnamed.
            if (NamesIn(folder.Path()).size() != (named ? 3u : 1u))
                _exit(5);
            kill(getpid(), c.signal);
            _exit(6);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "the copy ended with status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"kept.col"});
        const std::vector<uint8_t> kept = folder.Read("kept.col");
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "the collection that was there");
    }
}

// The moves, unnamed and named: the file written replaces the one there,
// and nothing but the targets is left in the folder.
TEST(PendingFile, CommitPutsTheWrittenFileInPlaceAndLeavesNoOtherName)
{
    for (const CPendingFile::Naming naming : {CPendingFile::Naming::Named, CPendingFile::Naming::UnnamedWherePossible}) {
        kv::test::CScratchFolder folder("kv-pending");
        folder.WriteText("kept.col", "the collection that was there");
        {
            CPendingFile kept(folder.At("kept.col"), naming), fresh(folder.At("new.col"), naming);
            ASSERT_TRUE(kept.Create() && fresh.Create());
            for (const CPendingFile* file : {&kept, &fresh}) {
                FILE* out = fopen(file->Path().c_str(), "wb");
                ASSERT_TRUE(out);
                fputs("the new collection", out);
                ASSERT_EQ(fclose(out), 0);
            }
            const kv::levels::CHeldSignals held;
            EXPECT_TRUE(kept.Commit());
            EXPECT_TRUE(fresh.Commit());
        }
        EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"kept.col", "new.col"}));
        for (const char* name : {"kept.col", "new.col"}) {
            const std::vector<uint8_t> bytes = folder.Read(name);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the new collection") << name;
        }
    }
}
