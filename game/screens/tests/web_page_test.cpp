#include "game/screens/web_page.h"
#include "platform/shell/tests/recording_opener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace kv::game;

using kv::shell::test::CRecordingOpener;
namespace shell = kv::shell;

namespace {

// Addresses with a space and a '&', which reach the opener as one argument.
constexpr const char* HOME_PAGE = "file:///opt/Tovrick 3D/Data/Pages/Home.html";
constexpr const char* OTHER_PAGE = "https://example.org/a?b=1&c=2";

intptr_t OpenPage(const char* address, const MessagePump& pump)
{
    return OpenDocumentAsync(0, "open", address, nullptr, nullptr, shell::SW_SHOW, pump);
}

TEST(WebPage, CallerPumpsMessagesWhileTheOpenerRunsAndReturnsAfterItEnds)
{
    // The opener waits until the pump has run, so the call can only finish
    // if the caller pumped while the worker was still inside the shell.
    const CRecordingOpener opener(0, true);
    const std::thread::id caller = std::this_thread::get_id();
    int pumpCount = 0;
    bool pumpedOnCaller = true;
    bool openerEndedBeforePump = false;
    const MessagePump pump = [&] {
        if (pumpCount++ == 0)
            openerEndedBeforePump = opener.Ran();
        pumpedOnCaller = pumpedOnCaller && std::this_thread::get_id() == caller;
        opener.Release();
    };
    shell::SetLastError(1234);

    EXPECT_GT(OpenPage(HOME_PAGE, pump), 32);

    EXPECT_GE(pumpCount, 1);
    EXPECT_FALSE(openerEndedBeforePump);
    EXPECT_TRUE(pumpedOnCaller);
    ASSERT_TRUE(opener.Ran());
    EXPECT_EQ(opener.Arguments(), std::vector<std::string>{HOME_PAGE});
    // Success leaves the caller's last error as it was.
    EXPECT_EQ(shell::GetLastError(), 1234u);
}

TEST(WebPage, FailedShellCallBecomesTheCallersLastError)
{
    struct Case {
        const char* name;
        const char* opener; // null: the recording opener, which ends with status 3
        intptr_t instanceResult;
        uint32_t lastError;
    };
    const Case cases[] = {
        {"missing opener", "kv-no-such-opener-program", shell::SE_ERR_FNF, shell::ERROR_FILE_NOT_FOUND},
        {"opener fails", nullptr, shell::SE_ERR_NOASSOC, shell::ERROR_NO_ASSOCIATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRecordingOpener opener(3);
        if (c.opener)
            setenv("KV_URL_OPENER", c.opener, 1);
        shell::SetLastError(shell::ERROR_SUCCESS);
        EXPECT_EQ(OpenPage(OTHER_PAGE, MessagePump()), c.instanceResult);
        EXPECT_EQ(shell::GetLastError(), c.lastError);
    }
}

TEST(WebPage, NullRequestReturnsAtOnceWithoutPumping)
{
    int pumpCount = 0;
    const MessagePump pump = [&] { ++pumpCount; };
    EXPECT_EQ(RunShellExecuteThread(nullptr, pump), 0u);
    EXPECT_EQ(ShellExecuteThread(nullptr), 0u);
    EXPECT_EQ(pumpCount, 0);
}

} // namespace
