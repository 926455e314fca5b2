/*
 * Creates an OpenGL ES 2.0 context that needs no window, draws into an RGBA texture attached to a
 * framebuffer, and reads the result back as pixels or a PNG. Create must succeed first; it leaves
 * the context current on the calling thread with the framebuffer bound and the viewport set. The
 * handles it stores step by step tell Destroy how much there is to undo, so the same clean-up
 * serves a half-built surface and a finished one. MakeCurrent comes before drawing or reading
 * whenever another context has been current in between.
 */
#include "HeadlessSurface.h"

#include "ImageCodec.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

HeadlessSurface::~HeadlessSurface()
{
    Destroy();
}

bool HeadlessSurface::Create(int width, int height)
{
    // Releases any earlier surface, so calling Create again is how to change the size.
    Destroy();
    _error.clear();
    if (width <= 0 || height <= 0)
    {
        _error = "invalid surface size";
        return false;
    }
    EGLDisplay display = EGL_NO_DISPLAY;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    bool surfaceless = false;
    if (getPlatformDisplay)
    {
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        surfaceless = display != EGL_NO_DISPLAY;
    }
    // Without the surfaceless platform the default display is used, and the context then gets a
    // pbuffer to be current on.
    if (display == EGL_NO_DISPLAY)
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
    {
        _error = "no EGL display";
        return false;
    }
    // Stored only once initialised: the returns above have nothing to undo, while later failures
    // go through Destroy, which leaves _error as set.
    _display = display;
    eglBindAPI(EGL_OPENGL_ES_API);
    // A surface type of 0 asks for no surface support at all; leaving the attribute out would make
    // EGL demand window support.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, surfaceless ? 0 : EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
    {
        _error = "no EGL configuration for OpenGL ES 2.0";
        Destroy();
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        _error = "no OpenGL ES 2.0 context";
        Destroy();
        return false;
    }
    _context = context;
    if (!surfaceless)
    {
        // One pixel is enough, because drawing goes to the framebuffer's texture and never to the
        // pbuffer.
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
        if (surface == EGL_NO_SURFACE)
        {
            _error = "no pbuffer surface";
            Destroy();
            return false;
        }
        _surface = surface;
    }
    _width = width;
    _height = height;
    if (!MakeCurrent())
    {
        _error = "cannot make the context current";
        Destroy();
        return false;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Stored before the completeness check so that Destroy can delete both objects if it fails.
    _framebuffer = framebuffer;
    _colorBuffer = texture;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        _error = "incomplete framebuffer";
        Destroy();
        return false;
    }
    glViewport(0, 0, width, height);
    return true;
}

// Harmless on an empty or already destroyed surface: with a null display only the fields are
// reset.
void HeadlessSurface::Destroy()
{
    EGLDisplay display = static_cast<EGLDisplay>(_display);
    if (display != EGL_NO_DISPLAY && _context && (_framebuffer || _colorBuffer))
    {
        // GL names can be deleted only while their context is current. If that fails they go with
        // the context, which shares its objects with no other.
        if (MakeCurrent())
        {
            GLuint framebuffer = _framebuffer, texture = _colorBuffer;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            if (framebuffer)
                glDeleteFramebuffers(1, &framebuffer);
            if (texture)
                glDeleteTextures(1, &texture);
        }
    }
    _framebuffer = 0;
    _colorBuffer = 0;
    if (display != EGL_NO_DISPLAY)
    {
        // A context that is still current would only be marked for deletion, so it is released
        // first.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (_surface)
            eglDestroySurface(display, static_cast<EGLSurface>(_surface));
        if (_context)
            eglDestroyContext(display, static_cast<EGLContext>(_context));
        // The display is process-wide and stays initialised: terminating it unloads the driver,
        // and the next surface would pay for loading it again.
        eglReleaseThread();
    }
    _surface = nullptr;
    _context = nullptr;
    _display = nullptr;
    _width = _height = 0;
}

// Rebinds the framebuffer but leaves the viewport alone; during Create _framebuffer is still 0 and
// nothing is bound.
bool HeadlessSurface::MakeCurrent()
{
    if (!_display || !_context)
        return false;
    EGLSurface surface = _surface ? static_cast<EGLSurface>(_surface) : EGL_NO_SURFACE;
    if (!eglMakeCurrent(static_cast<EGLDisplay>(_display), surface, surface, static_cast<EGLContext>(_context)))
        return false;
    if (_framebuffer)
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    return true;
}

// Expects the context to be current already.
void HeadlessSurface::Bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glViewport(0, 0, _width, _height);
}

// Returns tightly packed RGBA rows, top row first, or an empty vector when there is no surface,
// since the size is then 0.
std::vector<std::uint8_t> HeadlessSurface::ReadPixels()
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(_width) * _height * 4);
    if (pixels.empty())
        return pixels;
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFinish();
    // Keeps rows free of padding whatever alignment was set before, matching the buffer size
    // computed above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows start at the bottom; images start at the top.
    std::size_t stride = static_cast<std::size_t>(_width) * 4;
    std::vector<std::uint8_t> row(stride);
    // Swaps rows from the outside in. At 4 x 3 the stride is 16 bytes: rows 0 and 2 change places
    // and the middle row stays.
    for (int y = 0; y < _height / 2; ++y)
    {
        std::uint8_t* a = pixels.data() + y * stride;
        std::uint8_t* b = pixels.data() + (_height - 1 - y) * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
    return pixels;
}

bool HeadlessSurface::WritePng(const std::string& path)
{
    std::vector<std::uint8_t> pixels = ReadPixels();
    if (pixels.empty())
        return false;
    return ImageCodec::WritePng(path, pixels.data(), _width, _height);
}
