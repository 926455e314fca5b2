// The floor of a window start on this machine: an SDL2 window of the default phone frame
// (1334 x 750) with a GLES 2 context asked for as the game asks for it, cleared and swapped once.
// Prints "first frame at MS" (CLOCK_MONOTONIC in milliseconds, as the game's debug lines give it)
// once the swap has returned, then closes; exit status 1 with a reason when it cannot.
#include "GLContextAttributes.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <cstdio>
#include <ctime>

namespace {

double MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

}  // namespace

int main(int, char**)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        std::fprintf(stderr, "no video: %s\n", SDL_GetError());
        return 1;
    }
    RequestGLContextAttributes();
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1334, 750,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context)
    {
        std::fprintf(stderr, "no window or GLES 2 context: %s\n", SDL_GetError());
        return 1;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    std::printf("first frame at %.3f\n", MonotonicMilliseconds());
    std::fflush(stdout);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
