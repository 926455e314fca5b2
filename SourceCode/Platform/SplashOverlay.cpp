/*
 * Shows a full-view picture over the current frame, opaque until a fade is asked for, then more
 * and more transparent until it removes itself. Show and FadeOut just record what is wanted and
 * touch no GL; Draw works out the alpha, has Prepare build the program and load the picture when
 * needed, then paints. The texture on hand belongs to _pictureKind, and its difference from _kind
 * is what triggers a load. DecodeAhead may read and decode a file on a worker beforehand, while
 * the upload stays with the thread that owns the GL context.
 */
#include "SplashOverlay.h"

#include "AudioManager.h"
#include "DeviceClass.h"
#include "FrameQuad.h"
#include "ImageCodec.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The tint scales all four channels, so the output is premultiplied and must be blended with
// GL_ONE, GL_ONE_MINUS_SRC_ALPHA. At tint 0.5 the untextured quad gives (0, 0, 0, 0.5), which
// halves the brightness of what lies below.
const char* const kFragment = R"(
precision mediump float;
varying vec2 v_uv;
uniform sampler2D u_picture;
uniform float u_tint;
uniform float u_textured;
void main() {
    vec4 colour = u_textured > 0.5 ? texture2D(u_picture, v_uv) : vec4(0.0, 0.0, 0.0, 1.0);
    gl_FragColor = colour * u_tint;
}
)";

// The variant of the picture for the device: its scale and class, else any that exists.
std::string ImageFile(const char* stem)
{
    const std::filesystem::path folder = std::filesystem::path(AudioManager::GetAssetDirectory()) / "images";
    // 3x is tested first and wins if both scale flags are set.
    const int scale = (DeviceClassFlags & kDeviceClassScale3x) ? 3 : (DeviceClassFlags & kDeviceClassScale2x) ? 2 : 1;
    const char* device = (DeviceClassFlags & kDeviceClassTablet) ? "tablet" : "phone";
    char name[96];
    // For the stem "splash" on a 2x phone this gives "splash~2x~phone.png".
    std::snprintf(name, sizeof name, "%s~%dx~%s.png", stem, scale, device);
    std::error_code error;
    if (std::filesystem::is_regular_file(folder / name, error))
        return (folder / name).string();
    // The fallback is returned without a check that it exists, so readers must cope with a path
    // that does not open.
    std::snprintf(name, sizeof name, "%s~2x~tablet.png", stem);
    return (folder / name).string();
}

// A clamped, linearly filtered texture of the picture (nullptr: its pixels come later), left bound.
GLuint NewTexture(int width, int height, GLenum layout, const void* pixels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps, and none are made here; without this line the
    // texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are tightly packed. With the default alignment of 4, a row of three two-byte pixels (6
    // bytes) would be read as 8 and the picture would shear. The setting also has to hold for the
    // bands uploaded later.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, layout, width, height, 0, layout, GL_UNSIGNED_BYTE, pixels);
    return texture;
}

// Uploads a picture band by band into the texture it makes: no decoded copy of the whole splash
// is ever held, and fresh memory is slow to touch on a software GL.
class PictureBands final : public ImageCodec::BandSink
{
public:
    bool Begin(int width, int height, int channels) override
    {
        // Two channels are uploaded as luminance and alpha, half the memory of RGBA; other counts
        // are taken as four bytes a pixel.
        _layout = channels == 2 ? GL_LUMINANCE_ALPHA : GL_RGBA;
        texture = NewTexture(width, height, _layout, nullptr);
        this->width = width;
        this->height = height;
        return true;
    }
    void Band(const std::uint8_t* pixels, int firstRow, int rowCount) override
    {
        // Writes to whichever texture is bound, so nothing may bind another one between Begin and
        // the last band.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, firstRow, width, rowCount, _layout, GL_UNSIGNED_BYTE, pixels);
    }

    // Not deleted by this class: whoever runs the decode takes the name over, or deletes it on
    // failure.
    GLuint texture = 0;
    int width = 0, height = 0;

private:
    GLenum _layout = GL_RGBA;
};

}  // namespace

// A decode still running on the worker is waited for here, because the future comes from
// std::async.
SplashOverlay::~SplashOverlay()
{
    // The context may be gone at exit: names of a dead context are not deleted.
}

std::string SplashOverlay::SplashFile()
{
    return ImageFile("splash");
}

std::string SplashOverlay::PleaseWaitFile()
{
    return ImageFile("please_wait");
}

void SplashOverlay::Show(Kind kind)
{
    // The loaded texture is left alone; the next Prepare sees the changed kind and swaps it.
    // Clearing the fade length cancels a fade under way.
    _kind = kind;
    _fadeSeconds = 0.0;
}

void SplashOverlay::FadeOut(double now, double seconds)
{
    if (_kind == kNone)
        return;
    if (seconds <= 0.0)
    {
        _kind = kNone;
        return;
    }
    _fadeStart = now;
    _fadeSeconds = seconds;
}

float SplashOverlay::Alpha(double now) const
{
    if (_kind == kNone)
        return 0.0f;
    if (_fadeSeconds <= 0.0)
        return 1.0f;
    // A fade of 0.3 s begun at 10.0 gives about 0.67 at 10.1. The clamp covers a time before the
    // start as well as one past the end.
    return static_cast<float>(std::clamp(1.0 - (now - _fadeStart) / _fadeSeconds, 0.0, 1.0));
}

bool SplashOverlay::Prepare()
{
    if (_program == 0)
    {
        _program = FrameQuad::BuildProgram(kFragment);
        if (_program == 0)
            return false;
        _position = glGetAttribLocation(_program, "a_position");
        _uv = glGetAttribLocation(_program, "a_uv");
        _tint = glGetUniformLocation(_program, "u_tint");
        _textured = glGetUniformLocation(_program, "u_textured");
        _sampler = glGetUniformLocation(_program, "u_picture");
    }
    // _pictureKind is set before loading for two reasons: a picture that fails to load is not
    // tried again every frame, and TakeDecodedAhead reads it to choose the file.
    if (_pictureKind != _kind)
    {
        ReleasePictures();
        _pictureKind = _kind;
        if (_ahead.valid() && _aheadKind == _kind)
            _picture = TakeDecodedAhead(_pictureWidth, _pictureHeight);
        else
            _picture = LoadTexture(_kind == kSplash ? SplashFile() : PleaseWaitFile(), _pictureWidth, _pictureHeight);
    }
    return true;
}

void SplashOverlay::DecodeAhead(Kind kind)
{
    // A second request for a kind already being decoded, or decoded and not yet taken, keeps the
    // first result.
    if (kind == kNone || (_ahead.valid() && _aheadKind == kind))
        return;
    _aheadKind = kind;
    // The path is worked out on the calling thread and the worker touches no member. Assigning
    // over an earlier future waits for that decode to end.
    _ahead = std::async(std::launch::async, [path = kind == kSplash ? SplashFile() : PleaseWaitFile()] {
        std::ifstream file(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return ImageCodec::GatherBands(bytes.data(), bytes.size());
    });
}

GLuint SplashOverlay::TakeDecodedAhead(int& width, int& height)
{
    // Blocks until the worker is done and leaves the future invalid, so a later load of the same
    // kind goes to the file unless DecodeAhead is called again.
    const ImageCodec::GatheredBands picture = _ahead.get();
    _aheadKind = kNone;
    // A kind of file only the whole-picture decoder reads: read again, as without a worker.
    if (picture.result == ImageCodec::BandResult::kNotBanded)
        return LoadTexture(_pictureKind == kSplash ? SplashFile() : PleaseWaitFile(), width, height);
    // The gathered bands are replayed into the sink here, since texture calls need the context's
    // thread.
    PictureBands bands;
    if (picture.HandTo(bands) != ImageCodec::BandResult::kDone)
    {
        // Begin may have made the texture before the failure; a half-filled one must not be shown
        // or leaked.
        if (bands.texture != 0)
            glDeleteTextures(1, &bands.texture);
        return 0;
    }
    width = bands.width;
    height = bands.height;
    return bands.texture;
}

GLuint SplashOverlay::LoadTexture(const std::string& path, int& width, int& height)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    PictureBands bands;
    bool hasAlpha = false;
    switch (ImageCodec::DecodeInBands(bytes.data(), bytes.size(), bands, hasAlpha))
    {
    case ImageCodec::BandResult::kDone:
        width = bands.width;
        height = bands.height;
        return bands.texture;
    case ImageCodec::BandResult::kFailed:
        if (bands.texture != 0)
            glDeleteTextures(1, &bands.texture);
        return 0;
    case ImageCodec::BandResult::kNotBanded:
        // Falls through to the whole-picture decoder. A file that failed in bands does not get
        // this second attempt.
        break;
    }
    DecodedImage image;
    if (!ImageCodec::Decode(bytes.data(), bytes.size(), image) || image.width <= 0 || image.height <= 0)
        return 0;
    width = image.width;
    height = image.height;
    return NewTexture(image.width, image.height, GL_RGBA, image.pixels.data());
}

// _kind is kept, so an overlay that is still shown rebuilds its program and picture at the next
// Draw, in whatever context is then current.
void SplashOverlay::Release()
{
    ReleasePictures();
    _pictureKind = kNone;
    if (_program != 0)
        glDeleteProgram(_program);
    _program = 0;
}

void SplashOverlay::ReleasePictures()
{
    if (_picture != 0)
        glDeleteTextures(1, &_picture);
    _picture = 0;
    _pictureWidth = _pictureHeight = 0;
}

void SplashOverlay::Quad(float x0, float y0, float x1, float y1, bool textured, float alpha)
{
    // Clip space, y up; the picture's top row is its first.
    const GLfloat positions[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    // The lower corners get v = 1, because the first uploaded row, the picture's top, lies at v =
    // 0.
    const GLfloat uvs[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    glUniform1f(_tint, alpha);
    glUniform1f(_textured, textured ? 1.0f : 0.0f);
    // The pointers refer to arrays on the stack, which works only with no array buffer bound; the
    // draw call reads them before this method returns.
    glVertexAttribPointer(static_cast<GLuint>(_position), 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(static_cast<GLuint>(_uv), 2, GL_FLOAT, GL_FALSE, 0, uvs);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void SplashOverlay::Draw(double now, int width, int height)
{
    if (_kind == kNone || width <= 0 || height <= 0)
        return;
    const float alpha = Alpha(now);
    // Tested before Prepare, so a fade that has run out never loads a picture just to drop it.
    if (_fadeSeconds > 0.0 && now - _fadeStart >= _fadeSeconds)
    {
        // Gone for good until shown again: its picture need not stay in memory.
        _kind = kNone;
        _fadeSeconds = 0.0;
        ReleasePictures();
        _pictureKind = kNone;
        LetGoOfPicture();
        return;
    }
    if (!Prepare())
        return;
    Paint(alpha, width, height);
}

void SplashOverlay::LetGoOfPicture()
{
    // A software GL keeps the last texture it sampled, deleted or not, until it samples another: one
    // invisible quad over a blank texture lets the picture's memory go now.
    if (_program == 0)
        return;
    static const std::uint8_t kClear[4] = {0, 0, 0, 0};
    glUseProgram(_program);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    GLuint blank = NewTexture(1, 1, GL_RGBA, kClear);
    glUniform1i(_sampler, 0);
    glEnableVertexAttribArray(static_cast<GLuint>(_position));
    glEnableVertexAttribArray(static_cast<GLuint>(_uv));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Must be textured, as the shader samples only then; zero alpha leaves the frame's pixels
    // unchanged.
    Quad(-1, -1, 1, 1, true, 0.0f);
    glDisableVertexAttribArray(static_cast<GLuint>(_position));
    glDisableVertexAttribArray(static_cast<GLuint>(_uv));
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &blank);
    glUseProgram(0);
}

void SplashOverlay::Paint(float alpha, int width, int height)
{
    glUseProgram(_program);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _picture);
    glUniform1i(_sampler, 0);
    glEnableVertexAttribArray(static_cast<GLuint>(_position));
    glEnableVertexAttribArray(static_cast<GLuint>(_uv));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Black under everything; the splash then fills the view, cropped to keep its shape; the
    // cover's text sits in the middle at its own size.
    Quad(-1, -1, 1, 1, false, alpha);
    if (_picture != 0)
    {
        if (_kind == kSplash)
        {
            // The larger ratio covers the view. A 200x100 picture in a 100x100 view has ratios 0.5
            // and 1, so scale is 1, w is 2 and h is 1: the outer quarter on either side is
            // clipped.
            const float scale = std::max(static_cast<float>(width) / static_cast<float>(_pictureWidth),
                                         static_cast<float>(height) / static_cast<float>(_pictureHeight));
            const float w = _pictureWidth * scale / static_cast<float>(width);
            const float h = _pictureHeight * scale / static_cast<float>(height);
            Quad(-w, -h, w, h, true, alpha);
        }
        else
        {
            // Clip space is 2 wide, so a 400 pixel picture in a 1000 pixel view spans -0.4 to 0.4,
            // which is 400 pixels again.
            const float w = static_cast<float>(_pictureWidth) / static_cast<float>(width);
            const float h = static_cast<float>(_pictureHeight) / static_cast<float>(height);
            Quad(-w, -h, w, h, true, alpha);
        }
    }
    glDisableVertexAttribArray(static_cast<GLuint>(_position));
    glDisableVertexAttribArray(static_cast<GLuint>(_uv));
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}
