#include "game/screens/web_page.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace kv::game {

using kv::shell::SShellExecuteInfo;

namespace {

// Windows waited on the thread and the message queue at once; SDL cannot
// wait on a thread, so the wait wakes this often to pump.
constexpr std::chrono::milliseconds kPumpInterval{10};

} // namespace

intptr_t OpenDocumentAsync(uint32_t window, const char* verb, const char* file, const char* parameters,
    const char* folder, int32_t show, const MessagePump& pump)
{
    SShellExecuteInfo request{};
    request.size = sizeof(request);
    request.mask = kv::shell::SEE_MASK_FLAG_NO_UI;
    request.window = window;
    request.verb = verb;
    request.file = file;
    request.parameters = parameters;
    request.directory = folder;
    request.show = show;
    RunShellExecuteThread(&request, pump);
    return request.instanceResult;
}

uint32_t RunShellExecuteThread(SShellExecuteInfo* request, const MessagePump& pump)
{
    if (request == nullptr)
        return 0;
    std::packaged_task<uint32_t()> body([request] { return ShellExecuteThread(request); });
    std::future<uint32_t> finished = body.get_future();
    std::thread worker;
    try {
        worker = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return 0;
    }
    // The request lives on the caller's stack, so the caller must not leave
    // before the worker has, whatever the pump does.
    struct SJoin {
        std::thread& thread;
        ~SJoin() { thread.join(); }
    } join{worker};
    PumpUntilSignalled(finished, pump);
    const uint32_t exitCode = finished.get();
    if (exitCode != 0)
        kv::shell::SetLastError(exitCode);
    return 0;
}

uint32_t ShellExecuteThread(SShellExecuteInfo* request)
{
    if (request == nullptr)
        return 0;
    return kv::shell::ShellExecuteEx(request) ? 0 : kv::shell::GetLastError();
}

void PumpUntilSignalled(std::future<uint32_t>& worker, const MessagePump& pump)
{
    while (worker.wait_for(kPumpInterval) != std::future_status::ready) {
        if (pump)
            pump();
    }
}

} // namespace kv::game
