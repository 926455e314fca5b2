/*
 * Finds picture files by name in the configured folders, decodes them and holds each as one GL
 * texture, counting the bytes. LoadImage gives a packaged picture only its measures and a pending
 * path, and GetName decodes it on first use; other pictures are decoded at once. DecodeAhead can
 * move the decoding to another thread, but the upload stays in DecodePending on the GL thread.
 * Every upload goes through CreateFromPixels, which replaces the old GL name and clears the
 * pending and source paths, so callers set those afterwards. ReleasePixels turns a decoded picture
 * back into a pending one.
 */
#include "QNTexture2D.h"

#include "DeviceClass.h"
#include "ImageCodec.h"
#include "QNFileManager.h"
#include "QNLog.h"
#include "QNRenderer.h"

#include <GLES2/gl2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace {

_QNTextureFolders s_folders;
// The sum of _uploadedBytes over the textures. The counters have no lock, so textures are created
// and deleted on one thread.
std::size_t s_liveBytes = 0;
std::size_t s_peakBytes = 0;

// An unknown format counts 0 bytes, in step with CreateFromPixels, which uploads nothing for it.
std::size_t BytesPerPixel(int format)
{
    switch (format)
    {
    case kPixelFormatRGBA8888: return 4;
    case kPixelFormatRGB565:
    case kPixelFormatRGBA4444:
    case kPixelFormatRGB5A1:
    case kPixelFormatDepth16:
    case kPixelFormatLA88: return 2;
    case kPixelFormatA8: return 1;
    default: return 0;
    }
}

// stat follows links, so a link to a regular file counts; a folder does not.
bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Names from outside (server photos, catalogue items) must stay inside their folder.
bool SafeName(const std::string& name)
{
    // An embedded zero byte would end the path early in the C calls, so the file opened would
    // differ from the name checked.
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    // Each part between slashes is compared as a whole: "a/../b" is refused, while "a..b" passes.
    while (start <= name.size())
    {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == ".." || part == ".")
            return false;
        start = end + 1;
    }
    return true;
}

// Gives at least one part, even for empty text, so FindDownloaded can read pieces[0] unchecked.
// Empty parts are kept: "a~~b" gives "a", "" and "b".
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true)
    {
        std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Tries the exact name first, then names rebuilt from its parts, with the device's own scale and
// kind where the name gives none. "hat~2x~phone.png" splits into stem "hat", scale "2x" and device
// "phone", and after the exact name tries "hat~2x.png" and "hat~2x~phone.png".
std::string FindDownloaded(const std::string& name)
{
    const std::string& folder = s_folders.downloads;
    if (IsFile(folder + "/" + name))
        return folder + "/" + name;
    std::size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::vector<std::string> pieces = Split(base, '~');
    std::string stem = pieces[0];
    std::string scale = GetScaleSuffix(), device = GetDeviceSuffix(), aspect;
    for (std::size_t i = 1; i < pieces.size(); ++i)
    {
        const std::string& p = pieces[i];
        // A tag is known by its form, not its position: a trailing x means scale, a leading "ar"
        // means aspect. If two tags of a kind occur, the later one wins.
        if (!p.empty() && p.back() == 'x')
            scale = p;
        if (p == "tablet" || p == "phone")
            device = p;
        if (p.compare(0, 2, "ar") == 0)
            aspect = p;
    }
    std::vector<std::string> candidates;
    // With an aspect tag the name carrying the device comes first; without one the more general
    // name does. The first file that exists is taken.
    if (!aspect.empty())
    {
        candidates.push_back(stem + "~" + scale + "~" + aspect + "~" + device + "." + ext);
        candidates.push_back(stem + "~" + scale + "~" + aspect + "." + ext);
    }
    else
    {
        candidates.push_back(stem + "~" + scale + "." + ext);
        candidates.push_back(stem + "~" + scale + "~" + device + "." + ext);
    }
    for (const std::string& c : candidates)
        if (IsFile(folder + "/" + c))
            return folder + "/" + c;
    return {};
}

// The packaged assets' named-image lookup: a name without extension is tried with the device's
// resolution variants first, as the phone's asset catalogue would.
std::string FindPackaged(const std::string& name)
{
    const std::string folder = s_folders.assets + "/images";
    std::size_t dot = name.rfind('.');
    std::string withoutExt = dot == std::string::npos ? name : name.substr(0, dot);
    std::string stem = withoutExt.substr(0, withoutExt.find('~'));
    std::string scale = GetScaleSuffix(), device = GetDeviceSuffix();
    // The outer loop wins: all variants of the bare stem come before the name with its own tags,
    // and .png before .jpg. With suffixes 2x and phone, "bg.jpg" tries bg~2x~phone.png, bg~2x.png
    // and bg.png before any .jpg, so the extension asked for does not decide.
    for (const std::string& base : {stem, withoutExt})
        for (const char* ext : {".png", ".jpg"})
            for (const std::string& variant : {"~" + scale + "~" + device, "~" + scale, std::string()})
            {
                std::string path = folder + "/" + base + variant + ext;
                if (IsFile(path))
                    return path;
            }
    // The literal name comes last, which is how a file with another extension is found.
    if (IsFile(folder + "/" + name))
        return folder + "/" + name;
    return {};
}

// The measures of a PNG or JPEG file from its first bytes (what comes before the pixels); false when
// it is neither, is refused by the file layer, or keeps more than that before its pixels.
bool ReadImageHead(const std::string& path, int& width, int& height)
{
    struct stat info;
    const int fd = _QNFileManager::OpenForReading(path.c_str(), _QNFileManager::kFollowLinks, nullptr, &info);
    if (fd < 0)
        return false;
    std::uint8_t head[4096];
    ssize_t got = -1;
    // A read interrupted by a signal is repeated; other errors leave got negative and the function
    // returns false.
    do
        got = ::pread(fd, head, sizeof head, 0);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    // The size limit is the one the full read uses, so a file too big to be read later is not left
    // pending.
    return got > 0 && static_cast<std::uint64_t>(info.st_size) <= _QNTexture2D::kMaxImageFileSize &&
           (ImageCodec::ReadPngSize(head, static_cast<std::size_t>(got), width, height) ||
            ImageCodec::ReadJpegSize(head, static_cast<std::size_t>(got), width, height));
}

// The driver's largest texture side (no limit when it does not say).
int MaxTextureSize()
{
    // Starts at 0, so a query that writes nothing falls back to the codec's own largest side.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return maxSize > 0 ? maxSize : ImageCodec::kMaxSide;
}

// Uploads a picture band by band into the texture it creates, so no decoded copy of a whole atlas
// page is ever held: on a software GL, touching that much fresh memory costs more than decoding.
class TextureBands final : public ImageCodec::BandSink
{
public:
    TextureBands(_QNTexture2D& texture, bool smooth, int maxSize) : _texture(texture), _smooth(smooth), _maxSize(maxSize) {}

    bool Begin(int width, int height, int channels) override
    {
        // Checked before CreateFromPixels, so a picture that is too large makes no texture.
        if (width > _maxSize || height > _maxSize)
            return false;
        _width = width;
        // Grey and alpha keep their two channels: half the memory, sampled as the same RGBA. Font
        // pages are white coverage (premultiplied, grey equals alpha), so their alpha alone is all
        // of them: a quarter of RGBA, drawn by the coverage program.
        _alphaOnly = channels == 2 && _texture.HasFlag(_QNTexture2D::kFont);
        // GLES 2 wants the layout of each glTexSubImage2D to match the format the texture was
        // created with, so this choice and the format below must change together.
        _layout = _alphaOnly ? GL_ALPHA : channels == 2 ? GL_LUMINANCE_ALPHA : GL_RGBA;
        // Null pixels only reserve the storage. The new texture stays bound, and Band relies on
        // that: nothing may bind another texture to this unit until the last band is in.
        _texture.CreateFromPixels(nullptr,
                                  _alphaOnly       ? kPixelFormatA8
                                  : channels == 2 ? kPixelFormatLA88
                                                  : kPixelFormatRGBA8888,
                                  width, height, _smooth, static_cast<float>(width), static_cast<float>(height));
        return true;
    }
    void Band(const std::uint8_t* pixels, int firstRow, int rowCount) override
    {
        if (_alphaOnly)
        {
            const std::size_t count = static_cast<std::size_t>(_width) * static_cast<std::size_t>(rowCount);
            _alpha.resize(count);
            // Each pixel is a grey byte followed by an alpha byte, so the alpha sits at the odd
            // offsets: g0 a0 g1 a1 becomes a0 a1.
            for (std::size_t i = 0; i < count; ++i)
                _alpha[i] = pixels[2 * i + 1];
            pixels = _alpha.data();
        }
        // Rows are tightly packed, which works because CreateFromPixels set the unpack alignment
        // to 1. With GL's default of 4, a row of 5 alpha bytes would be read as 8.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, firstRow, _width, rowCount, _layout, GL_UNSIGNED_BYTE, pixels);
    }

private:
    _QNTexture2D& _texture;
    bool _smooth;
    int _maxSize;
    int _width = 0;
    GLenum _layout = GL_RGBA;
    bool _alphaOnly = false;
    std::vector<std::uint8_t> _alpha;  // one band's alpha
};

}  // namespace

void _QNTexture2D::SetFolders(const _QNTextureFolders& folders)
{
    s_folders = folders;
}

const _QNTextureFolders& _QNTexture2D::GetFolders()
{
    return s_folders;
}

std::size_t _QNTexture2D::LiveBytes()
{
    return s_liveBytes;
}

std::size_t _QNTexture2D::PeakBytes()
{
    return s_peakBytes;
}

// Location 3 searches the downloads with their variants and 2 takes the exact name in the caches;
// any other value means the packaged images. An empty result covers both a refused name and a file
// not found.
std::string _QNTexture2D::FindImageFile(const std::string& name, int location)
{
    if (!SafeName(name))
        return {};
    if (location == 3)
        return FindDownloaded(name);
    if (location == 2)
    {
        std::string path = s_folders.caches + "/" + name;
        return IsFile(path) ? path : std::string();
    }
    return FindPackaged(name);
}

_QNTexture2D::_QNTexture2D()
{
    _flags |= kUnused;
}

// Needs the GL context that owns the name. If a DecodeAhead is still running, destroying its
// std::async future waits for it to end.
_QNTexture2D::~_QNTexture2D()
{
    DeleteName();
}

// Although const, the first call may decode, upload and change the texture bound to the active
// unit. It returns 0 when the picture could not be decoded, and does not try again, because the
// pending path is gone by then.
unsigned _QNTexture2D::GetName() const
{
    // Textures are made and drawn on the GL thread; only the decoding waits, never the object.
    if (!_pendingPath.empty())
        const_cast<_QNTexture2D*>(this)->DecodePending();
    return _name;
}

void _QNTexture2D::DecodeAhead()
{
    // Does nothing when no picture is pending or a decode is already under way.
    if (_pendingPath.empty() || _ahead.valid())
        return;
    // The task gets its own copy of the path and touches neither this object nor GL, so the object
    // can change while it runs.
    _ahead = std::async(std::launch::async, [path = _pendingPath] {
        _QNFileBytes bytes;
        if (_QNFileManager::ReadWholeFile(path.c_str(), kMaxImageFileSize, _QNFileManager::kFollowLinks, bytes) !=
            _QNFileManager::kReadOk)
            return ImageCodec::GatheredBands{};
        return ImageCodec::GatherBands(reinterpret_cast<const std::uint8_t*>(bytes.Data()), bytes.Size());
    });
}

void _QNTexture2D::DecodePending()
{
    // Taken out first, because the upload goes through CreateFromPixels, which clears the pending
    // path.
    const std::string path = std::move(_pendingPath);
    // A moved-from string has no guaranteed content; clearing it makes sure GetName does not
    // decode again.
    _pendingPath.clear();
    std::optional<ImageCodec::GatheredBands> ahead;
    // get waits for a task still running and leaves the future empty, so a later DecodeAhead can
    // start afresh.
    if (_ahead.valid())
        ahead = _ahead.get();
    _QNFileBytes bytes;
    bool uploaded = false;
    // A picture that cannot be handed over in bands is read again here and takes the route through
    // the whole decode.
    if (ahead && ahead->result != ImageCodec::BandResult::kNotBanded)
        uploaded = Upload(*ahead, _pendingSmooth);
    else
        uploaded = _QNFileManager::ReadWholeFile(path.c_str(), kMaxImageFileSize, _QNFileManager::kFollowLinks,
                                                 bytes) == _QNFileManager::kReadOk &&
                   Upload(reinterpret_cast<const std::uint8_t*>(bytes.Data()), bytes.Size(), _pendingSmooth);
    // Set only after the upload, which clears it. This is the one place that sets it, so only
    // pictures that were pending can be released.
    if (uploaded)
        _sourcePath = path;
    else
        _QNLog::Instance().WriteFormat(_QNLog::Error, "The picture %s is damaged; it draws nothing", _fileName.c_str());
    _QNLog::Instance().Debug("picture %s decoded: %d x %d", _fileName.c_str(), _pixelWidth, _pixelHeight);
}

// Frees the GL texture but keeps the measures and the smoothing choice; the next GetName decodes
// the file again. Returns false for textures with no source file to read again. The GL name
// changes, so a caller must not keep the old one.
bool _QNTexture2D::ReleasePixels()
{
    if (_sourcePath.empty() || !_pendingPath.empty() || !_name)
        return false;
    DeleteName();
    _pendingPath = _sourcePath;
    return true;
}

void _QNTexture2D::DeleteName()
{
    if (_name)
    {
        GLuint name = _name;
        glDeleteTextures(1, &name);
        _QNRenderer::GLState().TextureDeleted(name);
        _name = 0;
    }
    // Outside the test on purpose: with _uploadedBytes set to 0 afterwards, a second call
    // subtracts nothing.
    s_liveBytes -= _uploadedBytes;
    _uploadedBytes = 0;
}

// Replaces whatever the texture held. The pixels may be null, which reserves storage to be filled
// later. The content measures can be smaller than the pixel measures when the picture fills only
// part of the texture.
void _QNTexture2D::CreateFromPixels(const void* pixels, int format, int pixelWidth, int pixelHeight, bool smooth,
                                    float contentWidth, float contentHeight)
{
    _pendingPath.clear();
    _sourcePath.clear();
    // Dropping a running decode waits for it to finish.
    _ahead = {};
    DeleteName();
    GLuint name = 0;
    glGenTextures(1, &name);
    _name = name;
    glBindTexture(GL_TEXTURE_2D, name);
    // The bind above bypassed the state cache, which would otherwise go on believing in the
    // earlier texture.
    _QNRenderer::GLState().TextureBound(name);
    // There are no mipmaps, and GL's default minifying filter expects them: left unset, the
    // texture would count as incomplete and sample as black.
    GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Plain GLES 2 also requires clamping for sides that are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    switch (format)
    {
    case kPixelFormatRGBA8888:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixelWidth, pixelHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        break;
    case kPixelFormatRGB565:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, pixelWidth, pixelHeight, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels);
        break;
    case kPixelFormatA8:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, pixelWidth, pixelHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE, pixels);
        break;
    case kPixelFormatRGBA4444:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixelWidth, pixelHeight, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4,
                     pixels);
        break;
    case kPixelFormatRGB5A1:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixelWidth, pixelHeight, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1,
                     pixels);
        break;
    case kPixelFormatLA88:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, pixelWidth, pixelHeight, 0, GL_LUMINANCE_ALPHA,
                     GL_UNSIGNED_BYTE, pixels);
        break;
    case kPixelFormatDepth16:
        // GLES 2.0 takes depth textures only through an extension; without it GL refuses the upload.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, pixelWidth, pixelHeight, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, pixels);
        break;
    default:
        break;
    }
    // Negative sides become 0 before the cast, which would otherwise turn them into huge counts. A
    // 256 x 256 A8 texture counts 65536 bytes, the same in RGBA 262144.
    _uploadedBytes = BytesPerPixel(format) * static_cast<std::size_t>(std::max(pixelWidth, 0)) *
                     static_cast<std::size_t>(std::max(pixelHeight, 0));
    s_liveBytes += _uploadedBytes;
    s_peakBytes = std::max(s_peakBytes, s_liveBytes);
    _contentWidth = contentWidth;
    _contentHeight = contentHeight;
    _pixelWidth = pixelWidth;
    _pixelHeight = pixelHeight;
    _format = format;
    // The share of the texture the content covers: 100 content points in 128 pixels give 0.78125.
    _maxS = pixelWidth > 0 ? contentWidth / static_cast<float>(pixelWidth) : 0.0f;
    _maxT = pixelHeight > 0 ? contentHeight / static_cast<float>(pixelHeight) : 0.0f;
}

// Records measures only; no texture is made and no bytes are counted. The format is provisional
// until CreateFromPixels sets the real one.
void _QNTexture2D::SetSize(int width, int height)
{
    _contentWidth = static_cast<float>(width);
    _contentHeight = static_cast<float>(height);
    _pixelWidth = width;
    _pixelHeight = height;
    _format = kPixelFormatRGBA8888;
    _maxS = 1.0f;
    _maxT = 1.0f;
}

void _QNTexture2D::SetParameters(int minFilter, int magFilter, int wrapS, int wrapT)
{
    // Called for its effect: a pending picture must be decoded now so there is a texture to set
    // parameters on, and before the source path is cleared, because decoding sets it.
    GetName();
    // Pixels read again would come back with the default parameters.
    _sourcePath.clear();
    glBindTexture(GL_TEXTURE_2D, _name);
    _QNRenderer::GLState().TextureBound(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
}

// The old picture is dropped before the new one is looked up, so a failed load leaves the texture
// without a GL name. True for a packaged picture may mean only that its head was readable; damage
// further in shows at the first GetName.
bool _QNTexture2D::LoadImage(const char* name, int location, bool smooth)
{
    _pendingPath.clear();
    _sourcePath.clear();
    _ahead = {};
    DeleteName();
    _fileName = name ? name : "";
    std::string path = FindImageFile(_fileName, location);
    if (path.empty())
        return false;
    // Our packaged pictures wait until drawn, and only their measures are read now: screens and fonts
    // load more pictures than they draw, and a waiting file would hold its bytes meanwhile. A
    // picture from outside is decoded now, so a damaged one is refused at once and its owner can
    // drop the file.
    const bool packaged = location != 2 && location != 3;
    int width = 0, height = 0;
    if (packaged && ReadImageHead(path, width, height))
    {
        // Refused now, while the caller can still react, instead of at the first draw.
        if (width > MaxTextureSize() || height > MaxTextureSize())
            return false;
        SetSize(width, height);
        _pendingPath = path;
        _pendingSmooth = smooth;
        return true;
    }
    // Through the file layer: an image is a regular file of bounded size, never a FIFO or a device.
    _QNFileBytes bytes;
    // Also reached by a packaged picture whose measures could not be read from its head. It is
    // decoded at once and has no source path, so ReleasePixels refuses it.
    if (_QNFileManager::ReadWholeFile(path.c_str(), kMaxImageFileSize, _QNFileManager::kFollowLinks, bytes) !=
        _QNFileManager::kReadOk)
        return false;
    return Upload(reinterpret_cast<const std::uint8_t*>(bytes.Data()), bytes.Size(), smooth);
}

bool _QNTexture2D::Upload(const ImageCodec::GatheredBands& picture, bool smooth)
{
    TextureBands bands(*this, smooth, MaxTextureSize());
    // The failure can come after Begin has already made the texture, so the partly filled one is
    // deleted.
    if (picture.HandTo(bands) != ImageCodec::BandResult::kDone)
    {
        DeleteName();
        return false;
    }
    SetFlag(kPremultiplied, picture.hasAlpha);
    return true;
}

// Tries the banded decode first and decodes the whole picture only when the codec reports that it
// cannot be banded. A picture that fails in bands is not tried a second time.
bool _QNTexture2D::Upload(const std::uint8_t* data, std::size_t size, bool smooth)
{
    TextureBands bands(*this, smooth, MaxTextureSize());
    bool hasAlpha = false;
    switch (ImageCodec::DecodeInBands(data, size, bands, hasAlpha))
    {
    case ImageCodec::BandResult::kDone:
        SetFlag(kPremultiplied, hasAlpha);
        return true;
    case ImageCodec::BandResult::kFailed:
        DeleteName();
        return false;
    case ImageCodec::BandResult::kNotBanded:
        break;
    }
    DecodedImage image;
    if (!ImageCodec::Decode(data, size, image))
        return false;
    // The band sink checks the side limit itself; on this route it has to be done here, before a
    // texture is made.
    if (image.width > MaxTextureSize() || image.height > MaxTextureSize())
        return false;
    // glTexImage2D copies the pixels during the call, so the decoded image may go away when the
    // function returns.
    CreateFromPixels(image.pixels.data(), kPixelFormatRGBA8888, image.width, image.height, smooth,
                     static_cast<float>(image.width), static_cast<float>(image.height));
    SetFlag(kPremultiplied, image.hasAlpha);
    return true;
}
