/*
 * Opens a window with an OpenGL 3.3 core context, which Frame needs before it can draw; Close,
 * also run by the destructor, releases both.
 */
#include "platform/window/testing/plain_gl_loop.h"

#include <SDL.h>
#include <SDL_opengl.h>

namespace kv::window::test {

CPlainGlLoop::~CPlainGlLoop()
{
    Close();
}

bool CPlainGlLoop::Open(int32_t width, int32_t height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // SDL reads these attributes when it creates the window and context, so they come first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("plain", 0, 0, width, height, SDL_WINDOW_OPENGL);
    // Kept before the context is made, so that Close can still destroy the window if that fails.
    m_window = window;
    if (!window)
        return false;
    m_context = SDL_GL_CreateContext(window);
    if (!m_context)
        return false;
    // Interval 0 swaps without waiting for the display's refresh.
    SDL_GL_SetSwapInterval(0);
    return true;
}

void CPlainGlLoop::Frame()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window));
    glFlush();
}

void CPlainGlLoop::Close()
{
    if (m_context)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Cleared so that a second Close, such as the destructor's, releases nothing twice.
    m_context = nullptr;
    m_window = nullptr;
}

} // namespace kv::window::test
