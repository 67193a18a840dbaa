#pragma once
// Operating-system services the engine needs beyond the standard library:
// the millisecond clock, message boxes, the fatal exit and the environment.

#include <atomic>
#include <cstdint>

namespace kv::os {

// Milliseconds from an arbitrary start (a monotonic clock).
int64_t Milliseconds();

// Test hook: while a manual clock is set, Milliseconds() returns its value,
// which only moves through AdvanceManualClock (never on read by itself).
void SetManualClock(int64_t start);
void AdvanceManualClock(int64_t step);
void ClearManualClock();
// True while a manual clock is set: the program runs on the fixed-step test
// clock.
bool ManualClockSet();

// True when a message box may be shown: a display is there and KV_HEADLESS
// is not set. The text goes to stderr either way.
bool CanShowMessageBox();

enum class BoxIcon { Error, Information };

// Writes "title: text" to stderr and, when possible, shows a modal box.
void ShowMessageBox(const char* title, const char* text, BoxIcon icon);

// Ends the process at once with exit status 255 (Windows' exit code -1).
[[noreturn]] void FatalExit();

// Sets a variable of the process's environment, as every later getenv of
// this process (its modules among it) reads it.
void SetEnvironment(const char* name, const char* value);

// Interlocked counter used by shared reference counts.
using AtomicCounter = std::atomic<int32_t>;

} // namespace kv::os
