#include "platform/window/testing/window_manager.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// SDL's X11 video looks for a session bus through libdbus, which keeps
// what it allocated for that until the process ends; the leak checker of
// the sanitizer build is told so in every program that waits here.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace kv::window::test {
namespace {

void Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool Announced(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type, &format,
                       &count, &remaining, &data);
    if (data)
        XFree(data);
    return count > 0;
}

bool MapsAProbe(Display* display)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XFlush(display);
    bool mapped = false;
    XEvent event;
    for (int wait = 0; wait < 100 && !mapped; ++wait) {
        mapped = XCheckTypedWindowEvent(display, window, MapNotify, &event);
        if (!mapped)
            Sleep(10);
    }
    XDestroyWindow(display, window);
    XSync(display, True);
    return mapped;
}

} // namespace

const char* TestWindowManager()
{
    return std::getenv("KV_TEST_WINDOW_MANAGER");
}

bool WaitForWindowManager()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool announced = false;
    for (int attempt = 0; attempt < 200 && !announced; ++attempt) {
        announced = Announced(display);
        if (!announced)
            Sleep(50);
    }
    bool ready = false;
    for (int probe = 0; announced && probe < 10 && !ready; ++probe)
        ready = MapsAProbe(display);
    XCloseDisplay(display);
    return ready;
}

} // namespace kv::window::test
