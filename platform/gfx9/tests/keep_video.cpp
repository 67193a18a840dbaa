// Mesa unloads its driver with the last GL window, leaving allocations the
// leak checker can no longer attribute. One hidden window and context kept
// for the whole test process keep the driver loaded, so that the checker
// reports only our leaks.
//
// With KV_TEST_GL_BACK_BUFFER=framebuffer the devices of the process draw
// into a framebuffer object, so the same pixel tests cover both back buffers.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/gfx9/gl/gl_device.h"

namespace {

class KeepVideo final : public ::testing::Environment {
public:
    void SetUp() override
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        m_window = SDL_CreateWindow("keep", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        m_context = m_window ? SDL_GL_CreateContext(m_window) : nullptr;
        const char* backBuffer = std::getenv("KV_TEST_GL_BACK_BUFFER");
        kv::gfx9::UseFramebufferBackBuffer(backBuffer && std::strcmp(backBuffer, "framebuffer") == 0);
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
};

const auto* const s_keepVideo = ::testing::AddGlobalTestEnvironment(new KeepVideo);

} // namespace
