// The replay tool run as a child process: a record file it cannot write and
// a script it cannot follow each end with a line saying what failed and
// why, and print no marks; the marks are printed once the record is written.

#include <gtest/gtest.h>

#include <string>

#include "core/testing/scratch_folder.h"
#include "platform/os/testing/child_process.h"

namespace {

constexpr int TIME_LIMIT_MS = 60000;

TEST(ReplayTool, AFailurePrintsWhatFailedAndWhyAndNoMarks)
{
    // Names under a regular file and a folder in the record's place cannot
    // be written by root either.
    const struct Case {
        const char* name;
        const char* script;
        const char* record; // inside the scratch folder
        std::string line;   // on stderr, after the scratch folder's path; empty: none
    } cases[] = {
        {"record file written", "mark start\nwait 3\nmark end\n", "out.rec", ""},
        {"record file under a regular file", "mark start\nwait 3\nmark end\n", "file/out.rec",
         "replay: the record file SCRATCH/file/out.rec cannot be written: Not a directory\n"},
        {"record file in a folder's place", "mark start\nwait 3\nmark end\n", "folder",
         "replay: the record file SCRATCH/folder cannot be written: Is a directory\n"},
        {"script line that cannot be followed", "mark start\nwait 3\nfrob\n", "out.rec",
         "replay: SCRATCH/play.script line 3: unknown command frob\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kv::test::CScratchFolder scratch("kv-replay");
        scratch.WriteText("play.script", c.script);
        scratch.WriteText("file", "a file, not a folder");
        scratch.MakeFolder("folder");
        const kv::os::test::SChildResult result = kv::os::test::RunChild(
            {KV_REPLAY_TOOL, KV_GAME_DIR, scratch.At("play.script"), scratch.At(c.record)}, {}, TIME_LIMIT_MS);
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
            line.replace(line.find("SCRATCH"), 7, scratch.Path());
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.standardError, line);
            EXPECT_EQ(result.standardOutput, "");
            EXPECT_TRUE(scratch.Read("out.rec").empty());
        }
    }
}

} // namespace
