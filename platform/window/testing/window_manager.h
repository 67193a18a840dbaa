#pragma once
// Tests on an X server of their own (platform/gfx9/tests/under_xvfb.sh),
// which starts the window manager beside the test program and names it in
// KV_TEST_WINDOW_MANAGER.

namespace kv::window::test {

// The window manager the test runs under, or null without one.
const char* TestWindowManager();

// A window manager announces itself on the root window early in its start,
// and may drop a window mapped before its start is through (SDL then waits
// for that window for ever): true once it maps a window of the caller's
// own, false when it has not after about 20 s. Opens the display of
// $DISPLAY for the wait.
bool WaitForWindowManager();

} // namespace kv::window::test
