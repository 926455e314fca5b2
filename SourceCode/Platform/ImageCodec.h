#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decoded image: RGBA, 4 bytes per pixel, top row first, colour premultiplied by alpha.
struct DecodedImage
{
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<std::uint8_t> pixels;
};

namespace ImageCodec {

// Largest side accepted from any file; bigger images are refused rather than allocated.
constexpr int kMaxSide = 8192;

// PNG or JPEG (told apart by their signatures). False for anything else, a damaged file or a
// side over kMaxSide; never throws, never aborts.
bool Decode(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeFile(const std::string& path, DecodedImage& out);

// The size in a PNG's header (checked as Decode checks it, sides up to kMaxSide), read without
// decoding the pixels; false for anything else.
bool ReadPngSize(const std::uint8_t* data, std::size_t size, int& width, int& height);
// The same for a JPEG: the size in its frame header, found among the segments before it; false
// when the bytes end before the frame header or are no JPEG.
bool ReadJpegSize(const std::uint8_t* data, std::size_t size, int& width, int& height);

// Takes a decoded picture band by band (premultiplied, top row first), so a caller can hand it on
// without holding the whole picture at once. A picture stored as grey and alpha comes as two
// channels per pixel (grey, alpha), every other as four (RGBA).
class BandSink
{
public:
    virtual ~BandSink() = default;
    // The size and channels, before any band; false stops the decoding (the result is then kFailed).
    virtual bool Begin(int width, int height, int channels) = 0;
    virtual void Band(const std::uint8_t* pixels, int firstRow, int rowCount) = 0;
};

enum class BandResult
{
    kDone,
    kFailed,     // damaged, too large, or refused by the sink; bands already given are void
    kNotBanded,  // a kind that only Decode reads; the sink was not called
};

// The pixels Decode gives, in bands: JPEGs, and 8-bit RGB, RGBA and grey-and-alpha PNGs without
// interlacing, transparency chunk or colour-space conversion (grey and alpha as two channels).
// Every other file answers kNotBanded.
BandResult DecodeInBands(const std::uint8_t* data, std::size_t size, BandSink& sink, bool& hasAlpha);

// A picture decoded away from the GL thread: the bands DecodeInBands gives, gathered in one
// buffer, handed to a sink later in one band. The result is DecodeInBands's, or kFailed for an
// empty picture (a file that could not be read).
struct GatheredBands
{
    BandResult result = BandResult::kFailed;
    bool hasAlpha = false;
    int width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> pixels;

    // What DecodeInBands would have answered with the sink.
    BandResult HandTo(BandSink& sink) const;
};
GatheredBands GatherBands(const std::uint8_t* data, std::size_t size);

// Encodes 8-bit RGB rows, top row first, as a baseline JPEG of the given quality (1 to 100).
// False, with `out` empty, for a size that is not positive or over kMaxSide.
bool EncodeJpeg(const std::uint8_t* rgb, int width, int height, int quality, std::vector<std::uint8_t>& out);

// How the rows of a written PNG are filtered before compression. kAdaptive picks per row and packs
// pictures with gradients (screenshots) small. kNone suits flat art such as the game's atlas and
// glyph pages: the file comes out as small or smaller and decodes about twice as fast, which is
// time the first frame waits for.
enum class RowFilter
{
    kAdaptive,
    kNone,
};

// Writes straight (not premultiplied) RGBA rows, top row first, as an 8-bit RGBA PNG.
bool WritePng(const std::string& path, const std::uint8_t* rgba, int width, int height,
              RowFilter filter = RowFilter::kAdaptive);
// The same rows of a grey picture as an 8-bit grey-and-alpha PNG: red gives the grey.
bool WriteGreyAlphaPng(const std::string& path, const std::uint8_t* rgba, int width, int height,
                       RowFilter filter = RowFilter::kAdaptive);
// Reads any PNG as straight RGBA 8-bit rows (for image comparison; no premultiplication).
bool ReadPngStraight(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba);

}  // namespace ImageCodec
