// The game's log file: one line per log text in the file and on stderr, and
// a file that stops taking lines is said once while stderr goes on.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/testing/file_size_limit.h"
#include "core/testing/scratch_folder.h"
#include "game/app/log_file.h"

namespace kv::game::test {
namespace {

// Stderr into a pipe while it lives: what the log file writes there.
class CStderrCapture {
public:
    CStderrCapture()
    {
        fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        if (pipe(m_pipe) == 0)
            dup2(m_pipe[1], STDERR_FILENO);
    }
    ~CStderrCapture() { Restore(); }
    // Everything written so far; stderr is the process's own again.
    std::string Text()
    {
        Restore();
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = read(m_pipe[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(got));
        return text;
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        close(m_pipe[1]);
        m_saved = -1;
    }
    int m_saved = -1;
    int m_pipe[2] = {-1, -1};
};

TEST(LogFile, EachTextIsOneLineAndAFileThatStopsTakingLinesIsSaidOnce)
{
    kv::test::CScratchFolder folder("kv-log");
    const std::string path = folder.At("tovrick3d.log");
    folder.WriteText("tovrick3d.log", "A line of an earlier start.\n");
    const std::string first(40, 'a'), second(40, 'b'), third(40, 'c');
    std::string standardError;
    {
        CStderrCapture capture;
        CLogFile log;
        ASSERT_TRUE(log.Open(path.c_str()));
        log.OnLog(first.c_str());
        log.OnLog("");
        {
            // The file holds 42 bytes: the second line fits in part only.
            const kv::test::CFileSizeLimit limit(64);
            log.OnLog(second.c_str());
            log.OnLog(third.c_str());
        }
        log.OnLog(first.c_str());
        standardError = capture.Text();
    }
    const std::vector<uint8_t> bytes = folder.Read("tovrick3d.log");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), first + "\n\n" + second.substr(0, 22));
    EXPECT_EQ(standardError, first + "\n\n" + second + "\nThe log file " + path +
                                 " cannot take more lines; the log goes to stderr only from here on.\n" + third +
                                 "\n" + first + "\n");
}

} // namespace
} // namespace kv::game::test
