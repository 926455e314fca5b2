#pragma once

#include "ImageCodec.h"
#include "QNBaseEntity.h"

#include <cstdint>
#include <future>
#include <string>

// Pixel layouts a texture can be created with (the `format` of CreateFromPixels).
enum PixelFormat : int
{
    kPixelFormatRGBA8888 = 1,
    kPixelFormatRGB565 = 2,
    kPixelFormatA8 = 3,
    kPixelFormatRGBA4444 = 4,
    kPixelFormatRGB5A1 = 5,
    kPixelFormatDepth16 = 6,
    // Grey and alpha, 2 bytes: the sprite-font pages, which hold coverage only.
    kPixelFormatLA88 = 7,
};

// Folders the image files are found in, by location: 1 the packaged assets, 2 the caches,
// 3 the "Downloads" folder of the documents.
struct _QNTextureFolders
{
    std::string assets;
    std::string caches;
    std::string downloads;
};

// One OpenGL texture decoded from an image file (or made from pixels).

class _QNTexture2D : public _QNBaseEntity
{
public:
    // Bits of the entity flags word.
    static constexpr std::uint64_t kPinned = 0x2;
    static constexpr std::uint64_t kFont = 0x4;
    static constexpr std::uint64_t kUnused = 0x8;
    static constexpr std::uint64_t kPremultiplied = 0x10;
    // With kPinned: the purge keeps the texture but lets its pixels go while nothing holds it.
    static constexpr std::uint64_t kPixelsOnDemand = 0x20;
    // Atlas pages of 2048x2048 compress to a few MB; far larger image files are refused.
    static constexpr std::uint64_t kMaxImageFileSize = 64u << 20;

    _QNTexture2D();
    ~_QNTexture2D() override;

    void CreateFromPixels(const void* pixels, int format, int pixelWidth, int pixelHeight, bool smooth,
                          float contentWidth, float contentHeight);
    void SetParameters(int minFilter, int magFilter, int wrapS, int wrapT);
    // (Re)loads from an image file found by name and location; false when no decodable file exists.
    // A packaged PNG is only measured here and decoded when its GL name is first asked for (it is
    // drawn): screens build more than their first frame shows. kPremultiplied is known from then on.
    bool LoadImage(const char* name, int location, bool smooth);

    const std::string& GetFileName() const { return _fileName; }
    // The GL texture, decoded and uploaded first if it waits; 0 when there is none.
    unsigned GetName() const;
    bool IsDecoded() const { return _pendingPath.empty(); }
    // A waiting picture that will surely be drawn soon starts decoding on a worker now; its first
    // GetName takes the pixels from there (waiting for the worker if it is still at it).
    void DecodeAhead();
    // Gives the uploaded pixels back and waits to be drawn again, as a packaged picture not yet
    // drawn does; the next GetName reads the same file again. False, and nothing changes, when the
    // pixels came from elsewhere (memory, a downloaded file) or are not uploaded.
    bool ReleasePixels();
    float GetContentWidth() const { return _contentWidth; }
    float GetContentHeight() const { return _contentHeight; }
    int GetPixelWidth() const { return _pixelWidth; }
    int GetPixelHeight() const { return _pixelHeight; }
    int GetFormat() const { return _format; }
    float GetMaxS() const { return _maxS; }
    float GetMaxT() const { return _maxT; }

    // Live components that show this texture; the purge never deletes a held texture.
    void Hold() { ++_holds; }
    void Unhold()
    {
        if (_holds > 0)
            --_holds;
    }
    int Holds() const { return _holds; }

    // The bytes of the pixels uploaded to live textures, now and at most so far (what a software GL
    // keeps in process memory); for benchmarks and diagnostics.
    static std::size_t LiveBytes();
    // This texture's share of LiveBytes (0 while it waits to be decoded).
    std::size_t UploadedBytes() const { return _uploadedBytes; }
    static std::size_t PeakBytes();

    static void SetFolders(const _QNTextureFolders& folders);
    static const _QNTextureFolders& GetFolders();
    // The file LoadImage would decode for a name and location, or empty when none exists.
    static std::string FindImageFile(const std::string& name, int location);

private:
    void DeleteName();
    // The measures of an RGBA picture of that size, as its upload sets them.
    void SetSize(int width, int height);
    bool Upload(const std::uint8_t* data, std::size_t size, bool smooth);
    bool Upload(const ImageCodec::GatheredBands& picture, bool smooth);
    void DecodePending();

    std::string _fileName;
    unsigned _name = 0;
    float _contentWidth = 0.0f;
    float _contentHeight = 0.0f;
    int _pixelWidth = 0;
    int _pixelHeight = 0;
    int _format = 0;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    int _holds = 0;
    std::string _pendingPath;  // the file, while it waits to be decoded
    std::string _sourcePath;  // the packaged file the uploaded pixels were decoded from
    bool _pendingSmooth = false;
    std::future<ImageCodec::GatheredBands> _ahead;  // DecodeAhead's worker, until GetName takes it
    std::size_t _uploadedBytes = 0;  // counted in LiveBytes
};
