#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An OpenGL ES 2.0 context without a window: EGL on Mesa's surfaceless platform (falling back to the
// default display with a pbuffer) drawing into a framebuffer object of a fixed pixel size. The
// headless drawing view and the rendering tests draw through it.
class HeadlessSurface
{
public:
    HeadlessSurface() = default;
    ~HeadlessSurface();
    HeadlessSurface(const HeadlessSurface&) = delete;
    HeadlessSurface& operator=(const HeadlessSurface&) = delete;

    // False (with Error() saying why) when no context could be made.
    bool Create(int width, int height);
    void Destroy();
    bool MakeCurrent();
    // Binds the framebuffer object the frame is drawn into.
    void Bind();

    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::string& Error() const { return _error; }

    // The current frame as RGBA rows, top row first.
    std::vector<std::uint8_t> ReadPixels();
    bool WritePng(const std::string& path);

private:
    void* _display = nullptr;  // EGLDisplay
    void* _context = nullptr;  // EGLContext
    void* _surface = nullptr;  // EGLSurface (pbuffer fallback only)
    unsigned _framebuffer = 0;
    unsigned _colorBuffer = 0;
    int _width = 0;
    int _height = 0;
    std::string _error;
};
