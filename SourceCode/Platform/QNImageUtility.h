#pragma once

#include "ImageCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Turns a picked picture into the upload form of a profile photo: upright, the centre square,
// 512 x 512, an RGB JPEG of quality 90.
class QNImageUtility
{
public:
    static constexpr int kPhotoSide = 512;
    static constexpr int kPhotoQuality = 90;
    // Picked pictures are read whole; larger files are refused before anything is allocated.
    static constexpr std::uint64_t kMaxPictureFileSize = 64u << 20;

    // The photo's JPEG bytes from a picture file (PNG or JPEG); empty on any failure, with the
    // reason in `error`. Safe on any thread.
    static std::vector<std::uint8_t> PreparePhotoFile(const char* path, std::string& error);
    // The same from the file's bytes.
    static std::vector<std::uint8_t> PreparePhoto(const std::uint8_t* data, std::size_t size, std::string& error);
    // The JPEG of the centre square of an image shown with the EXIF orientation (1 to 8; other
    // values count as 1), scaled to side x side by averaging the pixels each target pixel covers.
    static std::vector<std::uint8_t> getDataForImage(const DecodedImage& image, int orientation, int side);
    // The orientation tag of a JPEG's EXIF block, 1 when there is none or it cannot be read.
    static int ReadExifOrientation(const std::uint8_t* data, std::size_t size);
};
