/*
 * Turns a picture file or its bytes into a small square JPEG. PreparePhotoFile reads the file and
 * passes the bytes to PreparePhoto, which refuses empty or cut-short input, decodes the rest and
 * looks up the orientation of a JPEG. getDataForImage then turns, crops and scales in one pass by
 * asking, for each target pixel, which source pixels it covers. An empty result means failure, and
 * the two Prepare methods give the reason in their error string.
 */
#include "QNImageUtility.h"

#include "QNFileManager.h"

#include <algorithm>
#include <new>

namespace {

// Does no bounds check; callers make sure two bytes are there. The bytes 01 12 read as 0x0112 in
// big-endian order and 0x1201 in little-endian.
std::uint32_t Read16(const std::uint8_t* p, bool little)
{
    return little ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
}

std::uint32_t Read32(const std::uint8_t* p, bool little)
{
    // The top byte is widened first: as a plain int, a value of 0x80 or more shifted by 24 would
    // not fit.
    return little ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24))
                  : ((static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}

// The orientation entry of IFD0 of a TIFF block, 1 when absent or out of bounds.
int TiffOrientation(const std::uint8_t* tiff, std::size_t size)
{
    // Covers the header read below and keeps size - 2 from wrapping around.
    if (size < 8)
        return 1;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return 1;
    if (Read16(tiff + 2, little) != 42)
        return 1;
    const std::uint32_t ifd = Read32(tiff + 4, little);
    // The offset counts from the start of the TIFF block; this bound leaves room for the two bytes
    // of the entry count.
    if (ifd > size - 2)
        return 1;
    const std::uint32_t count = Read16(tiff + ifd, little);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // Entries are 12 bytes each after the 2-byte count: with the directory at 8 they start at
        // 10, 22, 34. Each is checked against the size, so a count larger than the block ends the
        // search instead of reading past it.
        const std::size_t entry = ifd + 2 + static_cast<std::size_t>(i) * 12;
        if (entry + 12 > size)
            return 1;
        // Type 3: one unsigned 16-bit value, held in the first two bytes of the value field.
        if (Read16(tiff + entry, little) == 0x0112 && Read16(tiff + entry + 2, little) == 3)
        {
            const int value = static_cast<int>(Read16(tiff + entry + 8, little));
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

// The source pixel shown at (x, y) of the upright picture of an image of w x h.
inline void SourceOf(int orientation, int w, int h, int x, int y, int& sx, int& sy)
{
    // Maps from target to source, so the upright picture has no holes. From 5 up the axes are
    // swapped. With orientation 6 and a 4 x 3 source, the upright picture is 3 x 4 and its corner
    // (0, 0) comes from (0, 2), the source's bottom left.
    switch (orientation)
    {
    case 2: sx = w - 1 - x; sy = y; break;
    case 3: sx = w - 1 - x; sy = h - 1 - y; break;
    case 4: sx = x; sy = h - 1 - y; break;
    case 5: sx = y; sy = x; break;
    case 6: sx = y; sy = h - 1 - x; break;
    case 7: sx = w - 1 - y; sy = h - 1 - x; break;
    case 8: sx = w - 1 - y; sy = x; break;
    default: sx = x; sy = y; break;
    }
}

}  // namespace

int QNImageUtility::ReadExifOrientation(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return 1;
    std::size_t at = 2;
    // The EXIF block comes among the first segments; a file with more before its scan has none.
    for (int segment = 0; segment < 64 && at + 4 <= size; ++segment)
    {
        if (data[at] != 0xFF)
            return 1;
        const std::uint8_t marker = data[at + 1];
        // These markers stand alone, without a length field, so only their two bytes are skipped.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
        {
            at += 2;
            continue;
        }
        // The scan or the end of the image: no further header segments are looked for.
        if (marker == 0xDA || marker == 0xD9)
            return 1;
        // The length counts its own two bytes but not the marker: 16 means a body of 14 and the
        // next marker 18 bytes on. Less than 2 would make bodySize wrap around.
        const std::size_t length = (static_cast<std::size_t>(data[at + 2]) << 8) | data[at + 3];
        if (length < 2 || at + 2 + length > size)
            return 1;
        const std::uint8_t* body = data + at + 4;
        const std::size_t bodySize = length - 2;
        static const std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
        // Other data also travels in APP1 segments, so the Exif signature is checked too. TIFF
        // offsets count from just after its six bytes.
        if (marker == 0xE1 && bodySize > 6 && std::equal(kExif, kExif + 6, body))
            return TiffOrientation(body + 6, bodySize - 6);
        at += 2 + length;
    }
    return 1;
}

std::vector<std::uint8_t> QNImageUtility::getDataForImage(const DecodedImage& image, int orientation, int side)
{
    std::vector<std::uint8_t> jpeg;
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || side <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)
        return jpeg;
    if (orientation < 1 || orientation > 8)
        orientation = 1;
    // Orientations 5 to 8 swap width and height. A 4000 x 3000 image with orientation 6 is 3000 x
    // 4000 upright, which gives a square of 3000 with left 0 and top 500.
    const bool turned = orientation >= 5;
    const int uprightW = turned ? h : w, uprightH = turned ? w : h;
    const int square = std::min(uprightW, uprightH);
    const int left = (uprightW - square) / 2, top = (uprightH - square) / 2;

    // Colour stays premultiplied: transparent parts come out black, as drawn on an opaque bitmap.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(side) * side * 3);
    const std::uint8_t* pixels = image.pixels.data();
    for (int oy = 0; oy < side; ++oy)
    {
        // Each span ends where the next begins, so shrinking skips no row: from 1000 to 512,
        // target row 0 covers source row 0 and target row 1 covers rows 1 and 2. The product is
        // 64-bit because it can exceed an int.
        const int y0 = static_cast<int>(static_cast<std::int64_t>(oy) * square / side);
        // When enlarging, a span can come out empty; at least one row is taken, which repeats
        // source rows and keeps the divisor n above 0.
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(oy + 1) * square / side));
        for (int ox = 0; ox < side; ++ox)
        {
            const int x0 = static_cast<int>(static_cast<std::int64_t>(ox) * square / side);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<std::int64_t>(ox + 1) * square / side));
            std::uint64_t sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                {
                    int sx, sy;
                    SourceOf(orientation, w, h, left + x, top + y, sx, sy);
                    const std::uint8_t* p = pixels + (static_cast<std::size_t>(sy) * w + sx) * 4;
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            const std::uint64_t n = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            std::uint8_t* out = rgb.data() + (static_cast<std::size_t>(oy) * side + ox) * 3;
            // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 2, not 1.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    ImageCodec::EncodeJpeg(rgb.data(), side, side, kPhotoQuality, jpeg);
    return jpeg;
}

std::vector<std::uint8_t> QNImageUtility::PreparePhoto(const std::uint8_t* data, std::size_t size, std::string& error)
{
    std::vector<std::uint8_t> jpeg;
    if (!data || size == 0)
    {
        error = "the picture is empty";
        return jpeg;
    }
    // libjpeg fills a cut-short file with grey and calls it a warning: a whole JPEG ends with EOI.
    const bool isJpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
    if (isJpeg && (size < 4 || data[size - 2] != 0xFF || data[size - 1] != 0xD9))
    {
        error = "the picture is cut short";
        return jpeg;
    }
    try
    {
        DecodedImage image;
        if (!ImageCodec::Decode(data, size, image))
        {
            error = "the picture is not a PNG or JPEG that can be read, or is too large";
            return jpeg;
        }
        // Only a JPEG is searched for an orientation; a PNG is taken as upright.
        const int orientation = isJpeg ? ReadExifOrientation(data, size) : 1;
        jpeg = getDataForImage(image, orientation, kPhotoSide);
        if (jpeg.empty())
            error = "the photo could not be encoded";
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory while decoding or scaling is reported like the other failures
        // instead of leaving the method as an exception.
        jpeg.clear();
        error = "makeContext error on malloc";
    }
    return jpeg;
}

std::vector<std::uint8_t> QNImageUtility::PreparePhotoFile(const char* path, std::string& error)
{
    if (!path || !*path)
    {
        error = "no file was chosen";
        return {};
    }
    _QNFileBytes bytes;
    switch (_QNFileManager::ReadWholeFile(path, kMaxPictureFileSize, _QNFileManager::kFollowLinks, bytes))
    {
    case _QNFileManager::kReadOk: break;
    case _QNFileManager::kReadMissing: error = "the picture file is missing"; return {};
    case _QNFileManager::kReadTooLarge: error = "the picture file is larger than 64 MiB"; return {};
    default: error = "the picture is not a readable regular file"; return {};
    }
    // The bytes stay owned here until the call returns; error is left untouched when the photo
    // succeeds.
    return PreparePhoto(reinterpret_cast<const std::uint8_t*>(bytes.Data()), bytes.Size(), error);
}
