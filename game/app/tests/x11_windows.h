#pragma once
// Helpers of the tests that watch the staged program's windows on an X
// server of their own. Include after gtest, whose names Xlib's macros
// (None, Status) would replace.

#include <X11/Xlib.h>

#include <string>

namespace kv::game::test {

// The program's windows come and go while a test looks at them: a request
// about one that has just gone fails, and this handler passes it over.
int IgnoreXError(Display* display, XErrorEvent* error);

// The shown window of that title (ASCII, in whichever text type it is
// stored), at any depth: a window manager puts each client into a frame of
// its own. 0 while there is none.
Window FindShownWindow(Display* display, Window parent, const char* title);

// Runs a shell command with its output dropped; true when it exits 0.
bool ShellSucceeds(const std::string& command);

} // namespace kv::game::test
