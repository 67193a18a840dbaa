#pragma once
// The yardstick of the main loop's benchmark: a bare SDL2 + OpenGL window
// whose frames only clear and present.

#include <cstdint>

namespace kv::window::test {

class CPlainGlLoop {
public:
    CPlainGlLoop() = default;
    ~CPlainGlLoop();
    CPlainGlLoop(const CPlainGlLoop&) = delete;
    CPlainGlLoop& operator=(const CPlainGlLoop&) = delete;

    bool Open(int32_t width, int32_t height);
    // Drains the event queue, clears and presents.
    void Frame();
    void Close();

private:
    void* m_window = nullptr;
    void* m_context = nullptr;
};

} // namespace kv::window::test
