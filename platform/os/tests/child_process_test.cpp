// The forked unprivileged copy of a test: it runs as a user file
// permissions bind, tells its body's answer, and where it cannot reach a
// folder its body reads, says so instead of running the body.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/testing/scratch_folder.h"
#include "platform/os/testing/child_process.h"

namespace kv::os::test {
namespace {

TEST(RunForkedUnprivileged, RunsTheBodyAsAUserPermissionsBindOrSaysWhyItCannot)
{
    const kv::test::CScratchFolder scratch("kv-unprivileged");
    scratch.MakeFolder("locked");
    const std::string locked = scratch.At("locked");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    const bool root = geteuid() == 0;
    const struct {
        const char* name;
        std::vector<std::string> reach;
        bool answer;
        SUnprivilegedRun::Outcome outcome;
        std::string why;
    } cases[] = {
        {"the body passes", {"/"}, true, SUnprivilegedRun::PASSED, ""},
        {"the body fails", {"/"}, false, SUnprivilegedRun::FAILED, ""},
        {"a folder it cannot enter", {"/", locked}, true, SUnprivilegedRun::CANNOT_RUN,
         "cannot enter \"" + locked + "\": Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SUnprivilegedRun run = RunForkedUnprivileged(c.reach, [&] {
            // Root would pass every permission check the row is about.
            return c.answer && geteuid() != 0 && getegid() != 0 && (!root || geteuid() == UNPRIVILEGED_ID);
        });
        EXPECT_EQ(run.outcome, c.outcome) << run.why;
        if (c.why.empty()) {
            EXPECT_EQ(run.why, "");
        } else {
            EXPECT_NE(run.why.find(c.why), std::string::npos) << run.why;
        }
    }
    chmod(locked.c_str(), 0700);
}

} // namespace
} // namespace kv::os::test
