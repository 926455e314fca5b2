#pragma once

#include "ImageCodec.h"

#include <GLES2/gl2.h>

#include <future>

#include <string>

// The platform's own picture over the engine's frame: the "Splash" picture while the engine
// starts, and the black "Please wait..." cover while it restarts. Each shows opaque at once and
// fades out over a given time when asked; drawn last in a frame, it leaves the engine's GL state
// to the engine (whose renderer takes its state afresh every frame).
class SplashOverlay
{
public:
    enum Kind
    {
        kNone = 0,
        kSplash = 1,
        kPleaseWait = 2,
    };
    static constexpr double kFadeSeconds = 0.3;

    SplashOverlay() = default;
    SplashOverlay(const SplashOverlay&) = delete;
    SplashOverlay& operator=(const SplashOverlay&) = delete;
    ~SplashOverlay();

    // Shows the kind opaque (a picture that cannot be read shows nothing of its own: the splash a
    // plain black, the cover black without its text).
    void Show(Kind kind);
    // Fades the shown kind out from `now` over `seconds`; gone at the end.
    void FadeOut(double now, double seconds);
    // Draws over the current drawable of width x height pixels; ends the fade when it is over, and
    // lets its picture go then.
    void Draw(double now, int width, int height);
    // Makes the program and decodes the shown kind's picture now rather than at the first draw;
    // false when the program cannot be made.
    bool Prepare();
    // Starts decoding the kind's picture on a worker, before any GL context exists; the Prepare
    // that next needs that kind takes its pixels from there.
    void DecodeAhead(Kind kind);
    // Deletes its program and picture, in the current context (the one they were made in).
    void Release();

    Kind GetKind() const { return _kind; }
    bool IsFading() const { return _fadeSeconds > 0.0; }
    // Whether a picture is in memory (from its first draw until it has faded).
    bool HasPicture() const { return _picture != 0; }
    float Alpha(double now) const;

    // The picture files, in the packaged images folder.
    static std::string SplashFile();
    static std::string PleaseWaitFile();

private:
    GLuint LoadTexture(const std::string& path, int& width, int& height);
    GLuint TakeDecodedAhead(int& width, int& height);
    void Quad(float x0, float y0, float x1, float y1, bool textured, float alpha);
    // After the picture is deleted: makes the GL let go of its memory.
    void LetGoOfPicture();
    // Draws the black ground and the picture (if any) at the alpha; the program is made.
    void Paint(float alpha, int width, int height);
    void ReleasePictures();

    Kind _kind = kNone;
    double _fadeStart = 0.0;
    double _fadeSeconds = 0.0;
    GLuint _program = 0;
    GLint _position = -1, _uv = -1, _tint = -1, _textured = -1, _sampler = -1;
    GLuint _picture = 0;
    int _pictureWidth = 0, _pictureHeight = 0;
    Kind _pictureKind = kNone;
    std::future<ImageCodec::GatheredBands> _ahead;
    Kind _aheadKind = kNone;
};
