#include "platform/shell/shell.h"
#include "platform/shell/tests/recording_opener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kv::shell {
namespace {

SShellExecuteInfo OpenRequest(const char* file)
{
    SShellExecuteInfo request{};
    request.size = sizeof(request);
    request.mask = SEE_MASK_FLAG_NO_UI;
    request.verb = "open";
    request.file = file;
    request.show = SW_SHOW;
    return request;
}

TEST(Shell, AddressReachesTheOpenerAsOneUntouchedArgument)
{
    test::CRecordingOpener opener;
    const std::string marker = opener.Folder() + "/injected";
    const std::string addresses[] = {
        "https://example.org/tovrick3d/",
        "https://example.org/a page with spaces/",
        "https://example.org/?q=\"double\"&r='single'",
        "https://example.org/;touch " + marker + ";",
        "https://example.org/$(touch " + marker + ")`touch " + marker + "`",
        "https://example.org/*?[a-z] ~ \\ | > " + marker,
        "https://example.org/line\nbreak\ttab",
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        SShellExecuteInfo request = OpenRequest(address.c_str());
        EXPECT_TRUE(ShellExecuteEx(&request));
        EXPECT_GT(request.instanceResult, 32);
        ASSERT_EQ(opener.Arguments(), std::vector<std::string>{address});
        EXPECT_FALSE(std::filesystem::exists(marker));
        std::filesystem::remove(opener.Folder() + "/arguments");
    }
}

TEST(Shell, FailuresReportTheShellsResultAndLastError)
{
    struct Case {
        const char* name;
        const char* opener; // null: the recording opener with exit status 4
        const char* verb;
        const char* file;
        intptr_t instanceResult;
        uint32_t lastError;
        bool reachesOpener;
    };
    const Case cases[] = {
        {"missing opener", "kv-no-such-opener-program", "open", "https://example.org/", SE_ERR_FNF, ERROR_FILE_NOT_FOUND, false},
        {"missing opener path", "/nonexistent/kv-opener", "open", "https://example.org/", SE_ERR_FNF, ERROR_FILE_NOT_FOUND, false},
        {"opener is a folder", "/", "open", "https://example.org/", SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED, false},
        {"opener fails", nullptr, "open", "https://example.org/", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION, true},
        {"unknown verb", nullptr, "print", "https://example.org/", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION, false},
        {"no address", nullptr, "open", nullptr, SE_ERR_FNF, ERROR_INVALID_PARAMETER, false},
        {"empty address", nullptr, "open", "", SE_ERR_FNF, ERROR_INVALID_PARAMETER, false},
        {"address as option", nullptr, "open", "--help", SE_ERR_FNF, ERROR_INVALID_PARAMETER, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CRecordingOpener opener(4);
        if (c.opener)
            setenv("KV_URL_OPENER", c.opener, 1);
        SShellExecuteInfo request = OpenRequest(c.file);
        request.verb = c.verb;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(ShellExecuteEx(&request));
        EXPECT_EQ(request.instanceResult, c.instanceResult);
        EXPECT_EQ(GetLastError(), c.lastError);
        EXPECT_EQ(opener.Ran(), c.reachesOpener);
    }
}

TEST(Shell, RequestOfTheWrongSizeIsRefused)
{
    test::CRecordingOpener opener;
    SShellExecuteInfo request = OpenRequest("https://example.org/");
    request.size = 60;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(ShellExecuteEx(&request));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(ShellExecuteEx(nullptr));
    EXPECT_FALSE(opener.Ran());
}

} // namespace
} // namespace kv::shell
