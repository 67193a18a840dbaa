#pragma once
// Opening a document or web address in the user's default program, in the
// shape of the Windows shell's ShellExecuteEx: the caller fills a request,
// the call writes the instance result into it and leaves an error code as
// the calling thread's last error.
//
// On Linux the opener is "xdg-open", started with posix_spawnp and the
// address as its one argument (never through a shell, never split into
// words); the call waits for the opener to end. KV_URL_OPENER, when set,
// names another opener program (the tests use one that records its
// arguments).

#include <cstdint>

namespace kv::shell {

// The shell shows no error boxes; the only mask this layer knows, and it
// shows none either way.
constexpr uint32_t SEE_MASK_FLAG_NO_UI = 0x400;
constexpr int32_t SW_SHOW = 5;

// Instance results, as the Windows shell reports them: above 32 is success.
constexpr intptr_t SE_ERR_FNF = 2;
constexpr intptr_t SE_ERR_ACCESSDENIED = 5;
constexpr intptr_t SE_ERR_NOASSOC = 31;
constexpr intptr_t SE_OPENED = 42;

// Last-error codes in Windows numbering.
constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_NO_ASSOCIATION = 1155;

// The Win32 record with native pointers; the window is an SDL window id
// (0 for the desktop). Members the Windows record has beyond these were
// always 0 for this program and are left out.
struct SShellExecuteInfo {
    uint32_t size;     // sizeof(SShellExecuteInfo)
    uint32_t mask;
    uint32_t window;
    const char* verb;  // null or "open"
    const char* file;  // the address handed to the opener
    const char* parameters; // not passed on: the opener takes one argument
    const char* directory;  // not used: an address needs no folder
    int32_t show;
    intptr_t instanceResult;
};

// The program that opens addresses: KV_URL_OPENER's, else "xdg-open".
const char* OpenerProgram();

// Runs the opener and waits for it. False when it could not be started or
// ended with a failure; instanceResult and the last error say which.
bool ShellExecuteEx(SShellExecuteInfo* info);

// The calling thread's last error, as GetLastError / SetLastError keep it.
uint32_t GetLastError();
void SetLastError(uint32_t error);

} // namespace kv::shell
