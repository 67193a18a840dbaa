// The replay tool run as a child process: a record file it cannot write and
// a script it cannot follow each end with a line saying what failed and
// why, and print no marks; the marks are printed once the record is written.
// A record file cut by a failed write is removed, but never a device.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/testing/file_size_limit.h"
#include "core/testing/scratch_folder.h"
#include "platform/os/testing/child_process.h"

namespace {

constexpr int TIME_LIMIT_MS = 60000;

// A script whose record file is 7 KiB long.
std::string ManyKeys()
{
    std::string script;
    for (int i = 0; i < 300; ++i)
        script += "key Up\n";
    return script;
}

bool IsCharacterDevice(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

// A device every write to fails with ENOSPC after it opened: a node of the
// full device in the scratch folder where this process may make one that
// opens, so that a tool that removed it would take no device of the
// machine's; /dev/full otherwise (as a user who may not remove it either).
std::string FullDevice(const kv::test::CScratchFolder& scratch)
{
    const std::string own = scratch.At("full");
    if (mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        const int opened = open(own.c_str(), O_WRONLY | O_CLOEXEC);
        if (opened >= 0) {
            close(opened);
            return own;
        }
        unlink(own.c_str());
    }
    return "/dev/full";
}

TEST(ReplayTool, AFailurePrintsWhatFailedAndWhyAndNoMarks)
{
    // Names under a regular file and a folder in the record's place cannot
    // be written by root either.
    const struct Case {
        const char* name;
        std::string script;
        std::string record; // inside the scratch folder; FULL: a full device
        std::string line;   // on stderr, after the scratch folder's path; empty: none
        uint64_t fileSizeLimit = 0; // bytes a file may hold while the tool runs; 0: no limit
    } cases[] = {
        {"record file written", "mark start\nwait 3\nmark end\n", "out.rec", ""},
        // Opening works; the write stops at the limit, and the first kilobyte
        // would stay behind.
        {"record file cut by a failed write", ManyKeys(), "out.rec",
         "replay: the record file SCRATCH/out.rec cannot be written: File too large\n", 1024},
        // A device is never written, nor a FIFO, which would hold the tool
        // until a reader came; a link is not written through. Each stays.
        {"record file on a full device", "mark start\nwait 3\nmark end\n", "FULL",
         "replay: the record file FULL cannot be written: it is no regular file\n"},
        {"record file in a FIFO's place", "mark start\nwait 3\nmark end\n", "fifo",
         "replay: the record file SCRATCH/fifo cannot be written: it is no regular file\n"},
        {"record file named by a link to a file", "mark start\nwait 3\nmark end\n", "link",
         "replay: the record file SCRATCH/link cannot be written: it is a link\n"},
        {"record file named by a link to nothing", "mark start\nwait 3\nmark end\n", "dangling",
         "replay: the record file SCRATCH/dangling cannot be written: it is a link\n"},
        {"record file under a regular file", "mark start\nwait 3\nmark end\n", "file/out.rec",
         "replay: the record file SCRATCH/file/out.rec cannot be written: Not a directory\n"},
        {"record file in a folder's place", "mark start\nwait 3\nmark end\n", "folder",
         "replay: the record file SCRATCH/folder cannot be written: Is a directory\n"},
        {"script line that cannot be followed", "mark start\nwait 3\nfrob\n", "out.rec",
         "replay: SCRATCH/play.script line 3: unknown command frob\n"},
        {"wait that is no whole number", "mark start\nwait 3x\n", "out.rec",
         "replay: SCRATCH/play.script line 2: wait needs a whole number of frames\n"},
        {"waits that run past the last frame a record holds", "wait 86399999\nkey Up\n", "out.rec",
         "replay: SCRATCH/play.script line 2: the script runs past frame 86400000, the last a record file may hold\n"},
        {"one wait past every frame a record holds", "wait 99999999999\n", "out.rec",
         "replay: SCRATCH/play.script line 1: the script runs past frame 86400000, the last a record file may hold\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kv::test::CScratchFolder scratch("kv-replay");
        scratch.WriteText("play.script", c.script);
        scratch.WriteText("file", "a file, not a folder");
        scratch.MakeFolder("folder");
        ASSERT_EQ(mkfifo(scratch.At("fifo").c_str(), 0666), 0);
        ASSERT_EQ(symlink(scratch.At("file").c_str(), scratch.At("link").c_str()), 0);
        ASSERT_EQ(symlink(scratch.At("nothing").c_str(), scratch.At("dangling").c_str()), 0);
        const std::string device = c.record == "FULL" ? FullDevice(scratch) : "";
        ASSERT_TRUE(device.empty() || IsCharacterDevice(device)) << device;
        const std::string record = device.empty() ? scratch.At(c.record) : device;
        kv::os::test::SChildResult result;
        {
            const kv::test::CFileSizeLimit limit(c.fileSizeLimit);
            result = kv::os::test::RunChild({KV_REPLAY_TOOL, KV_GAME_DIR, scratch.At("play.script"), record}, {},
                                            TIME_LIMIT_MS);
        }
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        ASSERT_TRUE(result.exited) << result.standardError;
        if (c.line.empty()) {
            EXPECT_EQ(result.exitStatus, 0) << result.standardError;
            EXPECT_EQ(result.standardError, "");
            EXPECT_EQ(result.standardOutput, "start 1\nend 4\n");
            EXPECT_FALSE(scratch.Read(c.record).empty());
        } else {
            std::string line = c.line;
            if (const size_t at = line.find("SCRATCH"); at != std::string::npos)
                line.replace(at, 7, scratch.Path());
            if (const size_t at = line.find("FULL"); at != std::string::npos)
                line.replace(at, 4, device);
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.standardError, line);
            EXPECT_EQ(result.standardOutput, "");
            struct stat left;
            EXPECT_NE(stat(scratch.At("out.rec").c_str(), &left), 0) << "a cut record file stayed";
        }
        if (!device.empty()) {
            EXPECT_TRUE(IsCharacterDevice(device)) << "the tool removed " << device;
        }
        struct stat fifo;
        EXPECT_TRUE(lstat(scratch.At("fifo").c_str(), &fifo) == 0 && S_ISFIFO(fifo.st_mode));
        const std::vector<uint8_t> file = scratch.Read("file");
        EXPECT_EQ(std::string(file.begin(), file.end()), "a file, not a folder");
        EXPECT_NE(access(scratch.At("nothing").c_str(), F_OK), 0) << "a file was made through a link";
    }
}

// --help and -h ask for the usage: it is the tool's output, on stdout with
// status 0. A width or height that is no whole number of pixels above 0 is
// refused with status 2, before the engine starts, rather than read as
// another number.
TEST(ReplayTool, HelpAndSizesAreReadAsWritten)
{
    const std::string usage = "usage: replay <game folder> <script> <record file> [width height]\n";
    const struct Case {
        std::vector<std::string> size; // width and height, after the record file; empty: none
        const char* first;             // the first argument in place of the game folder; null: the game folder
        int status;
        std::string out, error;
    } cases[] = {
        {{}, "--help", 0, usage, ""},
        {{}, "-h", 0, usage, ""},
        {{}, "--HELP", 1, "", "replay: the game folder --HELP does not start the engine\n"},
        {{"640", "480"}, nullptr, 0, "start 1\nend 4\n", ""},
        {{"abc", "480"}, nullptr, 2, "", "replay: the width abc is not a whole number of pixels above 0\n"},
        {{"640x", "480"}, nullptr, 2, "", "replay: the width 640x is not a whole number of pixels above 0\n"},
        {{"0", "480"}, nullptr, 2, "", "replay: the width 0 is not a whole number of pixels above 0\n"},
        {{"-640", "480"}, nullptr, 2, "", "replay: the width -640 is not a whole number of pixels above 0\n"},
        {{"", "480"}, nullptr, 2, "", "replay: the width  is not a whole number of pixels above 0\n"},
        {{"99999999999", "480"}, nullptr, 2, "",
         "replay: the width 99999999999 is not a whole number of pixels above 0\n"},
        {{"640", "4.8e2"}, nullptr, 2, "", "replay: the height 4.8e2 is not a whole number of pixels above 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first ? c.first : c.size[0] + " " + c.size[1]);
        kv::test::CScratchFolder scratch("kv-replay");
        scratch.WriteText("play.script", "mark start\nwait 3\nmark end\n");
        std::vector<std::string> command = {KV_REPLAY_TOOL, c.first ? c.first : KV_GAME_DIR,
                                            scratch.At("play.script"), scratch.At("out.rec")};
        if (c.first && c.status == 0)
            command.resize(2);
        command.insert(command.end(), c.size.begin(), c.size.end());
        const kv::os::test::SChildResult result = kv::os::test::RunChild(command, {}, TIME_LIMIT_MS);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.standardOutput, c.out);
        EXPECT_EQ(result.standardError, c.error);
    }
}

} // namespace
