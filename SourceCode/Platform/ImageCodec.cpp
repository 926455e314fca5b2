#include "ImageCodec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace ImageCodec {
namespace {

// Pixels of `channels` bytes, alpha last. Leaves hasAlpha set when it was; clears nothing.
void Premultiply(std::uint8_t* pixels, std::size_t size, int channels, bool& hasAlpha)
{
    const std::size_t step = static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i + step <= size; i += step)
    {
        unsigned a = pixels[i + step - 1];
        if (a == 255)
            continue;
        hasAlpha = true;
        for (std::size_t c = 0; c + 1 < step; ++c)
            pixels[i + c] = static_cast<std::uint8_t>((pixels[i + c] * a + 127) / 255);
    }
}

void Premultiply(std::vector<std::uint8_t>& rgba, bool& hasAlpha)
{
    hasAlpha = false;
    Premultiply(rgba.data(), rgba.size(), 4, hasAlpha);
}

struct PngSource
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

void PngRead(png_structp png, png_bytep out, std::size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->at)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

void PngFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngQuiet(png_structp, png_const_charp)
{
}

// A band is about a megabyte: large enough for few uploads, small enough to stay in the cache.
constexpr int kMaxBandRows = 256;

int BandRows(std::size_t rowBytes)
{
    return static_cast<int>(std::min<std::size_t>(kMaxBandRows, std::max<std::size_t>(1, (1u << 20) / rowBytes)));
}

bool IsPng(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return data && size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool IsJpeg(const std::uint8_t* data, std::size_t size)
{
    return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Kept free of C++ objects with destructors, as it jumps back into itself on a libpng error.
BandResult DecodePngBands(png_structp png, png_infop info, PngSource& source, BandSink& sink, bool& hasAlpha)
{
    std::uint8_t* volatile band = nullptr;
    volatile BandResult result = BandResult::kFailed;
    if (setjmp(png_jmpbuf(png)) == 0)
    {
        png_set_read_fn(png, &source, PngRead);
        png_read_info(png, info);
        png_uint_32 width = 0, height = 0;
        int depth = 0, colour = 0, interlace = 0;
        png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
        // An sRGB chunk also marks gamma and chromaticities valid; only other colour spaces convert.
        const bool srgb = png_get_valid(png, info, PNG_INFO_sRGB) != 0;
        const bool plain = depth == 8 &&
                           (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_RGB_ALPHA ||
                            colour == PNG_COLOR_TYPE_GRAY_ALPHA) &&
                           interlace == PNG_INTERLACE_NONE && !png_get_valid(png, info, PNG_INFO_tRNS | PNG_INFO_iCCP) &&
                           (srgb || !png_get_valid(png, info, PNG_INFO_gAMA | PNG_INFO_cHRM));
        if (!plain)
        {
            result = BandResult::kNotBanded;
        }
        else if (width > 0 && height > 0 && width <= static_cast<png_uint_32>(kMaxSide) &&
                 height <= static_cast<png_uint_32>(kMaxSide))
        {
            if (colour == PNG_COLOR_TYPE_RGB)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            png_read_update_info(png, info);
            const int channels = colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 4;
            const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
            const int rows = BandRows(rowBytes);
            band = static_cast<std::uint8_t*>(std::malloc(rowBytes * static_cast<std::size_t>(rows)));
            if (band && sink.Begin(static_cast<int>(width), static_cast<int>(height), channels))
            {
                png_bytep pointers[kMaxBandRows];
                bool alpha = false;
                for (int first = 0; first < static_cast<int>(height); first += rows)
                {
                    const int count = std::min(rows, static_cast<int>(height) - first);
                    for (int r = 0; r < count; ++r)
                        pointers[r] = band + static_cast<std::size_t>(r) * rowBytes;
                    png_read_rows(png, pointers, nullptr, static_cast<png_uint_32>(count));
                    Premultiply(band, rowBytes * static_cast<std::size_t>(count), channels, alpha);
                    sink.Band(band, first, count);
                }
                // Nothing after the pixels is read: a file damaged only past them still shows.
                hasAlpha = alpha;
                result = BandResult::kDone;
            }
        }
    }
    std::free(band);
    return result;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return false;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide)
    {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels = std::move(pixels);
    Premultiply(out.pixels, out.hasAlpha);
    return true;
}

struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegSilence(j_common_ptr, int)
{
}

// Kept apart so no C++ object with a destructor lives across the setjmp.
bool DecodeJpegInto(const std::uint8_t* data, std::size_t size, int& width, int& height,
                    std::uint8_t*& rgb)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegSilence;
    rgb = nullptr;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        delete[] rgb;
        rgb = nullptr;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_width == 0 || info.output_height == 0 || info.output_width > kMaxSide ||
        info.output_height > kMaxSide || info.output_components != 3)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    rgb = new std::uint8_t[static_cast<std::size_t>(width) * height * 3];
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = rgb + static_cast<std::size_t>(info.output_scanline) * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out)
{
    int width = 0, height = 0;
    std::uint8_t* rgb = nullptr;
    if (!DecodeJpegInto(data, size, width, height, rgb))
        return false;
    std::size_t count = static_cast<std::size_t>(width) * height;
    out.pixels.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i)
    {
        out.pixels[i * 4 + 0] = rgb[i * 3 + 0];
        out.pixels[i * 4 + 1] = rgb[i * 3 + 1];
        out.pixels[i * 4 + 2] = rgb[i * 3 + 2];
        out.pixels[i * 4 + 3] = 255;
    }
    delete[] rgb;
    out.width = width;
    out.height = height;
    out.hasAlpha = false;
    return true;
}

// The JPEG counterpart of DecodePngBands, under the same rule: no destructors across the jump.
BandResult DecodeJpegBands(const std::uint8_t* data, std::size_t size, BandSink& sink)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegSilence;
    std::uint8_t* volatile buffer = nullptr;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        std::free(buffer);
        return BandResult::kFailed;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    BandResult result = BandResult::kFailed;
    const JDIMENSION width = info.output_width, height = info.output_height;
    if (width > 0 && height > 0 && width <= static_cast<JDIMENSION>(kMaxSide) &&
        height <= static_cast<JDIMENSION>(kMaxSide) && info.output_components == 3)
    {
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        const int rows = BandRows(rowBytes);
        // The RGBA band, then room for the RGB rows the library writes.
        buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(width) * 7 * static_cast<std::size_t>(rows)));
        if (buffer && sink.Begin(static_cast<int>(width), static_cast<int>(height), 4))
        {
            std::uint8_t* rgba = buffer;
            std::uint8_t* rgb = buffer + rowBytes * static_cast<std::size_t>(rows);
            while (info.output_scanline < height)
            {
                const int first = static_cast<int>(info.output_scanline);
                const int count = std::min(rows, static_cast<int>(height) - first);
                for (int r = 0; r < count;)
                {
                    JSAMPROW row = rgb + static_cast<std::size_t>(r) * width * 3;
                    r += static_cast<int>(jpeg_read_scanlines(&info, &row, 1));
                }
                const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(count);
                for (std::size_t i = 0; i < pixels; ++i)
                {
                    rgba[i * 4 + 0] = rgb[i * 3 + 0];
                    rgba[i * 4 + 1] = rgb[i * 3 + 1];
                    rgba[i * 4 + 2] = rgb[i * 3 + 2];
                    rgba[i * 4 + 3] = 255;
                }
                sink.Band(rgba, first, count);
            }
            jpeg_finish_decompress(&info);
            result = BandResult::kDone;
        }
    }
    jpeg_destroy_decompress(&info);
    std::free(buffer);
    return result;
}

// Kept apart so no C++ object with a destructor lives across the setjmp; the buffer is malloc'd
// by libjpeg and freed by the caller.
bool EncodeJpegInto(const std::uint8_t* rgb, int width, int height, int quality, unsigned char*& bytes,
                    unsigned long& length)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegSilence;
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &bytes, &length);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<std::uint8_t*>(rgb) + static_cast<std::size_t>(info.next_scanline) * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

bool EncodeJpeg(const std::uint8_t* rgb, int width, int height, int quality, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (!rgb || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    const bool ok = EncodeJpegInto(rgb, width, height, quality < 1 ? 1 : (quality > 100 ? 100 : quality), bytes,
                                   length);
    if (ok && bytes)
        out.assign(bytes, bytes + length);
    std::free(bytes);
    return ok && !out.empty();
}

bool Decode(const std::uint8_t* data, std::size_t size, DecodedImage& out)
{
    out = DecodedImage();
    if (!data || size < 8)
        return false;
    if (IsPng(data, size))
        return DecodePng(data, size, out);
    if (IsJpeg(data, size))
        return DecodeJpeg(data, size, out);
    return false;
}

bool ReadPngSize(const std::uint8_t* data, std::size_t size, int& width, int& height)
{
    if (!IsPng(data, size))
        return false;
    // Reads the chunks before the pixels only.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return false;
    png_image_free(&image);
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide)
        return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

bool ReadJpegSize(const std::uint8_t* data, std::size_t size, int& width, int& height)
{
    if (!IsJpeg(data, size))
        return false;
    std::size_t at = 2;
    while (at + 4 <= size)
    {
        if (data[at] != 0xFF)
            return false;
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
        {
            at += marker == 0xFF ? 1 : 2;  // a fill byte, or a marker without a length
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return false;  // the end or the pixels before any frame header
        const std::size_t length = static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
        if (length < 2)
            return false;
        // Every start of frame: baseline, progressive, lossless, arithmetic (not DHT, JPG, DAC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        {
            if (length < 7 || at + 9 > size)
                return false;
            const int h = data[at + 5] << 8 | data[at + 6];
            const int w = data[at + 7] << 8 | data[at + 8];
            if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
                return false;
            width = w;
            height = h;
            return true;
        }
        at += 2 + length;
    }
    return false;
}

BandResult DecodeInBands(const std::uint8_t* data, std::size_t size, BandSink& sink, bool& hasAlpha)
{
    hasAlpha = false;
    if (!data || size < 8)
        return BandResult::kNotBanded;
    if (IsJpeg(data, size))
        return DecodeJpegBands(data, size, sink);
    if (!IsPng(data, size))
        return BandResult::kNotBanded;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
    if (!png)
        return BandResult::kFailed;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return BandResult::kFailed;
    }
    PngSource source{data, size, 0};
    BandResult result = DecodePngBands(png, info, source, sink, hasAlpha);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

namespace {

class BandGatherer final : public BandSink
{
public:
    explicit BandGatherer(GatheredBands& out) : _out(out) {}
    bool Begin(int width, int height, int channels) override
    {
        _out.width = width;
        _out.height = height;
        _out.channels = channels;
        _out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                           static_cast<std::size_t>(channels));
        return true;
    }
    void Band(const std::uint8_t* pixels, int firstRow, int rowCount) override
    {
        const std::size_t row = static_cast<std::size_t>(_out.width) * static_cast<std::size_t>(_out.channels);
        std::memcpy(_out.pixels.data() + row * static_cast<std::size_t>(firstRow), pixels,
                    row * static_cast<std::size_t>(rowCount));
    }

private:
    GatheredBands& _out;
};

}  // namespace

GatheredBands GatherBands(const std::uint8_t* data, std::size_t size)
{
    GatheredBands out;
    BandGatherer gatherer(out);
    out.result = DecodeInBands(data, size, gatherer, out.hasAlpha);
    if (out.result != BandResult::kDone)
    {
        out.pixels.clear();
        out.pixels.shrink_to_fit();
    }
    return out;
}

BandResult GatheredBands::HandTo(BandSink& sink) const
{
    if (result != BandResult::kDone)
        return result;
    if (width <= 0 || height <= 0 || !sink.Begin(width, height, channels))
        return BandResult::kFailed;
    sink.Band(pixels.data(), 0, height);
    return BandResult::kDone;
}

bool DecodeFile(const std::string& path, DecodedImage& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        out = DecodedImage();
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return Decode(bytes.data(), bytes.size(), out);
}

namespace {

void ThrowWriteError(png_structp png, png_const_charp)
{
    longjmp(png_jmpbuf(png), 1);
}

// Kept apart so nothing the jump could clobber is read after it.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, const std::uint8_t* pixels, int width, int height,
               int channels)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    for (int row = 0; row < height; ++row)
        png_write_row(png, pixels + static_cast<std::size_t>(row) * stride);
    png_write_end(png, info);
    return true;
}

// Unfiltered rows need the full writer: the simple one always filters adaptively.
bool WriteUnfiltered(const std::string& path, const std::uint8_t* pixels, int width, int height, int channels)
{
    if (width <= 0 || height <= 0)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ThrowWriteError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && WriteRows(png, info, file, pixels, width, height, channels);
    png_destroy_write_struct(&png, &info);
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

bool WriteLayout(const std::string& path, const std::uint8_t* pixels, int width, int height, png_uint_32 format,
                 RowFilter filter)
{
    if (filter == RowFilter::kNone)
        return WriteUnfiltered(path, pixels, width, height, format == PNG_FORMAT_GA ? 2 : 4);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    bool ok = png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

}  // namespace

bool WritePng(const std::string& path, const std::uint8_t* rgba, int width, int height, RowFilter filter)
{
    return WriteLayout(path, rgba, width, height, PNG_FORMAT_RGBA, filter);
}

bool WriteGreyAlphaPng(const std::string& path, const std::uint8_t* rgba, int width, int height, RowFilter filter)
{
    const std::size_t count = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    std::vector<std::uint8_t> greyAlpha(count * 2);
    for (std::size_t i = 0; i < count; ++i)
    {
        greyAlpha[i * 2] = rgba[i * 4];
        greyAlpha[i * 2 + 1] = rgba[i * 4 + 3];
    }
    return WriteLayout(path, greyAlpha.data(), width, height, PNG_FORMAT_GA, filter);
}

bool ReadPngStraight(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

}  // namespace ImageCodec
