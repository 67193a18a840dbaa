#pragma once
// Helpers of the tests that watch the staged program's windows on an X
// server of their own. Include after gtest, whose names Xlib's macros
// (None, Status) would replace.

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace kv::game::test {

// The program's windows come and go while a test looks at them: a request
// about one that has just gone fails, and this handler passes it over.
int IgnoreXError(Display* display, XErrorEvent* error);

// The shown window of that title (ASCII, in whichever text type it is
// stored), at any depth: a window manager puts each client into a frame of
// its own. 0 while there is none.
Window FindShownWindow(Display* display, Window parent, const char* title);

// The environment the staged program runs in on the test's X server: no
// sound card, and the sanitizer build's leak checker told, through a file
// this writes at the path given, of what libdbus keeps until the process
// ends (SDL's X11 video looks for a session bus through it), as every test
// program that waits for a window manager tells it.
std::vector<std::string> GameEnvironment(const std::string& suppressionsFile);

// Runs a shell command with its output dropped; true when it exits 0.
bool ShellSucceeds(const std::string& command);

} // namespace kv::game::test
