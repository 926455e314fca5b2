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

// Writes straight (not premultiplied) RGBA rows, top row first, as an 8-bit RGBA PNG.
bool WritePng(const std::string& path, const std::uint8_t* rgba, int width, int height);
// Reads any PNG as straight RGBA 8-bit rows (for image comparison; no premultiplication).
bool ReadPngStraight(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba);

}  // namespace ImageCodec
