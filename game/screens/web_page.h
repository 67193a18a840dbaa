#pragma once
// Opening a web page in the user's default program. The shell call runs on
// a short-lived worker thread while the calling thread keeps dispatching
// window messages, so the game's window stays responsive until the opener
// has finished. This is the only work of the game off the main thread.

#include "platform/shell/shell.h"

#include <cstdint>
#include <functional>
#include <future>

namespace kv::game {

// Removes and dispatches every window message that is waiting; the main
// loop provides it. An empty pump only waits.
using MessagePump = std::function<void()>;

// Returns the shell's instance result (above 32 means success).
intptr_t OpenDocumentAsync(uint32_t window, const char* verb, const char* file, const char* parameters,
    const char* folder, int32_t show, const MessagePump& pump);

// Runs ShellExecuteThread on a new thread and waits for it while pumping;
// a failure's code becomes the calling thread's last error. Always 0.
uint32_t RunShellExecuteThread(kv::shell::SShellExecuteInfo* request, const MessagePump& pump);

// The worker's body: 0 on success, else the shell's error code.
uint32_t ShellExecuteThread(kv::shell::SShellExecuteInfo* request);

// Pumps messages until the worker has delivered its exit code.
void PumpUntilSignalled(std::future<uint32_t>& worker, const MessagePump& pump);

} // namespace kv::game
