#include "ImageCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace ImageCodec {
namespace {

void Premultiply(std::vector<std::uint8_t>& rgba, bool& hasAlpha)
{
    hasAlpha = false;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
    {
        unsigned a = rgba[i + 3];
        if (a == 255)
            continue;
        hasAlpha = true;
        for (int c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<std::uint8_t>((rgba[i + c] * a + 127) / 255);
    }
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

}  // namespace

bool Decode(const std::uint8_t* data, std::size_t size, DecodedImage& out)
{
    out = DecodedImage();
    if (!data || size < 8)
        return false;
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(data, kPng, 8) == 0)
        return DecodePng(data, size, out);
    if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return DecodeJpeg(data, size, out);
    return false;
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

bool WritePng(const std::string& path, const std::uint8_t* rgba, int width, int height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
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
